// The drawn dialogs in the main window: the modal loop over the last frame,
// input through the window's queue, and the text viewer with hostile files.
#include "support/AppTestSupport.h"
#include "app/CEngine.h"
#include "app/CMenuBar.h"
#include "app/CTextFileDialog.h"
#include "app/CWindowDisplay.h"
#include "core/CPath.h"
#include "core/TempFolder.h"
#include "core/Timing.h"
#include "engine/CDialogModel.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformVideo.h"
#include "platform/PlatformWindow.h"
#include "stage/dialog/DialogLayout.h"
#include "stage/dialog/DialogPainter.h"
#include "stage/dialog/CDialogView.h"
#include "stage/dialog/DrawnDialogs.h"
#include "stage/dialog/widgets/WidgetDialogs.h"
#include "support/BoundedCost.h"
#include "support/SdlEventScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

constexpr WPARAM kVkEscape = 0x1B, kVkNext = 0x22, kVkEnd = 0x23, kVkDown = 0x28;

// Records the viewer's scroll when it closes.
class CClosingSink : public CDialogSink {
public:
    bool OnDialogMessage(CDialogModel& d, int32_t, UINT message, WPARAM wParam, LPARAM) override {
        if (message == WM_INITDIALOG) d.SetViewText(0, CTextFileDialog::kTextId, text);
        if (message == WM_COMMAND && (LowWord(wParam) == IDOK || LowWord(wParam) == IDCANCEL)) {
            scrollAtClose = d.Find(0, CTextFileDialog::kTextId)->scroll;
            if (onClose) onClose();
            d.EndDialog(LowWord(wParam));
        }
        return false;
    }
    std::string text;
    int32_t scrollAtClose = -1;
    std::function<void()> onClose;
};

std::string Lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "行" + std::to_string(i) + "\r\n";
    return text;
}

// Drops what earlier runs left in the program's queue (their quit, say).
void Post(UINT message, WPARAM wParam, LPARAM lParam = 0) {
    PostPlatformMessage(GetMainWindowHandle(), message, wParam, lParam);
}

class DialogRun : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        m_previous = SetDialogRunner(&RunDrawnDialog);
    }
    void TearDown() override {
        (void)SetDialogRunner(m_previous);
        CTempFolderTest::TearDown();
    }
    DialogRunner m_previous;
};

} // namespace

