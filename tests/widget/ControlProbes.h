#pragma once
// Helpers of the Button, Slider, Hit and Edit tests: script classes that
// trace their events, an injected engine clock, and mouse messages at
// off-screen points.
#include "WidgetTestSupport.h"

#include "../stage/StageTestSupport.h"
#include "core/EngineMessages.h"
#include "core/Timing.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CDisplay.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformVideo.h"
#include "platform/WindowMessages.h"

#include <initializer_list>
#include <string>

// "class NAME { method PREFIX_EVENT() { Trace(text = "LABEL EVENT"); } ... }"
// for every event listed, with `extra` members at the end.
inline std::string ProbeClass(const std::string& name, const std::string& prefix, const std::string& label,
                              std::initializer_list<const char*> events, const std::string& extra = "") {
    std::string text = "class " + name + " {\n" + extra;
    for (const char* event : events) {
        text += "    method " + prefix + event + "() { Trace(text = \"" + label + " " + event + "\"); }\n";
    }
    return text + "}\n";
}

// A scene test with an active main window whose cursor follows the mouse
// messages the test sends, and an engine clock the test moves.
class CControlSceneTest : public CWidgetSceneTest {
protected:
    void SetUp() override {
        CWidgetSceneTest::SetUp();
        // The stage takes its size, which bounds its hit tests, from the
        // display's off-screen picture.
        m_video.OpenWindow(1280, 720, "controls");
        m_video.SetClientSize(1280, 720);
        m_display.SetOffscreenSize(1280, 720);
        m_display.SetCooperativeNormal();
        s_now = 1000;
        SetClockHooks(&Now, &Sleep);
    }
    void TearDown() override {
        CWidgetSceneTest::TearDown();
        SetClockHooks(nullptr, nullptr);
    }
    // The fake window maps its client area at twice the off-screen size,
    // 100, 50 from the screen's corner.
    void PlaceCursor(int32_t x, int32_t y) { window.cursor = {2 * x + 100, 2 * y + 50}; }
    int32_t Mouse(uint32_t message, int32_t x, int32_t y, uintptr_t wParam = 0) {
        PlaceCursor(x, y);
        return Send(message, wParam, MakePointLParam(x, y));
    }
    int32_t Move(int32_t x, int32_t y) { return Mouse(WM_MOUSEMOVE, x, y); }
    int32_t Down(int32_t x, int32_t y) { return Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON); }
    int32_t Up(int32_t x, int32_t y) { return Mouse(WM_LBUTTONUP, x, y); }
    int32_t Key(int32_t key) { return Send(WM_KEY_PRESSED, static_cast<uintptr_t>(key)); }
    int32_t KeyUp(int32_t key) { return Send(WM_KEY_RELEASED, static_cast<uintptr_t>(key)); }
    // Time passes: the engine clock, then one frame of the same length.
    void Pass(uint32_t milliseconds) {
        s_now += milliseconds;
        Frame(milliseconds);
    }
    // A frame of 16 ms, then prepared, drawn and committed, so that the
    // quiet subtrees rest.
    void DrawnFrame() {
        Pass(16);
        const CDrawState identity;
        if (m_picture.GetWidth() == 0) EXPECT_EQ(m_picture.CreateFilled(1280, 720, 0), 0);
        stage->PrepareDraw(identity);
        stage->Draw(m_picture, identity, CIntRect{0, 0, 1280, 720});
    }

    CFakeMainWindow window;

private:
    CHeadlessVideo m_video;
    CDisplay m_display{&m_video};
    CImage m_picture;
    static uint32_t Now() { return s_now; }
    static void Sleep(uint32_t ms) { s_now += ms; }
    static inline uint32_t s_now = 0;
};
