/*
 * Ties the engine's frame to the main window. The display and the presenter draw into a part, a
 * view that shifts copies into the rectangle the window assigns to the frame, while black clearing
 * and the menu bar go straight to the underlying video. Each present first brings the part up to
 * date through Configure, then shows the frame or some rectangles of it, draws the menu bar on top
 * and finishes the frame. The back picture exists only after SetCooperativeNormal, and presents
 * before that do nothing.
 */
#include "app/CWindowDisplay.h"

#include "app/CMenuBar.h"
#include "core/EngineMessages.h"
#include "core/ErrorBox.h"
#include "platform/PlatformWindow.h"

#include <vector>

// Clipping works in the part's own coordinates, so the origin is added only afterwards. With a
// part at y 20, a copy to y 0 lands on row 20 of the drawing area.
void CVideoPart::CopyToWindow(const CPixelView& source, int sourceX, int sourceY, int x, int y, int width, int height) {
    // Keep the copy inside the part; the drawing area clips the rest.
    if (!ClipVideoCopy(source.width, source.height, m_part.width, m_part.height, sourceX, sourceY, x, y, width, height)) {
        return;
    }
    m_video.CopyToWindow(source, sourceX, sourceY, x + m_part.x, y + m_part.y, width, height);
}

// The objects are built from the bottom up, since each keeps a reference or pointer to an earlier
// one: the part wraps the video, the presenter draws into the part, and the display gets both.
CWindowDisplay::CWindowDisplay(CMainWindow* window, int32_t width, int32_t height)
    : m_window(window), m_width(width), m_height(height) {
    CPlatformWindow* handle = window ? window->GetHandle() : nullptr;
    if (handle) {
        m_video = CreateWindowVideo(*handle);
    } else {
        m_video = CreateHeadlessVideo();
        m_video->OpenWindow(width, height, "");
    }
    m_part = std::make_unique<CVideoPart>(*m_video);
    m_part->SetPart({0, 0, width, height});
    m_presenter = std::make_unique<CFramePresenter>(*m_part, m_scaler);
    // The display gets the part rather than the whole video, so the client size it sees is the
    // frame's rectangle without the menu bar.
    m_display = std::make_unique<CDisplay>(m_part.get());
    m_display->SetOffscreenSize(width, height);
    m_display->Attach(m_presenter.get());
    // The display enters and leaves full screen; the window follows it.
    m_display->SetScreenModeHandler([this](bool fullScreen, int fullWidth, int fullHeight) {
        // The handlers capture this, which is valid because the display holding them is a member.
        // Without a window there is nothing to follow.
        if (!m_window) return;
        if (!fullScreen) {
            m_window->SetFullScreen(WindowScreenMode::kWindow, 0, 0);
            return;
        }
        const CVideoBounds& monitor = m_display->GetMonitorRect();
        m_window->SetMonitorRect({monitor.x, monitor.y, monitor.width, monitor.height});
        // m_requestedMode is stored by SetScreenMode before it calls the display, so the handler
        // can tell the two kinds of full screen apart.
        if (m_requestedMode == CDisplay::kModeFullScreenDesktop) {
            m_window->SetFullScreen(WindowScreenMode::kVirtual, fullWidth, fullHeight);
        } else {
            m_window->SetFullScreen(WindowScreenMode::kExclusive, fullWidth, fullHeight);
        }
    });
    m_display->SetFullScreenFailedHandler([this] {
        // Posted rather than sent, so the window deals with the failure later and not in the
        // middle of the display's mode switch.
        if (m_window && m_window->GetHandle()) PostPlatformMessage(m_window->GetHandle(), WM_BACK_TO_WINDOW, kScreenModeFailed, 0);
    });
}

CWindowDisplay::~CWindowDisplay() {
    // Give the desktop its mode back; a refusal cannot be reported from here.
    if (m_video->IsFullScreen()) (void)m_video->LeaveFullScreen();
    // The presenter and the display refer to the video: they go first.
    m_display.reset();
    m_presenter.reset();
    m_part.reset();
    m_video.reset();
}

CImage& CWindowDisplay::GetBackImage() {
    if (CImage* back = m_display->GetBackImage()) return *back;
    // Before SetCooperativeNormal there is no frame; an empty picture stands in.
    static CImage none;
    return none;
}

void CWindowDisplay::SetCooperativeNormal() {
    // An existing back picture means the call was made before; repeating it then has no effect.
    if (!m_display->GetBackImage()) m_display->SetCooperativeNormal();
}

bool CWindowDisplay::HasDisplayMode(int32_t width, int32_t height, int32_t bpp) {
    return m_display->HasDisplayMode(width, height, bpp);
}

// Engine modes are 1 for a window, 2 for full screen with the given size and depth, and 3 for full
// screen in the desktop's mode. Other numbers switch nothing, but are still stored and followed by
// Configure.
void CWindowDisplay::SetScreenMode(int32_t mode, int32_t width, int32_t height, int32_t bits) {
    m_requestedMode = mode;
    // The display moves a desktop window before the main window hears of
    // the switch: the window's place is taken now, while it is still true.
    if (m_window && m_window->GetScreenMode() == WindowScreenMode::kWindow && mode != 1) m_window->SavePosition();
    switch (mode) {
    case 1: (void)m_display->SetScreenMode(CDisplay::kModeWindow, 0, 0, 0); break;
    case 2: (void)m_display->SetScreenMode(CDisplay::kModeFullScreen, width, height, bits); break;
    case 3: (void)m_display->SetScreenMode(CDisplay::kModeFullScreenDesktop, 0, 0, 0); break;
    default: break;
    }
    Configure();
}

