/*
 * Pages through a list of pictures over the captured screen behind it and lets a picture larger
 * than 1280 by 720 be panned. Start shows the first picture; HandleInput then turns clicks, the
 * wheel and keys into Next, Previous, Leave, Drag or Scroll, which act only in the viewing mode or
 * while the button is held. ShowPicture measures each new picture and sets the size flags and
 * limits that the panning relies on. Leaving takes two steps: entering kLeave sets a flag, and
 * UpdateFrame then pops the stage.
 */
#include "game/scenes/gallery/ScreenBehind.h"
#include "game/scenes/gallery/CCGViewScene.h"

#include "core/EngineMessages.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/KeyState.h"
#include "core/MainWindowLink.h"
#include "core/SjisString.h"
#include "decor/CDecor.h"
#include "decor/kinds/CDecorColor.h"
#include "decor/kinds/CDecorImage.h"
#include "engine/CStageManager.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/SystemScreens.h"
#include "graphics/image/CImage.h"
#include "platform/WindowMessages.h"

#include <algorithm>
#include <new>

namespace {

constexpr const char* kCGViewScript = "ZELSysMain\\Script\\CGView.txt";
constexpr int32_t kScreenWidth = 1280, kScreenHeight = 720;
constexpr int32_t kWheelNotch = 120;
constexpr int32_t kVkControl = 0x11;

// Each coordinate is a signed 16-bit half of lParam. With the mouse captured the pointer can be
// left of or above the window, so 0xFFF6 must read as -10 and not as 65526.
int32_t ViewPointX(LPARAM point) { return static_cast<int16_t>(point & 0xFFFF); }
int32_t ViewPointY(LPARAM point) { return static_cast<int16_t>((point >> 16) & 0xFFFF); }

} // namespace

CCGViewScene::CCGViewScene(bool wrapAround)
    : CGameScene(CPath(kCGViewScript), CCommand("Main")), m_wrapAround(wrapAround) {}

// The held button, the mouse capture and the pending leave are not copied: they start as false, so
// the copy does not end a capture that the other viewer began.
CCGViewScene::CCGViewScene(const CCGViewScene& other)
    : CGameScene(CPath(kCGViewScript), CCommand("Main")),
      m_pictures(other.m_pictures),
      m_wrapAround(other.m_wrapAround),
      m_capture(CopyPicture(other.m_capture.get())),
      m_index(other.m_index),
      m_dragged(other.m_dragged),
      m_wider(other.m_wider),
      m_taller(other.m_taller),
      m_shownX(other.m_shownX),
      m_shownY(other.m_shownY),
      m_lastX(other.m_lastX),
      m_lastY(other.m_lastY),
      m_limitX(other.m_limitX),
      m_limitY(other.m_limitY) {}

CCGViewScene::~CCGViewScene() { ReleaseCapture(); }

CStageBase* CCGViewScene::Clone() const { return new (std::nothrow) CCGViewScene(*this); }

// A picture 1600 wide has the limit 1280 - 1600 = -320, so its x stays within [-320, 0]. One 1000
// wide has the limit 280, which min turns into 0, so its x is held at 0; this also keeps the lower
// bound from exceeding the upper one, as std::clamp requires.
double CCGViewScene::ClampAxis(double value, int32_t limit) {
    return std::clamp(value, static_cast<double>(std::min(limit, 0)), 0.0);
}

void CCGViewScene::Start() {
    AttachScreenBehind(*this, "Front", std::move(m_capture), 2000);
    m_index = 0;
    m_dragged = m_buttonHeld = false;
    ReleaseCapture();
    // front() below needs at least one picture, so an empty list stops here with a fatal error.
    if (m_pictures.empty()) {
        SetErrorCause("the picture viewer has no pictures to show");
        ThrowFatalError(kCGViewSceneFile, 144, 0, "Internal Error", "内部で不正な処理を行いました");
    }
    ShowPicture(m_pictures.front(), true);
    SetStartMode(kStarting);
    ForceChangeModeByName(kViewing, "Enter");
}

