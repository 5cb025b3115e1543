// The drawn dialogs in the main window: the modal loop over the last frame,
// input through the window's queue, and the text viewer with hostile files.
#include "support/AppTestSupport.h"
#include "app/CEngine.h"
#include "app/CFileNameDialog.h"
#include "app/CMenuBar.h"
#include "app/CSettingsDialogBase.h"
#include "app/CTextFileDialog.h"
#include "app/CUserDataChooser.h"
#include "app/CWindowDisplay.h"
#include "core/CPath.h"
#include "core/TempFolder.h"
#include "core/Timing.h"
#include "engine/CDialogModel.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformVideo.h"
#include "platform/PlatformWindow.h"
#include "stage/dialog/DialogLayout.h"
#include "stage/dialog/CDialogView.h"
#include "stage/dialog/DrawnDialogs.h"
#include "stage/dialog/widgets/WidgetDialogs.h"
#include "support/BoundedCost.h"
#include "support/MessageBoxScript.h"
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
        m_factory = SetDialogViewFactory(nullptr);
        InstallWidgetDialogs();
    }
    void TearDown() override {
        (void)SetDialogViewFactory(m_factory);
        (void)SetDialogRunner(m_previous);
        CTempFolderTest::TearDown();
    }
    DialogRunner m_previous;
    DialogViewFactory m_factory = nullptr;
};

} // namespace

