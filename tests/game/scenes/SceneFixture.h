#pragma once
// What the game-scene tests share: a trace sink, a fixture whose scripts
// are packed into an archive of a temporary folder, and a main window that
// is active or not.
#include "ArchivePacker.h"

#include "core/MainWindowLink.h"
#include "core/Rect.h"
#include "core/TempFolder.h"
#include "engine/CStageBase.h"
#include "engine/CStageManager.h"
#include "script/compiler/ScriptCompiler.h"
#include "game/api/GameDataStore.h"
#include "stage/StageSubsystem.h"
#include "support/LineEnds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Lines = std::vector<std::string>;

class CTraceSink : public CDiagnosticSink {
public:
    void Trace(const std::string& text) override { lines.push_back(text); }
    void AssertFailed(const std::string& message, int32_t) override { lines.push_back("assert:" + message); }
    void MessageBox(const std::string&, const std::string&) override {}
    Lines lines;
};

class GameSceneTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        InstallStageSubsystem();
        SetDiagnosticSink(&sink);
        // The folder holds no definitions: the scenes use this empty data.
        SetGameDataContext(&data);
    }
    void TearDown() override {
        manager.Stop();
        SetGameDataContext(nullptr);
        SetDiagnosticSink(nullptr);
        CTempFolderTest::TearDown();
    }
    // Scripts are read from their folder's archive, as the game ships them.
    CPath Script(const std::string& name, const std::string& text) {
        Write(name, text);
        Pack();
        return CPath("Scene\\" + name);
    }
    void Write(const std::string& name, const std::string& text) {
        WriteNative("Scene\\" + name, WithCrLf(text));
    }
    // Every script of the folder goes into one archive, read once.
    void Pack() {
        std::string error;
        EXPECT_TRUE(PackFolder(Native("Scene").string(), error)) << error;
    }

    // Frames of 16 ms on whatever stage is current; stages that ended are
    // destroyed before each frame and after the last.
    void StepFrames(int count) {
        for (int i = 0; i < count; ++i) {
            manager.DestroyPending();
            if (CStageBase* stage = manager.GetCurrentStage()) stage->UpdateFrame(16);
        }
        manager.DestroyPending();
    }
    // A window message to the current stage.
    void PostToCurrent(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) {
        manager.GetCurrentStage()->OnMessage(nullptr, message, wParam, lParam);
    }

    CTraceSink sink;
    CGameDataStore data;
    CStageManager manager;
};

// A main window that is active or not; nothing else of it is used.
class CActiveWindow : public CMainWindowLink {
public:
    bool IsActive() const override { return active; }
    intptr_t SendMessage(uint32_t, uintptr_t, intptr_t) override { return 0; }
    void PostMessage(uint32_t, uintptr_t, intptr_t) override {}
    void SetCursorVisible(bool) override {}
    void GetMouseScale(double& sx, double& sy, double& ox, double& oy) const override {
        sx = sy = 1.0;
        ox = oy = 0.0;
    }
    CIntPoint ScreenToClient(CIntPoint p) const override { return p; }
    CIntPoint ClientToScreen(CIntPoint p) const override { return p; }
    CIntPoint GetCursorPos() const override { return {}; }
    CIntRect GetWindowRect() const override { return {0, 0, 1280, 720}; }
    bool active = true;
};

