#pragma once
// What the widget dialog tests share: a display for the stages the views
// build, and a procedure's log taken in pieces.
#include "graphics/image/CDisplay.h"
#include "platform/PlatformVideo.h"
#include "stage/StageSubsystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class CWidgetDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallStageSubsystem(); }
    void SetUp() override {
        video.OpenWindow(640, 480, "dialog");
        display = std::make_unique<CDisplay>(&video);
        display->SetOffscreenSize(640, 480);
        display->SetCooperativeNormal();
    }

    CHeadlessVideo video;
    std::unique_ptr<CDisplay> display;
};

// Lines a procedure wrote, handed out since the last take.
struct CMessageLog {
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
    std::vector<std::string> log;
};
