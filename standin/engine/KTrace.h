// KTrace: with the environment variable QV3D_TRACE set to a file path, every
// call of an engine interface is appended to that file as one line:
//
//   IQV3DModel::SetAlpha(M3, 0.5, 1)
//
// The object called comes first (M<n> models, S<n> scenes, S<n>.C its camera,
// M<n>.T<k> a controller, E the manager, MM the model manager, X the X-logic
// object), then the arguments: integers in decimal, floats with "%.9g",
// strings in double quotes (with \" \\ and \xNN escapes; bytes >= 0x80 as
// they are), records in parentheses, null pointers as null, handlers H<n>,
// windows W<n>, out-arguments as out. IDs count from 1 in order of creation
// and are never reused while the engine lives.
#pragma once

#include "platform/QV3DEngine.h"

#include <string>

class KTrace
{
public:
    static BOOL IsOn();                     // QV3D_TRACE named a file that could be opened
    static void Open();                     // reads QV3D_TRACE (engine creation)
    static void Close();                    // engine release
    static void WriteLine(const std::string& strLine);
};

// An argument printed as it is (IDs, "out").
struct KTraceRaw
{
    std::string str;
};

void KTraceAppend(std::string* pstr, int n);
void KTraceAppend(std::string* pstr, unsigned int u);
void KTraceAppend(std::string* pstr, long n);
void KTraceAppend(std::string* pstr, unsigned long u);
void KTraceAppend(std::string* pstr, float f);
void KTraceAppend(std::string* pstr, const char* pcsz);
void KTraceAppend(std::string* pstr, const KTraceRaw& Raw);
void KTraceAppend(std::string* pstr, const QV3DVECTOR& v);
void KTraceAppend(std::string* pstr, const QV3DVECTOR* pv);
void KTraceAppend(std::string* pstr, const QV3DQUATERNION* pq);
void KTraceAppend(std::string* pstr, const QV3DCOLORVALUE* pc);
void KTraceAppend(std::string* pstr, const QV3DANIMATION_RANGE* pr);
void KTraceAppend(std::string* pstr, const QV3DBONE_TRANSFORM* pt);
void KTraceAppend(std::string* pstr, const QV3DEngineContext* pc);
void KTraceAppend(std::string* pstr, const QV3DSceneLoadOption* po);

template <typename... T>
void KTraceCall(const char* pcszOperation, const T&... Args)
{
    if (!KTrace::IsOn())
        return;
    std::string strLine = pcszOperation;
    strLine += '(';
    bool bFirst = true;
    auto Add = [&](const auto& Arg) {
        if (!bFirst)
            strLine += ", ";
        bFirst = false;
        KTraceAppend(&strLine, Arg);
    };
    (Add(Args), ...);
    strLine += ')';
    KTrace::WriteLine(strLine);
}
