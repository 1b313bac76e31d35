// The interfaces that cross to the game's libraries beside the engine's own
// (tests/standin/engine/QV3DEngineSlotTest.cpp): the represent library's,
// the base library's objects and the engine's callback as our two
// implementers lay it out. Each operation sits in its slot and passes and
// gets back words only; members are thiscall; no crossing interface has a
// virtual destructor (two slots under GCC, one under Microsoft's compiler).
#include "model/KModelGCMgr.h"
#include "model/KRLSceneObject.h"
#include "platform/BraskRepresent.h"
#include "platform/QV3DEngine.h"
#include "platform/QVBase.h"
#include "tests/support/QVVtableSlot.h"

#include <type_traits>

#if defined(_WIN32) && defined(__i386__)
// Microsoft's compiler calls members with thiscall: so must ours
static_assert(std::is_same<decltype(&IRLLoader::GetUnit),
                           const KRLUnit* (__attribute__((thiscall)) IRLLoader::*)(const char*)>::value, "");
static_assert(std::is_same<decltype(&IQV3DModel::SetAlpha),
                           HRESULT (__attribute__((thiscall)) IQV3DModel::*)(float, BOOL)>::value, "");
static_assert(std::is_same<decltype(&IQVIniFile::Release), void (__attribute__((thiscall)) IQVIniFile::*)()>::value, "");
#endif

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

TEST(QVInterface, RepresentAndBaseLibraryOperationsSitInTheirSlotsAndPassWords)
{
    const SLOT_CASE aCase[] = {
        QV_SLOT(INuvRepresent, Release, 1),
        QV_SLOT(IRLLoader, Release, 0),
        QV_SLOT(IRLLoader, GetUnit, 1),
        QV_SLOT(IRLLoader, Reset, 4),
        QV_SLOT(IRLLoader, GetAnimation, 6),
        QV_SLOT(IRLLoader, GetAnimationID, 7),
        // the base library's objects: their operations in the order listed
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
    ExpectSlots(aCase, sizeof(aCase) / sizeof(aCase[0]));
}

// The engine calls the handler: slot 0 is the other compiler's one
// destructor slot (a placeholder), and the two implementers keep the
// handler's operations where the engine looks, their own virtual functions
// and destructors after them.
TEST(QVInterface, TheEventHandlersKeepTheEnginesSlots)
{
    const SLOT_CASE aCase[] = {
        QV_SLOT(IQV3DAnimationEventHandler, ReservedDestructor, 0),
        QV_SLOT(KModelGCMgr, OnPlayAnimationFinish, 1),
        QV_SLOT(KModelGCMgr, OnAnimationEvent, 2),
        QV_SLOT(KModelGCMgr, OnMotionNotify, 3),
        QV_SLOT(KRLSceneObject, OnPlayAnimationFinish, 1),
        QV_SLOT(KRLSceneObject, OnAnimationEvent, 2),
        QV_SLOT(KRLSceneObject, OnMotionNotify, 3),
    };
    ExpectSlots(aCase, sizeof(aCase) / sizeof(aCase[0]));
}