// Cheap enough to call on each present: it returns early unless the part or the drawing area
// changed. The initial values of -1 make the first call go through.
void CWindowDisplay::Configure() {
    int areaWidth = 0, areaHeight = 0;
    m_video->GetClientSize(areaWidth, areaHeight);
    CWindowRect part{0, 0, m_width, m_height};
    if (m_window) {
        part = m_window->GetDestination();
        // The drawing area of a window without a display follows the window.
        if (m_window->GetScreenMode() == WindowScreenMode::kWindow && m_window->GetHandle() &&
            !m_window->GetHandle()->GetSdlWindow()) {
            int w = 0, h = 0;
            m_window->GetHandle()->GetClientSize(w, h);
            if (w != areaWidth || h != areaHeight) m_video->SetClientSize(w, h);
        } else if (m_window->GetScreenMode() != WindowScreenMode::kWindow && !m_window->GetHandle()->GetSdlWindow()) {
            if (m_window->GetFullWidth() != areaWidth || m_window->GetFullHeight() != areaHeight) {
                m_video->SetClientSize(m_window->GetFullWidth(), m_window->GetFullHeight());
            }
        }
        // Read again, because SetClientSize above may just have changed it.
        m_video->GetClientSize(areaWidth, areaHeight);
    }
    // The area is compared as well as the part: a window can grow around an unchanged part, and
    // the new margin must still be blackened.
    if (part.x == m_configured.x && part.y == m_configured.y && part.width == m_configured.width &&
        part.height == m_configured.height && areaWidth == m_areaWidth && areaHeight == m_areaHeight) {
        return;
    }
    m_configured = part;
    m_areaWidth = areaWidth;
    m_areaHeight = areaHeight;
    m_part->SetPart(part);
    m_presenter->Configure(ScreenLayout::kWindow, m_width, m_height, part.width, part.height);
    // Whatever the frame no longer covers turns black.
    ClearArea(areaWidth, areaHeight);
}

void CWindowDisplay::ClearArea(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    CImage black;
    // One opaque black row is enough: it is copied once per line, so a 640x480 area takes 480
    // copies of a single 640-pixel row.
    if (black.CreateFilled(width, 1, 0xFF000000) != 0) return;
    const CPixelView row{black.GetPixels(), width, 1, black.GetPitch()};
    // Goes to m_video, not m_part, because the margins lie outside the part and would be clipped
    // away.
    for (int y = 0; y < height; ++y) m_video->CopyToWindow(row, 0, 0, 0, y, width, 1);
}

void CWindowDisplay::FillBlack() {
    int width = 0, height = 0;
    m_video->GetClientSize(width, height);
    ClearArea(width, height);
    // Shown even while a fatal box is up: black is not a frame.
    m_video->ShowFrame();
}

void CWindowDisplay::Present(const CIntRect* rect) { ShowParts(rect, rect ? 1 : 0); }

void CWindowDisplay::PresentRects(const std::vector<CIntRect>& rects) {
    // An empty list must stop here, as a count of 0 tells ShowParts to show the whole frame.
    if (!rects.empty()) ShowParts(rects.data(), rects.size());
}

// No rectangles: the whole frame.
void CWindowDisplay::ShowParts(const CIntRect* rects, size_t count) {
    if (IsAborting || !m_display->GetBackImage()) return;
    // Kept from before Configure, which may replace m_configured; the comparison below shows
    // whether the part moved or changed size.
    const CWindowRect before = m_configured;
    Configure();
    const bool moved = before.x != m_configured.x || before.y != m_configured.y ||
                       before.width != m_configured.width || before.height != m_configured.height;
    // Counts presents, not rectangles: a list of five adds one.
    ++m_presents;
    if (count > 0 && !moved) {
        for (size_t i = 0; i < count; ++i) {
            const CFrameRect r{rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
            m_display->PresentRect(&r);
        }
    } else {
        // A new part needs the whole frame.
        m_display->PresentRect(nullptr);
    }
    // Comes after the frame's parts, so that an open menu panel lies over the picture, and before
    // FinishFrame.
    DrawMenuBar();
    m_display->FinishFrame();
}

void CWindowDisplay::DrawMenuBar() {
    if (!m_window || !m_window->IsMenuBarShown()) return;
    CMenuBar* bar = m_window->GetMenuBar();
    if (!bar || bar->GetHeight() <= 0 || m_areaWidth <= 0) return;
    int32_t px = 0, py = 0, pw = 0, ph = 0;
    bar->GetPanelRect(px, py, pw, ph);
    // The image must hold the bar and the panel below it: a bar 20 high with a panel at y 20 and
    // 150 high needs 170 rows.
    const int32_t height = std::max(bar->GetHeight(), py + ph);
    if (m_menuImage.GetWidth() != m_areaWidth || m_menuImage.GetHeight() != height) {
        if (m_menuImage.Create(m_areaWidth, height) != CImage::kCreateOk) return;
    }
    bar->Draw(m_menuImage);
    const CPixelView view{m_menuImage.GetPixels(), m_menuImage.GetWidth(), m_menuImage.GetHeight(),
                          m_menuImage.GetPitch()};
    // Only the bar's strip and, when open, the panel's rectangle are copied. The rest of the image
    // is left out, so the frame stays visible beside the panel.
    m_video->CopyToWindow(view, 0, 0, 0, 0, m_areaWidth, bar->GetHeight());
    if (bar->IsOpen()) m_video->CopyToWindow(view, px, py, px, py, pw, ph);
}
