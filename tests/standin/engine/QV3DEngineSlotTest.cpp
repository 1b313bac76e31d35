// The engine interfaces keep their slot numbers: a caller built by another
// compiler reaches each operation at the listed vtable index, and passes and
// gets back words only.
#include "platform/QV3DEngine.h"
#include "tests/support/QVVtableSlot.h"

// Guards the order in which the virtual methods are declared. A method put in before a listed one
// moves every later slot of that interface by one, and a caller using the number would then reach
// its neighbour. The numbers have gaps because only some of the methods are listed.
TEST(QV3DEngineSlots, ManagerSceneCameraModelManager)
{
    // The two camera setters have a macro of their own because they take the vector itself, three
    // floats, where other methods take a pointer. The event handler goes the other way: the caller
    // supplies the object and the engine calls into it, so its order matters just as much.
    const SLOT_CASE aCase[] = {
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
        QV_SLOT_BY_VALUE(IQV3DCamera, SetPosition, 4),
        QV_SLOT_BY_VALUE(IQV3DCamera, SetLookAtPosition, 5),
        QV_SLOT(IQV3DCamera, GetLookAtPosition, 6),
        QV_SLOT(IQV3DCamera, GetUpDirection, 16),
        QV_SLOT(IQV3DCamera, GetRightDirection, 19),
        QV_SLOT(IQV3DAnimationController, SetSpeed, 3),
        QV_SLOT(IQV3DAnimationController, Seek, 5),
        QV_SLOT(IQV3DAnimationController, RegisterEventHandler, 9),
        QV_SLOT(IQV3DAnimationController, UnregisterEventHandler, 10),
        QV_SLOT(IQV3DAnimationController, GetPlayType, 12),
        QV_SLOT(IQV3DAnimationController, GetModel, 14),
        QV_SLOT(IQV3DAnimationEventHandler, OnPlayAnimationFinish, 1),
        QV_SLOT(IQV3DAnimationEventHandler, OnAnimationEvent, 2),
        QV_SLOT(IQV3DAnimationEventHandler, OnMotionNotify, 3),
        QV_SLOT(IQV3DSoundShellHolder, IsSoundShellReady, 0),
        QV_SLOT(IQV3DSoundShellHolder, GetSoundShell, 3),
    };
    // The count comes from the array, so a new entry needs no other change.
    ExpectSlots(aCase, sizeof(aCase) / sizeof(aCase[0]));
}

// The model has the longest table, listed up to slot 97, so one misplaced declaration near its top
// shifts the most callers. A method added between SetCaptionVisible at 18 and SetCaption at 19,
// for example, would push SetCaption to 20, and a call through 19 would hand its number and text
// to the new method.
TEST(QV3DEngineSlots, Model)
{
    // The window test calls many of these by bare number, such as 40 for SetTranslation and 80 for
    // GetAnimationController. If a number changes here, it has to change there too.
    const SLOT_CASE aCase[] = {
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
    };
    ExpectSlots(aCase, sizeof(aCase) / sizeof(aCase[0]));
}