namespace {

// The viewer run by the desktop's keys and mouse (SDL events on its dummy
// driver): in the painted view, or in the view built from the widgets when
// `widgets`.
void RunViewerByKeysAndMouse(bool widgets) {
    const DialogViewFactory previous = SetDialogViewFactory(nullptr);
    if (widgets) InstallWidgetDialogs();
    ASSERT_TRUE(SetSdlDummyDesktop(true));
    CTestApplication app;
    app.loop = [&](CTestApplication& self) {
        CEngine engine;
        engine.Initialize();
        DropQueuedMessages();
        auto& video = dynamic_cast<CHeadlessVideo&>(dynamic_cast<CWindowDisplay&>(engine.GetDisplay()).GetVideo());
        CImage& back = engine.GetDisplay().GetBackImage();
        back.FillRect(0xFF204060);
        engine.GetDisplay().Present(nullptr);
        const int32_t bar = self.GetMainWindow().GetMenuBarHeight();
        const uint32_t corner = video.GetWindowPixel(5, bar + 5);

        CDialogModel dialog("ReadMe", 620, 430);
        CTextFileDialog::Build(dialog);
        CClosingSink sink;
        sink.text = Lines(500);
        // While it is up, the window shows the dialog centred over the frame.
        uint32_t centre = corner, cornerWhileUp = 0;
        sink.onClose = [&] {
            centre = video.GetWindowPixel(640, bar + 360);
            cornerWhileUp = video.GetWindowPixel(5, bar + 5);
        };
        const int shown = video.GetShownFrames();
        {
            CSdlEventScript script(*self.GetMainWindow().GetHandle());
            // The window losing and taking back the focus (a box over it,
            // another program) leaves the dialog and the kept frame shown.
            uint32_t cornerRefocused = 0, centreRefocused = 0;
            script.Focus(false).Focus(true).Wait(1).Call([&] {
                cornerRefocused = video.GetWindowPixel(5, bar + 5);
                centreRefocused = video.GetWindowPixel(640, bar + 360);
            });
            for (WPARAM key : {kVkDown, kVkDown, kVkNext, kVkEscape}) script.Key(static_cast<int32_t>(key));
            EXPECT_EQ(RunDialog(dialog, sink), IDCANCEL);
            EXPECT_FALSE(script.HasOverrun());
            EXPECT_EQ(cornerRefocused, corner);
            EXPECT_NE(centreRefocused, corner);
        }
        const int32_t page = VisibleRows(*dialog.Find(0, CTextFileDialog::kTextId));
        EXPECT_EQ(sink.scrollAtClose, 2 + page);
        EXPECT_GT(video.GetShownFrames(), shown);
        EXPECT_NE(centre, corner) << std::hex << centre << " " << corner;
        EXPECT_EQ(cornerWhileUp, corner);
        sink.onClose = nullptr;
        // The frame under the dialog is back, the window shows it again.
        EXPECT_EQ(back.GetRow(360)[640], 0xFF204060u);
        EXPECT_EQ(video.GetWindowPixel(640, bar + 360), corner);

        // End scrolls to the last page; the mouse presses the button.
        CDialogModel again("ReadMe", 620, 430);
        CTextFileDialog::Build(again);
        const CIntRect button = again.Find(0, IDOK)->rect;
        const int32_t x = (1280 - 620) / 2 + (button.left + button.right) / 2;
        const int32_t y = (720 - 430 - DialogMetrics::kCaptionHeight) / 2 + DialogMetrics::kCaptionHeight +
                          (button.top + button.bottom) / 2;
        {
            CSdlEventScript script(*self.GetMainWindow().GetHandle());
            script.Key(static_cast<int32_t>(kVkEnd)).Click(x, y + bar);
            EXPECT_EQ(RunDialog(again, sink), IDOK);
            EXPECT_FALSE(script.HasOverrun());
        }
        EXPECT_EQ(sink.scrollAtClose, MaxScroll(*again.Find(0, CTextFileDialog::kTextId)));
        engine.Shutdown();
    };
    EXPECT_EQ(app.Run(), 0);
    SetSdlDummyDesktop(false);
    (void)SetDialogViewFactory(previous);
    (void)SetDialogRunner(&RunDrawnDialog);
}

} // namespace

TEST_F(DialogRun, KeysScrollTheViewerOverTheKeptFrameWhichComesBack) { RunViewerByKeysAndMouse(false); }

TEST_F(DialogRun, TheWidgetViewerScrollsByKeysAndTakesTheClick) { RunViewerByKeysAndMouse(true); }

TEST_F(DialogRun, ASystemCloseEndsTheDialogAndThenTheRun) {
    CManualClock clock(0, 1);
    CTestApplication app;
    app.loop = [&](CTestApplication& self) {
        CEngine engine;
        engine.Initialize();
        DropQueuedMessages();
        CDialogModel dialog("ReadMe", 620, 430);
        CTextFileDialog::Build(dialog);
        CClosingSink sink;
        sink.scrollAtClose = -1;
        // The menu stays shut while the dialog is up (a click on the bar).
        bool menuOpened = false;
        sink.onClose = [&] { menuOpened = self.GetMainWindow().GetMenuBar()->IsOpen(); };
        PostPlatformMessage(GetMainWindowHandle(), WM_LBUTTONDOWN, 1, MakePointLParam(20, 4));
        PostPlatformMessage(GetMainWindowHandle(), WM_LBUTTONUP, 0, MakePointLParam(20, 4));
        // An ordinary close of the main window is refused while the dialog is up.
        Post(WM_CLOSE, 0);
        Post(WM_KEYDOWN, kVkEscape);
        EXPECT_EQ(RunDialog(dialog, sink), IDCANCEL);
        EXPECT_FALSE(menuOpened);
        EXPECT_TRUE(self.IsRunning());
        // The system's close ends a dialog on its own.
        CDialogModel second("ReadMe", 620, 430);
        CTextFileDialog::Build(second);
        sink.onClose = nullptr;
        sink.scrollAtClose = -1;
        Post(WM_CLOSE, kCloseWithoutAsking);
        EXPECT_EQ(RunDialog(second, sink), IDCANCEL);
        EXPECT_EQ(sink.scrollAtClose, -1);
        EXPECT_TRUE(self.IsRunning());
        // The close goes on to the program once the dialog is gone.
        EXPECT_FALSE(self.PumpMessages());
        engine.Shutdown();
    };
    EXPECT_EQ(app.Run(), 0);
}