void CCGViewScene::ShowPicture(const CPath& file, bool instant) {
    GetRoot().DestroyByPath("NewImage");
    // A page turn ends a running drag, since the last pointer position belongs to the old picture.
    // With the flag cleared, the later button release is ignored and does not page again.
    if (m_buttonHeld) {
        m_buttonHeld = false;
        ReleaseCapture();
    }
    auto* image = new CDecorImage(0, 0, 1000, file, 1, false);
    AttachToRoot("NewImage", image);
    int32_t width = 0, height = 0;
    image->GetSize(width, height);
    m_wider = width > kScreenWidth;
    m_taller = height > kScreenHeight;
    m_limitX = kScreenWidth - width;
    m_limitY = kScreenHeight - height;
    TraceScene(FormatString("CGView picture %d %s %dx%d", m_index, file.GetRelativeString().c_str(), width, height));
    ForceChangeModeByName(kViewing, instant ? "ChangeInstant" : "Change");
    // Drag compares the picture's position with this one to tell whether it has been moved yet.
    m_shownX = image->GetX();
    m_shownY = image->GetY();
}

void CCGViewScene::Next() {
    if (GetCurrentMode() != kViewing) return;
    const auto count = static_cast<int32_t>(m_pictures.size());
    // With three pictures, index 2 is the last: it either wraps to 0 or leaves the viewer.
    if (m_index >= 0 && m_index < count - 1) {
        ++m_index;
        ShowPicture(m_pictures[static_cast<size_t>(m_index)], false);
    } else if (m_wrapAround && count > 0) {
        m_index = 0;
        ShowPicture(m_pictures.front(), false);
    } else {
        Leave();
    }
}

void CCGViewScene::Previous() {
    if (GetCurrentMode() != kViewing) return;
    const auto count = static_cast<int32_t>(m_pictures.size());
    if (m_index > 0 && m_index - 1 < count) {
        --m_index;
        ShowPicture(m_pictures[static_cast<size_t>(m_index)], false);
    } else if (m_wrapAround && count > 0) {
        m_index = count - 1;
        ShowPicture(m_pictures.back(), false);
    } else {
        Leave();
    }
}

void CCGViewScene::Advance() {
    if (IsKeyDownWhileActive(kVkShift)) Previous();
    else Next();
}

void CCGViewScene::Leave() {
    if (GetCurrentMode() != kViewing) return;
    if (m_buttonHeld) {
        m_buttonHeld = false;
        ReleaseCapture();
    }
    ChangeModeByName(kLeave, "Exit");
}

// m_captured pairs each BeginCapture with one EndCapture, so repeated calls of either method do
// nothing.
void CCGViewScene::Capture() {
    if (m_captured) return;
    m_captured = true;
    if (CMainWindowInput* window = GetMainWindowInput()) window->BeginCapture();
}

void CCGViewScene::ReleaseCapture() {
    if (!m_captured) return;
    m_captured = false;
    if (CMainWindowInput* window = GetMainWindowInput()) window->EndCapture();
}

void CCGViewScene::Drag(int32_t x, int32_t y) {
    CDecor* image = GetRoot().FindByPath("Image");
    if (!image) return;
    double px = image->GetX(), py = image->GetY();
    // With a threshold of 4, a pointer going from 100 to 104 moves nothing and 105 moves the
    // picture by 5. After that every move is followed directly, until the picture is back at its
    // first position.
    if (px == m_shownX && py == m_shownY) {
        // Not moved yet: an axis follows only once the pointer is past the
        // threshold along it.
        bool moved = false;
        if (m_wider && std::abs(x - m_lastX) > kDragThreshold) {
            px += x - m_lastX;
            moved = true;
        }
        if (m_taller && std::abs(y - m_lastY) > kDragThreshold) {
            py += y - m_lastY;
            moved = true;
        }
        if (moved) {
            m_lastX = x;
            m_lastY = y;
        }
    } else {
        if (m_wider) px += x - m_lastX;
        if (m_taller) py += y - m_lastY;
        // The pointer is remembered even when the clamp below stops the picture, so turning back
        // at an edge moves it at once.
        m_lastX = x;
        m_lastY = y;
    }
    image->SetPosition(ClampAxis(px, m_limitX), ClampAxis(py, m_limitY));
}

void CCGViewScene::Scroll(int32_t dx, int32_t dy) {
    // Arrow keys are ignored during a drag, so that the two do not move the picture together.
    if (GetCurrentMode() != kViewing || !(m_wider || m_taller) || m_captured) return;
    CDecor* image = GetRoot().FindByPath("Image");
    if (!image) return;
    const double px = m_wider ? image->GetX() + dx : image->GetX();
    const double py = m_taller ? image->GetY() + dy : image->GetY();
    image->SetPosition(ClampAxis(px, m_limitX), ClampAxis(py, m_limitY));
}

