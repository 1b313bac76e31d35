// One frame of a 10,000-triangle NPC with two caption lines, on the divedo
// map, seen from the viewer's start-up camera at 1280 x 720.
#include "platform/QV3DEngine.h"
#include "standin/engine/KPresenter.h"
#include "standin/engine/KRaster.h"
#include "standin/engine/QV3DEngineStandin.h"
#include "tools/democontent/QVDemoContent.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace
{

// Stands in for the disk: path to file contents. Both benchmarks share it and store different
// meshes under "npc.obj", so each must fill in its own entries before it loads anything.
std::map<std::string, std::string> s_Files;

// The path must match a key exactly. For an unknown path the result is FALSE and *pstrBytes is
// left as it was.
BOOL ReadFromMemory(const char* pcszPath, std::string* pstrBytes)
{
    auto it = s_Files.find(pcszPath);
    if (it == s_Files.end())
        return FALSE;
    *pstrBytes = it->second;
    return TRUE;
}

// Times the drawing alone: the scene is set up once and rendered whole into a pixel buffer on each
// pass. There is no output window and no FrameMove in the loop.
void BM_RenderNpcFrame(benchmark::State& State)
{
    s_Files["npc.obj"] = QVBuildDemoBodyMesh(0, 5);
    // The keys at 0 and 2400 are equal for both bones, so the movement ends in the pose it began
    // with.
    s_Files["idle.ani"] =
        "qvanim 1\nlength 2400\nkey spine 0 0 0 0 0 0 0\nkey spine 1200 0 0 0 3 0 0\nkey spine 2400 0 0 0 0 0 0\n"
        "key head 0 0 0 0 0 -6 0\nkey head 1200 0 0 0 0 6 0\nkey head 2400 0 0 0 0 -6 0\n";
    s_Files["divedo.Map"] = "qvmap 1\nground 530 6853 5670 2400 150 0.42 0.58 0.33 0.37 0.52 0.29\n"
                            "sky 0.30 0.50 0.82 0.78 0.86 0.93\nlight 0.45 -0.8 0.55 0.85 0.82 0.75\nambient 0.38 0.38 0.42\n";
    // Must be set before the map, mesh and animation are loaded below, as their names exist only
    // in s_Files.
    QV3DStandinSetFileReader(ReadFromMemory);

    IQV3DEngineManager* piEngine = nullptr;
    IQV3DScene*         piScene  = nullptr;
    IQV3DModel*         piNpc    = nullptr;
    QV3DSceneLoadOption Option   = {};
    QV3DEngineContext   Context  = {};
    Context.fNearPlane = 50.0f;
    Get3DEngineInterface(&piEngine);
    piEngine->SetContext(&Context);
    piEngine->NewScene(1, &piScene);
    piScene->LoadFromFile("divedo.Map", 0, 6, &Option, nullptr);
    piScene->GetCamera()->SetLookAtPosition(QV3DVECTOR{6853.0f, 650.0f, 5670.0f}, 0);
    piScene->GetCamera()->SetPosition(QV3DVECTOR{6810.3f, 692.028f, 5229.05f}, 0);
    piEngine->GetModelManager()->LoadResourceFromFile("npc.obj", 0, 0x438, &piNpc);
    // The x and z are those of the camera's look-at point, and 530 is the height in the map's
    // ground line: the NPC stands on the ground with the camera aimed 120 above its origin.
    QV3DVECTOR     vAt   = {6853.0f, 530.0f, 5670.0f};
    QV3DCOLORVALUE Color = {0x24 / 255.0f, 0xDB / 255.0f, 0x2B / 255.0f, 1.0f};
    piNpc->SetTranslation(&vAt);
    piNpc->SetCaption(3, "Captain of the Gate");
    piNpc->SetCaption(2, "<North Gate Watch>");
    for (int nLine = 2; nLine <= 3; ++nLine)
    {
        piNpc->SetCaptionVisible(nLine, TRUE);
        piNpc->SetCaptionColor(nLine, &Color);
    }
    piNpc->SetCaptionHeight(215.0f);
    piNpc->PlayAnimation(2, "idle.ani", 1.0f, 0, nullptr, 0, 0);
    // 600 lies halfway between the keys at 0 and 1200, so the pose is an in-between one.
    piNpc->GetAnimationController(0)->Seek(1, 600);
    piScene->AddRenderEntity(piNpc, 2, TRUE, 1);

    // Declared outside the loop, so that its storage can be used again from frame to frame.
    std::vector<uint32_t> aPixel;
    for (auto _ : State)
    {
        QV3DStandinRenderScene(piScene, 1280, 720, &aPixel, nullptr);
        benchmark::DoNotOptimize(aPixel.data());
    }

    // Taken down in reverse: the NPC leaves the scene before its reference is released, the scene
    // goes before the engine, and the file reader is reset last.
    piScene->RemoveRenderEntity(piNpc, 2, TRUE);
    piNpc->Release();
    piEngine->RemoveScene(piScene);
    piEngine->Release();
    QV3DStandinSetFileReader(nullptr);
}

// A 1280 x 720 "window" in memory, as the DIB of the Windows presenter.
class KMemoryPresenter : public KPresenter
{
public:
    // A fixed size, so no real window is needed and the figure does not depend on the desktop.
    BOOL GetClientSize(int* pnWidth, int* pnHeight) override
    {
        *pnWidth  = 1280;
        *pnHeight = 720;
        return TRUE;
    }
    uint32_t* PrepareFrame(int nWidth, int nHeight) override
    {
        // Resizing to the same size keeps the old pixels, which a partial redraw needs, since it
        // renews only part of the picture. The returned pointer holds until the size changes.
        m_aPixel.resize((size_t)nWidth * nHeight);
        return m_aPixel.data();
    }
    // Text is measured by KFrame's own functions, without a device context.
    int  MeasureText(const char* pcszText) override { return KFrame::MeasureText(pcszText); }
    int  GetTextHeight() override { return KFrame::s_nTextHeight; }
    // Counts the frame and copies nothing, so the cost of bringing pixels to a screen is not in
    // the figure.
    void Present(const std::vector<KCAPTION_BOX>&, int, int, int, int) override { ++m_nFrames; }
    void PresentAgain() override {}

    std::vector<uint32_t> m_aPixel;
    int                   m_nFrames = 0;
};

// The time FakeClock reports. The benchmark moves it by hand, so the animation advances by the
// same step however fast the machine is. It is not reset between runs and only goes forward.
DWORD s_dwNow = 0;
DWORD FakeClock() { return s_dwNow; }
// Ignores the window handle, which is why the benchmark can pass one that belongs to no window.
// The new presenter is handed to the caller; no pointer to it is kept here.
KPresenter* MakePresenter(HWND) { return new KMemoryPresenter(); }

// What an idle demo NPC costs while the camera stands still: one frame of
// the animation (FrameMove and the partial redraw of what the NPC covers),
// 100 ms after the last as at rest.
void BM_IdleNpcFrame(benchmark::State& State)
{
    s_Files["npc.obj"]  = QVBuildDemoBodyMesh(0, 2);
    s_Files["idle.ani"] = "qvanim 1\nlength 2400\nkey spine 0 0 0 0 0 0 0\nkey spine 1200 0 0 0 3 0 0\nkey spine 2400 0 0 0 0 0 0\n"
                          "key root 0 0 0 0 0 0 0\nkey root 1200 0 -1.5 0 0 0 0\nkey root 2400 0 0 0 0 0 0\n";
    s_Files["divedo.Map"] = "qvmap 1\nground 530 6853 5670 2400 150 0.42 0.58 0.33 0.37 0.52 0.29\n";
    QV3DStandinSetFileReader(ReadFromMemory);
    QV3DStandinSetClock(FakeClock);
    // Set before AddOutputWindow below, so that the output gets the presenter in memory.
    KSetPresenterFactory(MakePresenter);

    IQV3DEngineManager* piEngine = nullptr;
    IQV3DScene*         piScene  = nullptr;
    IQV3DModel*         piNpc    = nullptr;
    QV3DSceneLoadOption Option   = {};
    int                 nOutput  = -1;
    Get3DEngineInterface(&piEngine);
    piEngine->NewScene(1, &piScene);
    piScene->LoadFromFile("divedo.Map", 0, 6, &Option, nullptr);
    // The address of State merely serves as a handle that is not null; MakePresenter never looks
    // at it. nOutput receives the number needed later to remove the output.
    piScene->AddOutputWindow("bench", (HWND)&State, 0, 0, &nOutput);
    piScene->GetCamera()->SetLookAtPosition(QV3DVECTOR{6853.0f, 650.0f, 5670.0f}, 0);
    piScene->GetCamera()->SetPosition(QV3DVECTOR{6810.3f, 692.028f, 5229.05f}, 0);
    piEngine->GetModelManager()->LoadResourceFromFile("npc.obj", 0, 0x438, &piNpc);
    QV3DVECTOR vAt = {6853.0f, 530.0f, 5670.0f};
    piNpc->SetTranslation(&vAt);
    piNpc->SetCaption(3, "Captain of the Gate");
    piNpc->SetCaptionVisible(3, TRUE);
    piNpc->SetCaptionHeight(215.0f);
    piNpc->PlayAnimation(2, "idle.ani", 1.0f, 0, nullptr, 0, 0);
    piScene->AddRenderEntity(piNpc, 2, TRUE, 1);
    s_dwNow += 1000;
    piEngine->FrameMove();
    // Drawn before the loop so that the costlier whole frame is not timed; the passes then measure
    // partial redraws.
    piEngine->Render();   // the first, whole frame

    for (auto _ : State)
    {
        // Without this step the clock would stand still and FrameMove would find no time passed.
        s_dwNow += 100;   // one partial frame at rest each
        piEngine->FrameMove();
        piEngine->Render();
    }

    piScene->RemoveRenderEntity(piNpc, 2, TRUE);
    piNpc->Release();
    piScene->RemoveOutputWindow(nOutput);
    piEngine->RemoveScene(piScene);
    piEngine->Release();
    // The hooks are global to the process, and the other benchmark runs in it too: left in place,
    // the fake clock would still be answering there.
    KSetPresenterFactory(nullptr);
    QV3DStandinSetClock(nullptr);
    QV3DStandinSetFileReader(nullptr);
}

}  // namespace

// Five repetitions, of which only the aggregates such as mean, median and deviation are printed.
// The library may call a benchmark function several times to settle the iteration count, so the
// setup and teardown inside it must bear repeating.
BENCHMARK(BM_IdleNpcFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RenderNpcFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
