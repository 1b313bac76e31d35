// The interfaces that cross to the game's libraries, as the other compiler
// must see them: every operation in its listed vtable slot, none returning a
// record by value (Microsoft's compiler returns a member's record through a
// hidden pointer, GCC in registers), no record passed by value but the
// camera's two vectors, and thiscall as the members' convention.
#include "model/KModelGCMgr.h"
#include "model/KRLSceneObject.h"
#include "platform/BraskRepresent.h"
#include "platform/QV3DEngine.h"
#include "platform/QVBase.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <type_traits>

namespace
{

// GCC's pointer to a virtual member is 1 + the slot's offset in the vtable.
template <typename T>
int SlotOf(T pMember)
{
    struct
    {
        uintptr_t uPointer;
        ptrdiff_t nAdjust;
    } Raw;
    static_assert(sizeof(T) == sizeof(Raw), "a member pointer is a pointer and an adjustment");
    memcpy(&Raw, &pMember, sizeof(Raw));
    return (Raw.uPointer & 1) ? (int)((Raw.uPointer - 1) / sizeof(void*)) : -1;
}

template <typename T>
constexpr bool IsWord()
{
    return std::is_void<T>::value || std::is_scalar<T>::value;
}

template <typename R, typename C, typename... A>
constexpr bool ReturnsWord(R (C::*)(A...))
{
    return IsWord<R>();
}

template <typename R, typename C, typename... A>
constexpr bool TakesWords(R (C::*)(A...))
{
    return (IsWord<A>() && ...);
}

struct KSLOT
{
    const char* pcszName;
    int         nSlot;
    int         nListed;
    bool        bReturnsWord;
    bool        bTakesWords;
};

#define QV_SLOT(I, M, N) { #I "::" #M, SlotOf(&I::M), N, ReturnsWord(&I::M), TakesWords(&I::M) }

const KSLOT s_aSlot[] = {
    QV_SLOT(IQV3DEngineManager, Init, 0),
    QV_SLOT(IQV3DEngineManager, Release, 1),
    QV_SLOT(IQV3DEngineManager, GetModelManager, 2),
    QV_SLOT(IQV3DEngineManager, GetAuxiliaryManager, 4),
    QV_SLOT(IQV3DEngineManager, FrameMove, 7),
    QV_SLOT(IQV3DEngineManager, Render, 8),
    QV_SLOT(IQV3DEngineManager, NewScene, 11),
    QV_SLOT(IQV3DEngineManager, RemoveScene, 12),
    QV_SLOT(IQV3DEngineManager, SetContext, 41),
    QV_SLOT(IQV3DModelManager, LoadResourceFromFile, 2),
    QV_SLOT(IQV3DScene, LoadFromFile, 14),
    QV_SLOT(IQV3DScene, AddOutputWindow, 19),
    QV_SLOT(IQV3DScene, RemoveOutputWindow, 20),
    QV_SLOT(IQV3DScene, AddRenderEntity, 23),
    QV_SLOT(IQV3DScene, RemoveRenderEntity, 24),
    QV_SLOT(IQV3DScene, GetCamera, 26),
    QV_SLOT(IQV3DCamera, GetPosition, 3),
    QV_SLOT(IQV3DCamera, SetPosition, 4),
    QV_SLOT(IQV3DCamera, SetLookAtPosition, 5),
    QV_SLOT(IQV3DCamera, GetLookAtPosition, 6),
    QV_SLOT(IQV3DCamera, GetUpDirection, 16),
    QV_SLOT(IQV3DCamera, GetRightDirection, 19),
    QV_SLOT(IQV3DModel, Release, 2),
    QV_SLOT(IQV3DModel, SetCaptionVisible, 18),
    QV_SLOT(IQV3DModel, SetCaption, 19),
    QV_SLOT(IQV3DModel, ClearCaption, 21),
    QV_SLOT(IQV3DModel, SetCaptionColor, 22),
    QV_SLOT(IQV3DModel, SetPercentage, 23),
    QV_SLOT(IQV3DModel, SetPercentageColor, 24),
    QV_SLOT(IQV3DModel, SetPercentageVisible, 25),
    QV_SLOT(IQV3DModel, SetCaptionHeight, 26),
    QV_SLOT(IQV3DModel, SetDirection, 27),
    QV_SLOT(IQV3DModel, PlayAnimation, 33),
    QV_SLOT(IQV3DModel, PlaySplitAnimation, 34),
    QV_SLOT(IQV3DModel, SetAnimationOption, 35),
    QV_SLOT(IQV3DModel, SeekSplitAnimation, 36),
    QV_SLOT(IQV3DModel, SetBoneTransform, 37),
    QV_SLOT(IQV3DModel, SetBoneOption, 38),
    QV_SLOT(IQV3DModel, SetTranslation, 40),
    QV_SLOT(IQV3DModel, SetRotation, 41),
    QV_SLOT(IQV3DModel, SetScaling, 43),
    QV_SLOT(IQV3DModel, GetRotation, 47),
    QV_SLOT(IQV3DModel, PrepareBind, 53),
    QV_SLOT(IQV3DModel, SetBoneLODLevel, 58),
    QV_SLOT(IQV3DModel, BindToSocket, 59),
    QV_SLOT(IQV3DModel, BindToBone, 60),
    QV_SLOT(IQV3DModel, UnBind, 61),
    QV_SLOT(IQV3DModel, FindBone, 62),
    QV_SLOT(IQV3DModel, FindSocket, 63),
    QV_SLOT(IQV3DModel, GetBoneMatrix, 64),
    QV_SLOT(IQV3DModel, GetSocketMatrix, 66),
    QV_SLOT(IQV3DModel, AttachModel, 67),
    QV_SLOT(IQV3DModel, DetachModel, 68),
    QV_SLOT(IQV3DModel, SetAlpha, 72),
    QV_SLOT(IQV3DModel, IsReady, 77),
    QV_SLOT(IQV3DModel, GetBBox, 78),
    QV_SLOT(IQV3DModel, LoadMaterialFromFile, 79),
    QV_SLOT(IQV3DModel, GetAnimationController, 80),
    QV_SLOT(IQV3DModel, GetSplitAnimationController, 81),
    QV_SLOT(IQV3DModel, SetFaceMotionMode, 95),
    QV_SLOT(IQV3DModel, SetDetail, 97),
    QV_SLOT(IQV3DAnimationController, SetSpeed, 3),
    QV_SLOT(IQV3DAnimationController, Seek, 5),
    QV_SLOT(IQV3DAnimationController, RegisterEventHandler, 9),
    QV_SLOT(IQV3DAnimationController, UnregisterEventHandler, 10),
    QV_SLOT(IQV3DAnimationController, GetPlayType, 12),
    QV_SLOT(IQV3DAnimationController, GetModel, 14),
    // called by the engine: the destructor's one slot under the other compiler is a placeholder
    QV_SLOT(IQV3DAnimationEventHandler, ReservedDestructor, 0),
    QV_SLOT(IQV3DAnimationEventHandler, OnPlayAnimationFinish, 1),
    QV_SLOT(IQV3DAnimationEventHandler, OnAnimationEvent, 2),
    QV_SLOT(IQV3DAnimationEventHandler, OnMotionNotify, 3),
    // the two implementers keep them there: their own virtuals come after
    QV_SLOT(KModelGCMgr, OnPlayAnimationFinish, 1),
    QV_SLOT(KModelGCMgr, OnMotionNotify, 3),
    QV_SLOT(KRLSceneObject, OnPlayAnimationFinish, 1),
    QV_SLOT(KRLSceneObject, OnMotionNotify, 3),
    QV_SLOT(INuvRepresent, Release, 1),
    QV_SLOT(IRLLoader, Release, 0),
    QV_SLOT(IRLLoader, GetUnit, 1),
    QV_SLOT(IRLLoader, Reset, 4),
    QV_SLOT(IRLLoader, GetAnimation, 6),
    QV_SLOT(IRLLoader, GetAnimationID, 7),
    // the base library's objects: the order of their operations as listed
    QV_SLOT(IQVDataFile, GetSize, 0),
    QV_SLOT(IQVDataFile, Read, 1),
    QV_SLOT(IQVDataFile, Release, 2),
    QV_SLOT(IQVTableFile, Prepare, 0),
    QV_SLOT(IQVTableFile, GetRowCount, 1),
    QV_SLOT(IQVTableFile, ReadInt, 2),
    QV_SLOT(IQVTableFile, ReadString, 3),
    QV_SLOT(IQVTableFile, Release, 4),
    QV_SLOT(IQVIniFile, GetString, 0),
    QV_SLOT(IQVIniFile, GetInteger, 1),
    QV_SLOT(IQVIniFile, Release, 2),
};

#if defined(_WIN32) && defined(__i386__)
// Microsoft's compiler calls members with thiscall: so must ours
static_assert(std::is_same<decltype(&IRLLoader::GetUnit),
                           const KRLUnit* (__attribute__((thiscall)) IRLLoader::*)(const char*)>::value, "");
static_assert(std::is_same<decltype(&IQV3DModel::SetAlpha),
                           HRESULT (__attribute__((thiscall)) IQV3DModel::*)(float, BOOL)>::value, "");
static_assert(std::is_same<decltype(&IQVIniFile::Release), void (__attribute__((thiscall)) IQVIniFile::*)()>::value, "");
#endif

// A virtual destructor in a crossing interface would take two slots here
// and one there: none has one.
static_assert(!std::has_virtual_destructor<IQV3DEngineManager>::value, "");
static_assert(!std::has_virtual_destructor<IQV3DModelManager>::value, "");
static_assert(!std::has_virtual_destructor<IQV3DScene>::value, "");
static_assert(!std::has_virtual_destructor<IQV3DCamera>::value, "");
static_assert(!std::has_virtual_destructor<IQV3DModel>::value, "");
static_assert(!std::has_virtual_destructor<IQV3DAnimationController>::value, "");
static_assert(!std::has_virtual_destructor<IQV3DAnimationEventHandler>::value, "");
static_assert(!std::has_virtual_destructor<IQV3DEngineXLogic>::value, "");
static_assert(!std::has_virtual_destructor<IQV3DSoundShellHolder>::value, "");
static_assert(!std::has_virtual_destructor<INuvRepresent>::value, "");
static_assert(!std::has_virtual_destructor<IRLLoader>::value, "");
static_assert(!std::has_virtual_destructor<IQVDataFile>::value, "");
static_assert(!std::has_virtual_destructor<IQVTableFile>::value, "");
static_assert(!std::has_virtual_destructor<IQVIniFile>::value, "");

// Handed by value: the camera's two setters (12 bytes on the stack under
// both compilers).
bool PassesARecord(const char* pcszName)
{
    return strcmp(pcszName, "IQV3DCamera::SetPosition") == 0 || strcmp(pcszName, "IQV3DCamera::SetLookAtPosition") == 0;
}

}  // namespace

TEST(QVInterface, EveryOperationSitsInItsListedSlotAndPassesWordsOnly)
{
    for (const KSLOT& Slot : s_aSlot)
    {
        SCOPED_TRACE(Slot.pcszName);
        EXPECT_EQ(Slot.nListed, Slot.nSlot);
        EXPECT_TRUE(Slot.bReturnsWord) << "a record returned by value is laid out differently by the other compiler";
        EXPECT_EQ(!PassesARecord(Slot.pcszName), Slot.bTakesWords);
    }
}