namespace {

// The viewer run by the desktop's keys and mouse (SDL events on its dummy
// driver) in the view built from the widgets.
void RunViewerByKeysAndMouse() {
    const DialogViewFactory previous = SetDialogViewFactory(nullptr);
    InstallWidgetDialogs();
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

TEST_F(DialogRun, TheViewerScrollsByKeysOverTheKeptFrameAndTakesTheClick) { RunViewerByKeysAndMouse(); }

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
    // Each dialog that cannot be shown says so in a box captioned in
    // Japanese, and answers as cancelled.
    struct Case {
        std::function<bool()> run; // true when it answered "not shown"
        const char* text;
    };
    const Case cases[] = {
        {[] { return CTextFileDialog().Run("ReadMe", CPath("missing.txt")) == -1; },
         "テキストダイアログの生成に失敗しました。"},
        {[] {
             CSystemConfig config;
             return CSystemSettingsDialog().Run(config) == -1;
         },
         "設定ダイアログの生成に失敗しました。"},
        {[] { return CUserDataChooser().Run("ZELShare.dat", "Quenmarch") == -1; }, "ダイアログの生成に失敗しました。"},
        {[] {
             CFileNameDialog names;
             names.title = "画面を保存";
             return !names.ChooseSaveName() && names.failed && names.chosenPath.empty();
         },
         "ダイアログの生成に失敗しました。"},
    };
    for (const Case& c : cases) {
        CMessageBoxScript boxes;
        EXPECT_TRUE(c.run()) << c.text;
        ASSERT_EQ(boxes.Shown().size(), 1u) << c.text;
        EXPECT_EQ(boxes.Shown()[0].caption, "エラー");
        EXPECT_EQ(boxes.Shown()[0].text, c.text);
        EXPECT_EQ(boxes.Shown()[0].style, MessageBoxStyle::kOkError);
    }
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
            InstallWidgetDialogs();
            const std::unique_ptr<CDialogView> shown = MakeDialogView(dialog);
            if (!shown) return 6;
            shown->FocusInitial();
            shown->Paint(target, 300, 100);
            // The last page is drawn too.
            CDialogItem& view = *dialog.Find(0, CTextFileDialog::kTextId);
            view.scroll = MaxScroll(view);
            (void)shown->Advance(16);
            shown->Paint(target, 300, 100);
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
// picture each. The scene stands still under it, as under an open menu:
// the first frame after it moves on by one frame's step, never by the time
// the dialog was up (a two-second dialog left the scene two seconds ahead).
// The loop's sleeps are counted, and after two seconds a key ends it.
namespace {
int g_sleeps = 0;
uint32_t g_opened = 0;
bool g_escaped = false;
void CountingSleep(uint32_t ms) {
    CManualClock::Sleep(ms);
    ++g_sleeps;
    // Below the gap the frame loop takes for a stall.
    if (!g_escaped && CManualClock::now - g_opened >= 2000) {
        g_escaped = true;
        Post(WM_KEYDOWN, kVkEscape);
    }
}
} // namespace

TEST_F(DialogRun, AnUntouchedDialogIsDrawnOnceOverTheStillScene) {
    CManualClock clock(0, 0);
    CTestApplication app;
    app.loop = [&](CTestApplication&) {
        CEngine engine;
        engine.Initialize();
        DropQueuedMessages();
        auto& video = dynamic_cast<CHeadlessVideo&>(dynamic_cast<CWindowDisplay&>(engine.GetDisplay()).GetVideo());
        (void)engine.GetElapsedTime();
        CManualClock::now += 16;
        EXPECT_EQ(engine.GetElapsedTime(), 16u);
        CDialogModel dialog("ReadMe", 620, 430);
        CTextFileDialog::Build(dialog);
        CClosingSink sink;
        sink.text = Lines(50);
        g_sleeps = 0;
        g_escaped = false;
        g_opened = CManualClock::now;
        SetClockHooks(&CManualClock::Read, &CountingSleep);
        const int shown = video.GetShownFrames();
        EXPECT_EQ(RunDialog(dialog, sink), IDCANCEL);
        SetClockHooks(&CManualClock::Read, &CManualClock::Sleep);
        EXPECT_GE(g_sleeps, 50);
        ASSERT_GE(CManualClock::now - g_opened, 2000u);
        ASSERT_LT(CManualClock::now - g_opened, 2500u);
        // Drawn when it opened, and the kept frame shown when it closed.
        EXPECT_EQ(video.GetShownFrames() - shown, 2);
        EXPECT_EQ(engine.GetElapsedTime(), 17u);
        CManualClock::now += 16;
        EXPECT_EQ(engine.GetElapsedTime(), 16u);
        engine.Shutdown();
    };
    EXPECT_EQ(app.Run(), 0);
}

// The dialog lies centred over the frame in every screen mode, and the
// desktop's mouse reaches its button there: a window at half the frame's
// size, the virtual full screen fitted into a taller monitor, and the
// exclusive full screen at the frame's own size.
TEST_F(DialogRun, TheDialogIsCentredAndTakesTheMouseInEveryScreenMode) {
    const DialogViewFactory previous = SetDialogViewFactory(nullptr);
    InstallWidgetDialogs();
    ASSERT_TRUE(SetSdlDummyDesktop(true));
    CTestApplication app;
    app.loop = [&](CTestApplication& self) {
        CEngine engine;
        engine.Initialize();
        DropQueuedMessages();
        auto& display = dynamic_cast<CWindowDisplay&>(engine.GetDisplay());
        auto& video = dynamic_cast<CHeadlessVideo&>(display.GetVideo());
        video.SetDisplays(
            {{"One", {0, 0, 1920, 1200}, {1920, 1200, 32, 60}, {{1920, 1200, 32, 60}, {1280, 720, 32, 60}}}});
        CMainWindow& window = self.GetMainWindow();
        struct Mode {
            const char* what;
            std::function<void()> enter;
            bool scaled;
        };
        const Mode modes[] = {
            {"window at half size", [&] { ASSERT_EQ(window.SetClientSize(640, 360), 0); }, true},
            {"virtual full screen", [&] { display.SetScreenMode(3, 0, 0, 0); }, true},
            {"full screen", [&] { display.SetScreenMode(2, 1280, 720, 32); }, false},
        };
        for (const Mode& mode : modes) {
            SCOPED_TRACE(mode.what);
            mode.enter();
            DropQueuedMessages();
            EXPECT_EQ(window.IsScaled(), mode.scaled);
            CImage& back = display.GetBackImage();
            ASSERT_EQ(back.GetWidth(), 1280);
            back.FillRect(0xFF204060);
            display.Present(nullptr);
            // Frame pixels to the window's client pixels.
            const CWindowRect to = window.GetDestination();
            auto clientX = [&](int32_t x) { return to.x + x * to.width / 1280; };
            auto clientY = [&](int32_t y) { return to.y + y * to.height / 720; };
            // The test desktop's window keeps its size in full screen: what
            // lies beyond it is not looked at (-1).
            auto pixel = [&](int32_t x, int32_t y) -> int64_t {
                int width = 0, height = 0;
                video.GetClientSize(width, height);
                return x < width && y < height ? static_cast<int64_t>(video.GetWindowPixel(x, y)) : -1;
            };
            const int64_t frameColour = pixel(clientX(5), clientY(5));

            CDialogModel dialog("ReadMe", 620, 430);
            CTextFileDialog::Build(dialog);
            CClosingSink sink;
            sink.text = Lines(10);
            const int32_t dialogHeight = 430 + DialogMetrics::kCaptionHeight;
            const int32_t left = (1280 - 620) / 2, top = (720 - dialogHeight) / 2;
            const CIntRect button = dialog.Find(0, IDOK)->rect;
            const int32_t buttonX = left + (button.left + button.right) / 2;
            const int32_t buttonY = top + DialogMetrics::kCaptionHeight + (button.top + button.bottom) / 2;
            // While it is up: the frame around it, the dialog over its middle,
            // both edges just inside the dialog drawn, outside not (the right
            // one beyond the shadow).
            std::vector<int64_t> seen;
            {
                CSdlEventScript script(*window.GetHandle());
                script.Wait(1).Call([&] {
                    for (auto [x, y] : {std::pair{5, 5}, std::pair{640, 360}, std::pair{left + 2, 360},
                                        std::pair{left + 617, 360}, std::pair{left - 3, 360},
                                        std::pair{left + 626, 360}, std::pair{640, top + 2},
                                        std::pair{640, top - 3}}) {
                        seen.push_back(pixel(clientX(x), clientY(y)));
                    }

                });
                script.Click(clientX(buttonX), clientY(buttonY));
                EXPECT_EQ(RunDialog(dialog, sink), IDOK);
                EXPECT_FALSE(script.HasOverrun());
            }
            ASSERT_EQ(seen.size(), 8u);
            EXPECT_EQ(seen[0], frameColour);
            for (size_t i : {1u, 2u, 3u, 6u}) {
                if (seen[i] != -1) EXPECT_NE(seen[i], frameColour) << i;
            }
            for (size_t i : {4u, 5u, 7u}) {
                if (seen[i] != -1) EXPECT_EQ(seen[i], frameColour) << i;
            }
            // The frame is whole again afterwards.
            EXPECT_EQ(pixel(clientX(640), clientY(360)), frameColour);
        }
        display.SetScreenMode(1, 0, 0, 0);
        engine.Shutdown();
    };
    EXPECT_EQ(app.Run(), 0);
    SetSdlDummyDesktop(false);
    (void)SetDialogViewFactory(previous);
}
