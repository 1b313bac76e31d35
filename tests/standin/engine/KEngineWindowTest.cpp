// The built QV3DEngine.dll as the viewer uses it: loaded by full path,
// reached through its two exports, every operation called by its slot number
// through the vtable (not through the C++ declarations), presenting a demo
// NPC with a caption into a real window whose pixels are read back.
#include "platform/QVBase.h"
#include "tests/support/QVTestSupport.h"
#include "tools/democontent/QVDemoContent.h"

#include <gtest/gtest.h>

#include <string>
#include <windows.h>

namespace
{

// Passed by value it puts three floats, 12 bytes, on the stack, so its layout must match what the
// engine reads there.
struct VECTOR3
{
    float x, y, z;
};

struct RANGE
{
    int nStart, nEnd;
};

// Calls slot nSlot of pvObject's vtable with the member calling convention.
template <typename R, typename... A>
R CallSlot(void* pvObject, int nSlot, A... Args)
{
    // With thiscall the object goes in a register and the callee clears the stack, so number and
    // size of the arguments must match the method exactly. Callers therefore spell out the types
    // in A, which turns a bare 0 or NULL into the right one.
    typedef R(__attribute__((thiscall)) * PFN)(void*, A...);
    // The first word of the object points to its table. With 4-byte pointers slot 41 is at byte
    // 164.
    void** ppvTable = *(void***)pvObject;
    return ((PFN)ppvTable[nSlot])(pvObject, Args...);
}

// BeginPaint and EndPaint mark the window as painted without drawing, so the engine's picture
// stays and WM_PAINT does not keep coming back.
LRESULT CALLBACK PlainWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_PAINT)
    {
        PAINTSTRUCT Paint;
        BeginPaint(hWnd, &Paint);
        EndPaint(hWnd, &Paint);
        return 0;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// Handles what is waiting and returns; it does not block when the queue is empty.
void PumpMessages()
{
    MSG Msg;
    while (PeekMessageA(&Msg, NULL, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&Msg);
        DispatchMessageA(&Msg);
    }
}

// Starts from the path of the running program, not the current folder: the first cut removes the
// file name, the second the tests folder, and the DLL is in the bin folder beside it.
std::string EngineDllPath()
{
    char szPath[MAX_PATH];
    GetModuleFileNameA(NULL, szPath, MAX_PATH);
    std::string strPath = szPath;
    strPath = strPath.substr(0, strPath.find_last_of("\\/"));          // build/win32/tests
    return strPath.substr(0, strPath.find_last_of("\\/")) + "\\bin\\QV3DEngine.dll";
}

}  // namespace

