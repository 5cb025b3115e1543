/*
 * Builds one scene from script text and drives it by hand. The stage pointer has to be set, by
 * Start or by the test itself, before Frame, Send or Find, which use it unchecked. Frame and Send
 * stay on that stage even when another has been pushed over it.
 */
#include "WidgetTestSupport.h"

#include "ArchivePacker.h"
#include "engine/EngineServices.h"
#include "decor/CDecor.h"
#include "script/runtime/CScriptThread.h"
#include "stage/StageSubsystem.h"
#include "support/LineEnds.h"

void CWidgetSceneTest::SetUp() {
    CTempFolderTest::SetUp();
    InstallStageSubsystem();
    SetDiagnosticSink(&trace);
}

void CWidgetSceneTest::TearDown() {
    // The stages stop while the trace sink is still installed; the sink belongs to the fixture, so
    // its pointer is withdrawn before the fixture goes.
    manager.Stop();
    SetDiagnosticSink(nullptr);
    SetInfiniteLoopStepLimit(0);
    ClearStageSwitched();
    IsMovieClock = false;
    CTempFolderTest::TearDown();
}

CStage* CWidgetSceneTest::Start(const std::string& text) {
    WriteNative("Scene\\Main.txt", WithCrLf(text));
    std::string error;
    EXPECT_TRUE(PackFolder(Native("Scene").string(), error)) << error;
    stage = new CStage(CPath("Scene\\Main.txt"), CCommand("Main"));
    manager.StartFirstStage(stage);
    return stage;
}

void CWidgetSceneTest::Frame(uint32_t milliseconds) {
    manager.DestroyPending();
    stage->PreUpdate();
    stage->UpdateFrame(milliseconds);
}

int32_t CWidgetSceneTest::Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return stage->OnMessage(nullptr, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

CDecor* CWidgetSceneTest::Find(const std::string& path) { return stage->GetRoot().FindChild(path); }
