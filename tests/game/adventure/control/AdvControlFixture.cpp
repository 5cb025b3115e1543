#include "AdvControlFixture.h"

#include "ArchivePacker.h"
#include "core/CPath.h"
#include "core/ArchiveReader.h"
#include "script/runtime/CProgramTable.h"
#include "stage/StageSubsystem.h"
#include "support/LineEnds.h"

const char* const kAdvSystemScript = R"(method Main() { }
class CWaitIcon {
    method CWaitIcon() { }
}
method Action_Enter() { Trace(text = "Action_Enter"); }
method Action_EnterInstant() { Trace(text = "Action_EnterInstant"); }
method Action_Restart() { Trace(text = "Action_Restart"); }
method Action_Exit() { Trace(text = "Action_Exit"); wait 50; }
method Action_SilentAuto(float $speed) { Trace(text = "Action_SilentAuto " + String($speed)); }
method Action_ToAuto(float $speed) { Trace(text = "Action_ToAuto " + String($speed)); }
method Action_ReverseAuto(float $speed) { Trace(text = "Action_ReverseAuto " + String($speed)); }
method Action_EndAuto(bool $reverse) { Trace(text = "Action_EndAuto " + String($reverse)); }
method Action_ToSkip() { Trace(text = "Action_ToSkip"); }
method Action_EndSkip(bool $auto, float $speed, bool $sound) {
    Trace(text = "Action_EndSkip " + String($auto) + " " + String($speed) + " " + String($sound));
}
method Action_HideBegin() { Trace(text = "Action_HideBegin"); }
method Action_HideEnd() { Trace(text = "Action_HideEnd"); }
method Action_SystemBegin(bool $IsMemory, bool $IsSaveLock, bool $IsLoadLock) {
    Trace(text = "Action_SystemBegin " + String($IsMemory) + " " + String($IsSaveLock) + " " + String($IsLoadLock));
    wait 30;
}
method Action_SystemEnd() { Trace(text = "Action_SystemEnd"); }
method Action_QuickSave() { Trace(text = "Action_QuickSave"); }
method Action_DialogBegin_GoTitle() { Trace(text = "Action_DialogBegin_GoTitle"); }
method Action_DialogCancel_GoTitle() { Trace(text = "Action_DialogCancel_GoTitle"); }
method Action_DialogBegin_QuickLoad() { Trace(text = "Action_DialogBegin_QuickLoad"); }
method Action_DialogCancel_QuickLoad() { Trace(text = "Action_DialogCancel_QuickLoad"); }
method Action_DialogOK_QuickLoad() { Trace(text = "Action_DialogOK_QuickLoad"); }
method Action_BackLogBegin() { Trace(text = "Action_BackLogBegin"); }
method Action_BackLogEnd() { Trace(text = "Action_BackLogEnd"); }
)";

AdvLines CAdvTraceLines::TakeWith(const std::string& prefix) {
    AdvLines kept;
    for (const std::string& line : Take()) {
        if (line.rfind(prefix, 0) == 0) kept.push_back(line);
    }
    return kept;
}

void AdvControlTest::SetUp() {
    CTempFolderTest::SetUp();
    InstallStageSubsystem();
    SetDiagnosticSink(&trace);
    SetAdvControlTrace(&trace);
    SetGameDataContext(&data);
    CAdvLayer::SharedAutoState() = CAdvAutoState();
}

void AdvControlTest::TearDown() {
    manager.Stop();
    ForgetArchives();
    SetGameDataContext(nullptr);
    SetAdvControlTrace(nullptr);
    SetDiagnosticSink(nullptr);
    CTempFolderTest::TearDown();
}

void AdvControlTest::StartScene(const std::vector<std::pair<std::string, std::string>>& stories) {
    WriteNative("ZELSysMain\\Script\\Adventure.txt", WithCrLf(kAdvSystemScript));
    WriteNative("ZELSysMain\\Script\\Host.txt", WithCrLf("method Main() { }\n"));
    for (const auto& [name, text] : stories) WriteNative("ZELSysMain\\Script\\" + name, WithCrLf(text));
    ForgetArchives();
    std::string error;
    ASSERT_TRUE(PackFolder(Native("ZELSysMain\\Script").string(), error)) << error;
    SharedCachePurge();
    scene = new CAdvHostScene(CPath("ZELSysMain\\Script\\Host.txt"), CCommand("Main"));
    manager.StartFirstStage(scene);
}

CAdvLayer& AdvControlTest::StartLayer(const std::string& story, bool eventLayer, bool finishAtOnce) {
    layer = new CAdvLayer(CPath("ZELSysMain\\Script\\" + story), nullptr, scene, 1, CCommand("Main"));
    if (eventLayer) layer->exitThroughScript = false;
    if (finishAtOnce) layer->finishAtOnce = true;
    layer->SetDepth(10000);
    scene->SetEventLayer(layer);
    scene->AttachToRoot("Event", layer);
    return *layer;
}

void AdvControlTest::Frames(int count, uint32_t milliseconds) {
    for (int i = 0; i < count; ++i) scene->UpdateFrame(milliseconds);
}

void AdvControlTest::Request(const std::string& name) {
    if (!layer->HandleRequest(CCommand(name))) scene->ExecuteSystemOrder(CCommand(name));
}