TEST(KEngineWindow, TheDllPresentsACaptionedNpcIntoAWindowThroughSlotNumbers)
{
    KTempFolder Folder;
    ASSERT_TRUE(QVWriteDemoContent(Folder.Path().c_str()));
    KClientFileSystem FileSystem(Folder.Path(), "\\");

    // No background brush is set, so Windows does not erase the window between the engine's
    // drawing and the reading of the pixels.
    WNDCLASSA Class = {};
    Class.lpfnWndProc   = PlainWindowProc;
    Class.hInstance     = GetModuleHandleA(NULL);
    Class.lpszClassName = "QV3DEngineTestWindow";
    RegisterClassA(&Class);
    HWND hWnd = CreateWindowA("QV3DEngineTestWindow", "engine", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 480, 360, NULL,
                              NULL, Class.hInstance, NULL);
    ASSERT_NE((HWND)NULL, hWnd);
    PumpMessages();

    HMODULE hEngine = LoadLibraryA(EngineDllPath().c_str());
    ASSERT_NE((HMODULE)NULL, hEngine) << EngineDllPath();
    // The two exports are plain functions with the default calling convention, unlike the methods
    // behind them, so they are not called through CallSlot.
    typedef HRESULT (*PFN_GET)(void** ppOut);
    PFN_GET pfnGet       = (PFN_GET)(void*)GetProcAddress(hEngine, "Get3DEngineInterface");
    PFN_GET pfnGetXLogic = (PFN_GET)(void*)GetProcAddress(hEngine, "Get3DEngineXLogicInterface");
    ASSERT_TRUE(pfnGet && pfnGetXLogic);
    void* pvEngine = NULL;
    void* pvXLogic = NULL;
    ASSERT_EQ(S_OK, pfnGet(&pvEngine));
    ASSERT_EQ(S_OK, pfnGetXLogic(&pvXLogic));
    ASSERT_TRUE(pvEngine && pvXLogic);

    // manager: 0 Init, 41 SetContext, 4 GetAuxiliaryManager, 2 GetModelManager, 11 NewScene
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, DWORD, DWORD, HWND, HWND>(pvEngine, 0, 0, 4, hWnd, hWnd)));
    // Stays zero but for the near distance of 50, a float at byte 8.
    BYTE abyContext[44] = {};
    float fNear = 50.0f;
    memcpy(abyContext + 8, &fNear, 4);
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, const void*>(pvEngine, 41, abyContext)));
    EXPECT_NE(nullptr, (CallSlot<void*>(pvEngine, 4)));
    void* pvModels = CallSlot<void*>(pvEngine, 2);
    ASSERT_NE(nullptr, pvModels);
    void* pvScene = NULL;
    ASSERT_EQ(S_OK, (CallSlot<HRESULT, DWORD, void**>(pvEngine, 11, 1, &pvScene)));

    // scene: 14 LoadFromFile, 19 AddOutputWindow, 26 GetCamera; camera: 5 SetLookAtPosition, 4 SetPosition
    BYTE abyOption[124] = {};
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, const char*, DWORD, DWORD, const void*, void*>(
                        pvScene, 14, "data/source/maps/divedo/divedo.Map", 0, 6, abyOption, NULL)));
    // Receives the number of the output, which is needed again to remove it at the end.
    int nOutput = -1;
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, const char*, HWND, DWORD, DWORD, int*>(pvScene, 19, "NuvSingleton", hWnd, 0, 0, &nOutput)));
    void* pvCamera = CallSlot<void*>(pvScene, 26);
    ASSERT_NE(nullptr, pvCamera);
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, VECTOR3, DWORD>(pvCamera, 5, VECTOR3{6853.0f, 650.0f, 5670.0f}, 0)));
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, VECTOR3, DWORD>(pvCamera, 4, VECTOR3{6810.3f, 692.028f, 5229.05f}, 0)));
    // The camera looks 42.7 to the east, 42 down and 441 to the north. That tilts both the up and
    // the right direction only slightly, leaving about 0.995 of each on its own axis, well over
    // the 0.9 asked for.
    VECTOR3 vRead = {}, vUp = {}, vRight = {};
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, VECTOR3*>(pvCamera, 3, &vRead)));
    EXPECT_FLOAT_EQ(6810.3f, vRead.x);
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, VECTOR3*>(pvCamera, 6, &vRead)));
    EXPECT_FLOAT_EQ(5670.0f, vRead.z);
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, VECTOR3*>(pvCamera, 16, &vUp)));
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, VECTOR3*>(pvCamera, 19, &vRight)));
    EXPECT_GT(vUp.y, 0.9f);
    EXPECT_GT(vRight.x, 0.9f);   // looking north (+z), right is east (+x)

    // model manager: 2 LoadResourceFromFile; model: 40 SetTranslation, captions 19/18/22/26, 33 PlayAnimation
    void* pvNpc = NULL;
    ASSERT_EQ(S_OK, (CallSlot<HRESULT, const char*, DWORD, DWORD, void**>(pvModels, 2, "data/source/npc/body/guard.obj",
                                                                            0, 0x438, &pvNpc)));
    // The NPC stands at the x and z the camera looks at, with its feet 120 below that point, so
    // its body covers the middle of the window.
    VECTOR3 vAt = {6853.0f, 530.0f, 5670.0f};
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, const VECTOR3*>(pvNpc, 40, &vAt)));
    // Slot 23 is AddRenderEntity. The scene now holds a reference too, so the NPC must be removed
    // from it before its last Release.
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, void*, DWORD, BOOL, DWORD>(pvScene, 23, pvNpc, 2, TRUE, 1)));
    // The bytes of 0x24DB2B, the value the pixel count further down looks for.
    const float afColor[4] = {0x24 / 255.0f, 0xDB / 255.0f, 0x2B / 255.0f, 1.0f};
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, int, const char*>(pvNpc, 19, 3, "\xCE\xC0\xB1\xF8")));   // GBK text
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, int, BOOL>(pvNpc, 18, 3, TRUE)));
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, int, const float*>(pvNpc, 22, 3, afColor)));
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, float>(pvNpc, 26, 215.0f)));
    RANGE Range = {0, 0};
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, DWORD, const char*, float, int, const RANGE*, DWORD, int>(
                        pvNpc, 33, 2, "data/source/npc/anim/idle.ani", 1.0f, 0, &Range, 0, 0)));
    void* pvController = CallSlot<void*, int>(pvNpc, 80, 0);
    ASSERT_NE(nullptr, pvController);
    // On the controller, slot 12 is GetPlayType, 14 GetModel and 3 SetSpeed. The type must be the
    // 2 just passed to PlayAnimation.
    EXPECT_EQ(2u, (CallSlot<DWORD>(pvController, 12)));
    EXPECT_EQ(pvNpc, (CallSlot<void*>(pvController, 14)));
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, float>(pvController, 3, 1.5f)));
    EXPECT_EQ(nullptr, (CallSlot<void*, int>(pvNpc, 80, 2)));
    int nIndex = -2;
    // Slot 62 is FindBone and 63 FindSocket; a name that is found gives its index, an unknown one
    // -1.
    EXPECT_GE((CallSlot<int, const char*, int*>(pvNpc, 62, "head", &nIndex)), 0);
    EXPECT_GE((CallSlot<int, const char*, int*>(pvNpc, 63, "S_RHand", &nIndex)), 0);
    EXPECT_EQ(-1, (CallSlot<int, const char*, int*>(pvNpc, 63, "S_Nothing", &nIndex)));
    EXPECT_TRUE((CallSlot<BOOL>(pvNpc, 77)));
    VECTOR3 vMin = {}, vMax = {};
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, VECTOR3*, VECTOR3*>(pvNpc, 78, &vMin, &vMax)));
    // The lowest point of the NPC is at the height it was placed at, so its feet are at the
    // model's origin. The slots around this check are 77 IsReady, 78 GetBBox and 72 SetAlpha.
    EXPECT_NEAR(530.0f, vMin.y, 1.0f);
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, float, BOOL>(pvNpc, 72, 1.0f, TRUE)));

    // a sword on the right hand's socket: 59 BindToSocket, 61 UnBind
    void* pvSword = NULL;
    // The sword is never added to the scene; it is only bound to the NPC.
    ASSERT_EQ(S_OK, (CallSlot<HRESULT, const char*, DWORD, DWORD, void**>(pvModels, 2, "data/source/npc/parts/sword.obj",
                                                                            0, 0x438, &pvSword)));
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, void*, const char*>(pvSword, 59, pvNpc, "S_RHand")));

    // manager: 7 FrameMove, 8 Render; then the window shows the NPC and its caption
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(S_OK, (CallSlot<HRESULT>(pvEngine, 7)));
        EXPECT_EQ(S_OK, (CallSlot<HRESULT>(pvEngine, 8)));
        PumpMessages();
        Sleep(20);
    }
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> aPixel = QVReadWindow(hWnd, &nWidth, &nHeight);
    ASSERT_GT(nWidth, 100);
    // The top byte is masked off because only the colour is compared.
    DWORD uCentre = aPixel[(nHeight / 2) * nWidth + nWidth / 2] & 0xFFFFFF;
    DWORD uCorner = aPixel[5 * nWidth + 5] & 0xFFFFFF;
    EXPECT_NE(0u, uCorner);                 // the sky, not an empty window
    EXPECT_NE(uCorner, uCentre);            // the NPC stands in the middle
    int nCaption = 0;
    // Searches the upper half and the middle third, where a caption over the centred NPC must be.
    for (int y = 0; y < nHeight / 2; ++y)
        for (int x = nWidth / 3; x < 2 * nWidth / 3; ++x)
            nCaption += (aPixel[y * nWidth + x] & 0xFFFFFF) == 0x24DB2Bu;
    EXPECT_GT(nCaption, 10);                // the caption in its colour, above the NPC

    // while the camera stands still only what the models cover is drawn again:
    // after a big movement the picture is the one a whole redraw gives
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, DWORD, const char*, float, int, const RANGE*, DWORD, int>(
                        pvNpc, 33, 2, "data/source/npc/anim/wave.ani", 1.0f, 0, &Range, 0, 0)));
    // At least 12 * 40 = 480 ms of waving, so the arms move through places they have to be cleared
    // from again.
    for (int i = 0; i < 12; ++i)
    {
        CallSlot<HRESULT>(pvEngine, 7);
        CallSlot<HRESULT>(pvEngine, 8);
        Sleep(40);
    }
    // Both pictures must show the same pose, or the movement itself would make pixels differ.
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, float>(pvController, 3, 0.0f)));   // the pose stands still
    Sleep(40);
    CallSlot<HRESULT>(pvEngine, 7);
    CallSlot<HRESULT>(pvEngine, 8);
    std::vector<DWORD> aPartial = QVReadWindow(hWnd, &nWidth, &nHeight);
    // The camera gets the position it already has, so the view does not change and any pixel that
    // differs comes from the way of drawing. Only Render follows, with no FrameMove.
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, VECTOR3, DWORD>(pvCamera, 4, VECTOR3{6810.3f, 692.028f, 5229.05f}, 0)));
    Sleep(40);
    CallSlot<HRESULT>(pvEngine, 8);
    std::vector<DWORD> aWhole = QVReadWindow(hWnd, &nWidth, &nHeight);
    ASSERT_EQ(aWhole.size(), aPartial.size());
    size_t uDiffer = 0;
    for (size_t i = 0; i < aWhole.size(); ++i)
        uDiffer += (aWhole[i] & 0xFFFFFF) != (aPartial[i] & 0xFFFFFF);
    EXPECT_EQ(0u, uDiffer);

    // a resized window is drawn at its new size
    SetWindowPos(hWnd, NULL, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
    PumpMessages();
    Sleep(40);
    EXPECT_EQ(S_OK, (CallSlot<HRESULT>(pvEngine, 8)));
    aPixel = QVReadWindow(hWnd, &nWidth, &nHeight);
    // The outer width is 640 and the frame takes some of it; the old window was only 480 wide in
    // all.
    EXPECT_GT(nWidth, 500);
    // This corner lies outside the old picture, so it has a colour only if the new size was drawn.
    EXPECT_NE(0u, aPixel[(nHeight - 3) * nWidth + nWidth - 3] & 0xFFFFFF);

    // taking it all down again: 61 UnBind, 2 Release, 24 RemoveRenderEntity, 20 RemoveOutputWindow, 12 RemoveScene, 1 Release
    EXPECT_EQ(S_OK, (CallSlot<HRESULT>(pvSword, 61)));
    EXPECT_EQ(0u, (CallSlot<DWORD>(pvSword, 2)));
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, void*, DWORD, BOOL>(pvScene, 24, pvNpc, 2, TRUE)));
    EXPECT_EQ(0u, (CallSlot<DWORD>(pvNpc, 2)));
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, int>(pvScene, 20, nOutput)));
    // The output is gone after the first call, so removing it again fails.
    EXPECT_EQ(E_FAIL, (CallSlot<HRESULT, int>(pvScene, 20, nOutput)));
    EXPECT_EQ(S_OK, (CallSlot<HRESULT, void*>(pvEngine, 12, pvScene)));
    EXPECT_EQ(0u, (CallSlot<DWORD>(pvEngine, 1)));
    // Only after the last object is released, because the tables and the code of every object are
    // inside the DLL. The window goes next, since its class can be unregistered only when no
    // window of it is left.
    FreeLibrary(hEngine);
    DestroyWindow(hWnd);
    UnregisterClassA("QV3DEngineTestWindow", Class.hInstance);
}
