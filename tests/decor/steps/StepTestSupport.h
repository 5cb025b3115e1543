#pragma once
// A scene host that runs script texts held in memory over a real decor tree
// and answers the step-host operations from fields the test sets, with its
// own list of input listeners that the test feeds messages to.
#include "core/CMessageDispatcher.h"
#include "decor/steps/CStepHost.h"
#include "decor/steps/StepCommands.h"
#include "script/compiler/ScriptCompiler.h"
#include "support/CSceneTestHost.h"
#include "support/LineEnds.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

class CRecordingTraces : public CDiagnosticSink {
public:
    void Trace(const std::string& text) override { traces.push_back(text); }
    void AssertFailed(const std::string& message, int32_t line) override { (void)line, traces.push_back("assert " + message); }
    void MessageBox(const std::string& title, const std::string& message) override { (void)title, (void)message; }
    std::vector<std::string> traces;
};

// Tests of steps run by scripts: the compiler and the step commands are
// installed, traces are kept in m_sink and message boxes answered.
class CStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallScriptCompiler();
        InstallStepCommands();
        SetDiagnosticSink(&m_sink);
    }
    void TearDown() override { SetDiagnosticSink(nullptr); }

    CRecordingTraces m_sink;
    CMessageBoxScript m_boxes;
};

class CStepSceneHost : public CSceneTestHost, public CStepHost {
public:
    explicit CStepSceneHost(std::map<std::string, std::string> files);
    ~CStepSceneHost() override;

    // Starts "Main" of "Script\Main.txt".
    void Start();
    // Hands a message to the listeners, highest priority first; the answer
    // of the first that consumed it, else 0.
    int32_t Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    size_t ListenerCount() const { return m_dispatcher.GetCount(); }

    // CScriptHost
    void AddListener(CWindowListener* listener, int32_t priority) override {
        m_dispatcher.AddListener(listener, priority);
    }
    void RemoveListener(CWindowListener* listener) override { m_dispatcher.RemoveListener(listener); }
    void KeyWaitBegin() override { log.push_back("key wait begin"); }
    void KeyWaitEnd() override { log.push_back("key wait end"); }
    void SelectDecided(CWaitObject* wait, const std::string& name) override {
        (void)wait, log.push_back("decided " + name);
    }
    void SelectEnded(CWaitObject* wait) override { (void)wait, log.push_back("select ended"); }
    void ExecuteSystemOrder(const CCommand& order) override;
    // CStepHost
    bool IsMainWindowActive() override { return mainActive; }
    bool IsKeyboardInput() override { return keyboardInput; }
    bool IsMouseCaptured() override { return false; }
    bool IsAutoPause() override { return autoPause; }
    bool IsShiftDown() override { return shift; }
    std::string GetDecorNameAtMouse(CScriptHost& host, bool windowCheck) override {
        (void)host, (void)windowCheck;
        return nameAtMouse;
    }

    bool mainActive = true;
    bool keyboardInput = false;
    bool autoPause = false;
    bool shift = false;
    std::string nameAtMouse;
    std::vector<std::string> log;

protected:
    void CompileProgram(const CPath& path, CScriptProgram& program) override;

private:
    std::map<std::string, std::string> m_files;
    CMessageDispatcher m_dispatcher;
};

