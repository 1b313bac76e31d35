#include "client/KRLAnimationState.h"

#include "platform/BraskRepresent.h"

namespace
{

const wchar_t* const s_apcwszStateName[KRL_ANIMATION_STATE_COUNT] = {
    L"初时无状态", L"普通待机", L"行走", L"跑步", L"战斗待机", L"战斗攻击", L"战斗被击", L"特殊表情", L"死亡",
    L"游泳", L"游泳不动", L"被击退", L"起身", L"闪避", L"招架", L"眩晕", L"起跳跳跃", L"跳跃过程", L"跳跃下落",
    L"二段跳起跳", L"二段跳过程", L"二段跳下落", L"冲刺", L"坐", L"坐下站起", L"吟唱",
};

}  // namespace

const wchar_t* GetAnimationStateName(int nState)
{
    // a negative state taken as unsigned is past the table too
    if ((unsigned)nState >= KRL_ANIMATION_STATE_COUNT)
        return L"";
    return s_apcwszStateName[nState];
}
