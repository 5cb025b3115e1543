#include "stage/dialog/DrawnDialogs.h"

#include "core/CFrameTimer.h"
#include "core/CMessageDispatcher.h"
#include "core/CSystemConfig.h"
#include "core/Timing.h"
#include "core/MainWindowLink.h"
#include "engine/CDialogModel.h"
#include "engine/CEngineDisplay.h"
#include "engine/EngineServices.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformKeys.h"
#include "platform/PlatformTextInput.h"
#include "platform/PlatformWindow.h"
#include "stage/dialog/CDialogInput.h"
#include "stage/dialog/CDialogView.h"
#include "stage/dialog/DialogLayout.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12;

// Takes every input message of the main window while the dialog is open,
// ahead of every other listener.
class CDialogListener : public CWindowListener {
public:
    struct CInput {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_IME_COMPOSITION:
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_MOUSEWHEEL:
            inputs.push_back({message, wParam, lParam});
            return 1;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            return 1;
        case WM_SYSCOMMAND:
            // No menu while a dialog is up. The close button goes on to the
            // window, which asks whether to end the run.
            if ((wParam & 0xFFF0) == SC_CLOSE) closeCommand = true;
            return (wParam & 0xFFF0) == SC_KEYMENU ? 1 : 0;
        case WM_CLOSE:
            // A close of the window's own is refused while the dialog is up,
            // unless it is the close button's after the end was agreed to:
            // that one, and the system's, end the dialog as broken off.
            if (wParam == kCloseWithoutAsking || closeCommand) closeAsked = true;
            return 1;
        case WM_PAINT:
            // The back picture holds the frame with the dialog drawn over it.
            if (window) window->ValidatePaint();
            if (display) display->Present(nullptr);
            return 1;
        default: return 0;
        }
    }
    std::vector<CInput> inputs;
    bool closeAsked = false;
    // Set while the close button's command is handled.
    bool closeCommand = false;
    CEngineDisplay* display = nullptr;
};

struct CListenerGuard {
    CMessageDispatcher& dispatcher;
    CWindowListener* listener;
    ~CListenerGuard() { dispatcher.RemoveListener(listener); }
};

// Text input stays on while a field edits.
class CTextInputHold {
public:
    void Set(bool on) {
        if (on == m_on) return;
        m_on = on;
        if (on) BeginTextInput();
        else EndTextInput();
    }
    ~CTextInputHold() { Set(false); }

private:
    bool m_on = false;
};

// The part of the last frame a dialog may cover (itself, its shadow, its
// drop lists), kept to be put back under each new drawing and at the end:
// only that part is copied and shown again.
class CCoveredFrame {
public:
    CCoveredFrame(const CImage& back, const CIntRect& covered)
        : m_width(back.GetWidth()), m_height(back.GetHeight()),
          m_rect{std::max(covered.left, 0), std::max(covered.top, 0), std::min(covered.right, m_width),
                 std::min(covered.bottom, m_height)} {
        if (m_rect.IsEmpty()) return;
        m_pixels.resize(RowLength() * static_cast<size_t>(m_rect.bottom - m_rect.top));
        for (int32_t y = m_rect.top; y < m_rect.bottom; ++y)
            std::memcpy(Row(y), back.GetRow(y) + m_rect.left, RowLength() * 4);
    }
    // The frame put back, `paint` drawn over it, the part shown; a picture
    // that changed size meanwhile is drawn over as it is and shown whole.
    template <class Paint>
    void PaintOver(CImage& back, CEngineDisplay& display, Paint paint) {
        const bool same = back.GetWidth() == m_width && back.GetHeight() == m_height && !m_rect.IsEmpty();
        if (same) {
            for (int32_t y = m_rect.top; y < m_rect.bottom; ++y)
                std::memcpy(back.GetRow(y) + m_rect.left, Row(y), RowLength() * 4);
        }
        paint();
        display.Present(same ? &m_rect : nullptr);
    }

private:
    size_t RowLength() const { return static_cast<size_t>(m_rect.right - m_rect.left); }
    uint32_t* Row(int32_t y) { return m_pixels.data() + RowLength() * static_cast<size_t>(y - m_rect.top); }

    int32_t m_width, m_height;
    CIntRect m_rect;
    std::vector<uint32_t> m_pixels;
};

} // namespace