void CCGViewScene::Suspend() {
    ReleaseCapture();
    CGameScene::Suspend();
}

void CCGViewScene::ResetState() {
    ReleaseCapture();
    CGameScene::ResetState();
}

void CCGViewScene::EnterMode(int32_t mode) {
    // The stage is not popped here but in UpdateFrame, after the base has finished its update.
    if (mode == kLeave) m_leaving = true;
}

void CCGViewScene::UpdateFrame(uint32_t elapsedMs) {
    // Multiplying by 32 turns 16 ms into 512; a value that would overflow is held at the maximum
    // instead.
    if (IsSpeedUpHeld()) elapsedMs = elapsedMs > UINT32_MAX / 32 ? UINT32_MAX : elapsedMs * 32;
    CGameScene::UpdateFrame(elapsedMs);
    if (GetCurrentMode() == kLeave && m_leaving) {
        m_leaving = false;
        if (CStageManager* manager = GetManager()) (void)manager->PopStage("");
    }
}

int32_t CCGViewScene::HandleInput(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const int32_t taken = CGameScene::HandleInput(message, wParam, lParam)) return taken;
    switch (message) {
    case WM_LBUTTONDOWN:
        if (GetCurrentMode() != kViewing) return 0;
        m_dragged = false;
        m_buttonHeld = true;
        if (m_wider || m_taller) {
            Capture();
            m_lastX = ViewPointX(lParam);
            m_lastY = ViewPointY(lParam);
        }
        return 1;
    case WM_MOUSEMOVE:
        if (!m_buttonHeld || !(m_wider || m_taller)) return 0;
        // On a large picture any pointer move during the press counts as a drag, even below the
        // threshold, so the release does not page.
        m_dragged = true;
        Drag(ViewPointX(lParam), ViewPointY(lParam));
        return 1;
    case WM_LBUTTONUP:
        // A release whose press was already ended by a page turn, by leaving or by lost focus is
        // not taken.
        if (!m_buttonHeld) return 0;
        m_buttonHeld = false;
        if (m_dragged) {
            if (CDecor* image = GetRoot().FindByPath("Image")) {
                TraceScene(FormatString("CGView dragged to %d,%d", static_cast<int>(image->GetX()),
                                        static_cast<int>(image->GetY())));
            }
        } else {
            Advance();
        }
        ReleaseCapture();
        return 1;
    case WM_ACTIVATE:
        // A low word of 0 means that the window is being deactivated. The message is still passed
        // on.
        if ((wParam & 0xFFFF) == 0 && m_buttonHeld) {
            m_buttonHeld = false;
            ReleaseCapture();
        }
        return 0;
    case WM_RBUTTONDOWN: Leave(); return 1;
    case WM_MOUSEWHEEL: {
        // The signed high word holds the turn in units of 120. A turn of 360 still pages only
        // once, and less than one notch is taken without effect.
        const int32_t notches = static_cast<int16_t>((wParam >> 16) & 0xFFFF) / kWheelNotch;
        if (notches > 0) Previous();
        else if (notches < 0) Next();
        return 1;
    }
    case WM_KEY_PRESSED:
    case WM_KEY_REPEATED: {
        const auto key = static_cast<int32_t>(wParam);
        switch (key) {
        case kVkLeft: Scroll(-kScrollStep, 0); return 1;
        case kVkUp: Scroll(0, -kScrollStep); return 1;
        case kVkRight: Scroll(kScrollStep, 0); return 1;
        case kVkDown: Scroll(0, kScrollStep); return 1;
        default: break;
        }
        // Held arrow keys keep scrolling, but a held key must not run through the pictures, so
        // paging and leaving need a fresh press.
        if (message == WM_KEY_REPEATED) return 0;
        // Esc is the keys' way back, as the right button is the mouse's:
        // a player leaving the viewer must not be shown the next picture.
        if (key == kVkEscape) Leave();
        else if (key == kVkPageUp) Previous();
        else if (key == kVkPageDown) Next();
        else if (key != kVkShift && key != kVkControl) Advance();
        return 1;
    }
    default: return 0;
    }
}
