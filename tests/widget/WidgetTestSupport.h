#pragma once
// A stage running a small scene script, for the control tests: the script
// is written with CR LF line ends, packed into its folder's archive and run
// as the first stage; Trace lines are collected.
#include "engine/CStageManager.h"
#include "core/TempFolder.h"
#include "script/compiler/ScriptCompiler.h"
#include "stage/CStage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Lines = std::vector<std::string>;

class CTraceLines : public CDiagnosticSink {
public:
    void Trace(const std::string& text) override { lines.push_back(text); }
    void AssertFailed(const std::string& message, int32_t) override { lines.push_back("assert:" + message); }
    void MessageBox(const std::string&, const std::string&) override {}
    // The lines so far, cleared.
    Lines Take() {
        Lines taken;
        taken.swap(lines);
        return taken;
    }
    Lines lines;
};

class CWidgetSceneTest : public CTempFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs "Main" of the script as the first stage.
    CStage* Start(const std::string& text);
    // One frame as the engine runs it: lead-in, then the update.
    void Frame(uint32_t milliseconds);
    // A window message to the stage.
    int32_t Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
    // The decor at a path below the stage's root (null when missing).
    CDecor* Find(const std::string& path);

    CTraceLines trace;
    CStageManager manager;
    CStage* stage = nullptr;
};