int32_t RunDrawnDialog(CDialogModel& dialog) {
    CEngineDisplay* display = GetCurrentDisplay();
    CMainWindowInput* window = GetMainWindowInput();
    if (!display || !window || !display->GetBackImage().HasPixels()) return -1;

    CImage& back = display->GetBackImage();
    CDialogListener listener;
    listener.display = display;
    window->GetDispatcher().AddListener(&listener, INT32_MAX);
    CListenerGuard guard{window->GetDispatcher(), &listener};
    CTextInputHold textInput;
    // Shift and Ctrl held, as the key messages the dialog took say.
    struct {
        bool shift = false, ctrl = false;
    } modifiers;
    const std::unique_ptr<CDialogView> view = MakeDialogView(dialog);
    if (!view) return -1;
    view->FocusInitial();

    CFrameTimer timer;
    timer.Start(static_cast<uint32_t>(std::clamp(GetSystemConfig().settings.BaseFPS, 5, 60)));
    const int32_t width = dialog.GetWidth();
    const int32_t height = dialog.GetHeight() + DialogMetrics::kCaptionHeight;
    // Centred over the frame in whatever size it has now.
    auto left = [&] { return (back.GetWidth() - width) / 2; };
    auto top = [&] { return std::max(0, (back.GetHeight() - height) / 2); };
    // The last frame stays under the dialog and comes back after it.
    CCoveredFrame under(back, {left(), top(), left() + width + DialogMetrics::kShadowOffset,
                               top() + std::max(height + DialogMetrics::kShadowOffset,
                                                DialogMetrics::kCaptionHeight + DropListReach(dialog))});
    // Drawn at once, then again only after a round of input or when the
    // picture changed size: an untouched dialog costs a frame wait alone.
    bool changed = true;
    uint32_t lastTime = GetTimeMs();
    int32_t drawnWidth = 0, drawnHeight = 0;
    while (!dialog.IsEnded()) {
        textInput.Set(view->IsEditing());
        const uint32_t now = GetTimeMs();
        if (view->Advance(now - lastTime)) changed = true;
        lastTime = now;
        if (changed || back.GetWidth() != drawnWidth || back.GetHeight() != drawnHeight) {
            under.PaintOver(back, *display, [&] { view->Paint(back, left(), top()); });
            drawnWidth = back.GetWidth();
            drawnHeight = back.GetHeight();
            changed = false;
        }
        timer.WaitNextFrame();

        CPlatformMessage message;
        while (PeekPlatformMessage(message)) {
            if (message.message == WM_QUIT) {
                // The quit belongs to the loop outside.
                PostPlatformQuitMessage(static_cast<int>(message.wParam));
                listener.closeAsked = true;
                break;
            }
            DispatchPlatformMessage(message);
            listener.closeCommand = false;
        }
        const int32_t bodyLeft = left();
        const int32_t bodyTop = top() + DialogMetrics::kCaptionHeight;
        // Shift and Ctrl as each key message found them: a batch may hold
        // Ctrl going down, Tab and Ctrl going up again, which the keyboard's
        // state after the batch no longer shows.
        bool shift = PlatformIsVirtualKeyDown(kVkShift) || modifiers.shift;
        bool ctrl = PlatformIsVirtualKeyDown(kVkControl) || modifiers.ctrl;
        for (const CDialogListener::CInput& in : listener.inputs) {
            if (dialog.IsEnded()) break;
            const int32_t x = PointX(in.lParam) - bodyLeft, y = PointY(in.lParam) - bodyTop;
            switch (in.message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                if (in.wParam == static_cast<WPARAM>(kVkShift)) shift = modifiers.shift = true;
                if (in.wParam == static_cast<WPARAM>(kVkControl)) ctrl = modifiers.ctrl = true;
                view->OnKey(static_cast<int32_t>(in.wParam), shift, ctrl,
                            in.message == WM_SYSKEYDOWN || PlatformIsVirtualKeyDown(kVkMenu));
                break;
            case WM_KEYUP:
            case WM_SYSKEYUP:
                if (in.wParam == static_cast<WPARAM>(kVkShift)) shift = modifiers.shift = false;
                if (in.wParam == static_cast<WPARAM>(kVkControl)) ctrl = modifiers.ctrl = false;
                view->OnKeyUp(static_cast<int32_t>(in.wParam));
                break;
            case WM_CHAR: view->OnText(std::string(1, static_cast<char>(in.wParam))); break;
            case WM_IME_COMPOSITION: {
                std::string text;
                if ((in.lParam & GCS_RESULTSTR) && ReadImeResultString(in.wParam, text)) view->OnText(text);
                break;
            }
            case WM_MOUSEMOVE: view->OnMouseMove(x, y); break;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK: view->OnMouseDown(x, y); break;
            case WM_LBUTTONUP: view->OnMouseUp(x, y); break;
            case WM_MOUSEWHEEL: view->OnWheel(static_cast<int16_t>(HighWord(in.wParam)) / 120); break;
            default: break;
            }
        }
        if (!listener.inputs.empty()) changed = true;
        listener.inputs.clear();
        if (listener.closeAsked) dialog.EndDialog(IDCANCEL);
    }
    under.PaintOver(back, *display, [] {});
    if (listener.closeAsked) {
        if (CMainWindowLink* link = GetMainWindowLink()) link->PostMessage(WM_CLOSE, kCloseWithoutAsking, 0);
    }
    return dialog.GetResult();
}

void InstallDrawnDialogs() { (void)SetDialogRunner(&RunDrawnDialog); }