TEST(DialogWithoutWindow, CannotBeMadeAndSaysSo) {
    const DialogRunner previous = SetDialogRunner(&RunDrawnDialog);
    CDialogModel dialog("x", 100, 100);
    CClosingSink sink;
    EXPECT_EQ(RunDialog(dialog, sink), -1);
    (void)SetDialogRunner(nullptr);
    EXPECT_EQ(CTextFileDialog().Run("ReadMe", CPath("missing.txt")), -1);
    (void)SetDialogRunner(previous);
}

TEST_F(DialogRun, HostileViewerFilesAreCutQuicklyAndDrawn) {
    // A 1 GB file (sparse: it costs no disk), one with NUL and broken
    // double-byte characters, one without line ends, one of line ends only.
    WriteNative("big.txt", "先頭の行\r\n");
    std::filesystem::resize_file(Native("big.txt"), 1u << 30);
    WriteNative("broken.txt", std::string("abc\0def\x82\r\n\x81\n\xFF\xFE\x82\xA0\x82", 18));
    WriteNative("endless.txt", std::string(5u << 20, 'x'));
    WriteNative("feeds.txt", std::string(3u << 20, '\n'));
    for (const char* name : {"big.txt", "broken.txt", "endless.txt", "feeds.txt", "missing.txt"}) {
        const std::string file = Base() + name;
        ExpectBoundedCost(name, [&] {
            std::string text = CTextFileDialog::ReadShownText(CPath(file));
            CDialogModel dialog("x", 620, 430);
            CTextFileDialog::Build(dialog);
            const bool noted = text.find("先頭の16MB(全1024MB)だけを表示しています") != std::string::npos;
            const bool nulFree = text.find('\0') == std::string::npos;
            const size_t size = text.size();
            dialog.SetViewText(0, CTextFileDialog::kTextId, std::move(text));
            CImage target;
            if (target.Create(1280, 720) != 0) return 1;
            CDialogViewState state;
            PaintDialog(dialog, state, target, 300, 100);
            CDialogItem& view = *dialog.Find(0, CTextFileDialog::kTextId);
            view.scroll = MaxScroll(view);
            PaintDialog(dialog, state, target, 300, 100);
            const std::string n = name;
            if (n == "big.txt" && (view.text.rfind("先頭の行", 0) != 0 || !noted)) return 2;
            if (n == "broken.txt" && (!nulFree || size != 18)) return 3;
            if (n == "feeds.txt" && (view.lineStarts.size() != static_cast<size_t>(CDialogModel::kMaxLines) ||
                                     view.text.find("行数が多いため") == std::string::npos))
                return 4;
            if (n == "missing.txt" && size != 0) return 5;
            return 0;
        });
    }
}

// Left alone, the dialog is drawn once: its frames cost a wait, not a new
// picture each. The loop's sleeps are counted, and after fifty of them a
// key ends it.
namespace {
int g_sleeps = 0;
void CountingSleep(uint32_t ms) {
    CManualClock::Sleep(ms);
    if (++g_sleeps == 50) Post(WM_KEYDOWN, kVkEscape);
}
} // namespace

TEST_F(DialogRun, AnUntouchedDialogIsDrawnOnce) {
    CManualClock clock(0, 1);
    CTestApplication app;
    app.loop = [&](CTestApplication&) {
        CEngine engine;
        engine.Initialize();
        DropQueuedMessages();
        auto& video = dynamic_cast<CHeadlessVideo&>(dynamic_cast<CWindowDisplay&>(engine.GetDisplay()).GetVideo());
        CDialogModel dialog("ReadMe", 620, 430);
        CTextFileDialog::Build(dialog);
        CClosingSink sink;
        sink.text = Lines(50);
        g_sleeps = 0;
        SetClockHooks(&CManualClock::Read, &CountingSleep);
        const int shown = video.GetShownFrames();
        EXPECT_EQ(RunDialog(dialog, sink), IDCANCEL);
        SetClockHooks(&CManualClock::Read, &CManualClock::Sleep);
        EXPECT_GE(g_sleeps, 50);
        // Drawn when it opened, and the kept frame shown when it closed.
        EXPECT_EQ(video.GetShownFrames() - shown, 2);
        engine.Shutdown();
    };
    EXPECT_EQ(app.Run(), 0);
}
