#pragma once
// A display for the widget dialogs to draw on, a dialog shown in the view,
// and keys and clicks given as the modal loop gives them.
#include "engine/CDialogModel.h"
#include "graphics/image/CDisplay.h"
#include "platform/PlatformVideo.h"
#include "stage/StageSubsystem.h"
#include "stage/dialog/widgets/CWidgetDialogView.h"

#include <gtest/gtest.h>

#include <memory>

class CWidgetDialogFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallStageSubsystem(); }
    void SetUp() override {
        video.OpenWindow(640, 480, "dialog");
        display = std::make_unique<CDisplay>(&video);
        display->SetOffscreenSize(640, 480);
        display->SetCooperativeNormal();
    }
    void TearDown() override {
        view.reset();
        model.reset();
    }
    // The model, built, opened with `sink` and shown in the view.
    void Show(CDialogSink& sink) {
        model->SetSink(&sink);
        model->Send(0, WM_INITDIALOG, 0, 0);
        ASSERT_TRUE(CWidgetDialogView::CanShow(*model));
        view = std::make_unique<CWidgetDialogView>(*model);
        view->FocusInitial();
        (void)view->Advance(16);
    }
    void ClickAt(int32_t x, int32_t y) {
        view->OnMouseMove(x, y);
        view->OnMouseDown(x, y);
        view->OnMouseUp(x, y);
        (void)view->Advance(16);
    }
    void Key(int32_t key, bool shift = false, bool alt = false) {
        view->OnKey(key, shift, false, alt);
        view->OnKeyUp(key);
        (void)view->Advance(16);
    }

    CHeadlessVideo video;
    std::unique_ptr<CDisplay> display;
    std::unique_ptr<CDialogModel> model;
    std::unique_ptr<CWidgetDialogView> view;
};
