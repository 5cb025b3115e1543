// The stage's frame: the root's begin-frame pass, dirty tiles, drawing,
// presentation of the repainted rectangles, the mouse cache and hit tests.
#include "stage/CStage.h"

#include "engine/CEngineDisplay.h"
#include "core/CMouseHook.h"
#include "core/MainWindowLink.h"
#include "decor/CDecor.h"
#include "decor/kinds/CDecorColor.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CDisplay.h"
#include "graphics/draw/SoftwareCursor.h"
#include "graphics/image/CImage.h"
#include "widget/CDecorButton.h"

#include <algorithm>

namespace {
bool Overlap(const CIntRect& a, const CIntRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The off-screen picture's size, (0, 0) without one.
void GetOffScreenSize(int32_t& width, int32_t& height) {
    width = height = 0;
    CDisplay* display = CDisplay::GetInstance();
    const CImage* back = display ? display->GetBackImage() : nullptr;
    if (!back) return;
    width = back->GetWidth();
    height = back->GetHeight();
}
} // namespace

void CStage::StartRoot() {
    GetOffScreenSize(m_width, m_height);
    CDecor& root = *m_root;
    root.SetVersion(kStageHostVersion);
    root.SetHost(this);
    root.SetRootHost(this);
    root.SetStage(this);
    // The root is the stage's Color decor (made in CStage.cpp); it covers
    // the whole off-screen picture.
    static_cast<CDecorColor&>(root).SetSize(m_width, m_height);
    root.Activate();
    root.Show();
    m_grid.Init(m_width, m_height, kStageTileWidth, kStageTileHeight);
    m_hitGrid.Init(m_width, m_height, kStageTileWidth, kStageTileHeight);
    m_previousBounds = m_currentBounds = CIntRect();
    m_dirtyRects.clear();
    // The first frame paints and presents the whole picture.
    m_redrawAll = true;
}

void CStage::Refresh() {
    m_root->OnChanged();
    m_redrawAll = true;
}

void CStage::PreUpdate() {
    m_root->BeginFrame();
    RefreshMouse();
    RetestRestingLitButtons(*this);
}

void CStage::PrepareDraw(const CDrawState& state) { m_root->PrepareDraw(state); }

void CStage::Draw(CImage& target, const CDrawState& state, const CIntRect& clip) {
    (void)state;
    m_previousBounds = m_currentBounds;
    m_grid.Reset();
    if (m_redrawAll) {
        m_grid.MarkAll();
        m_redrawAll = false;
    }
    // The drawn cursor lies over every decor, so its marks come before any
    // decor can cover their tiles: where it was, and where it goes.
    CIntPoint logical;
    const bool cursor = GetLogicalPointer(logical);
    const CIntRect cursorRect = cursor ? SoftwareCursorRect(logical) : CIntRect();
    if (cursor != m_cursorDrawn || cursorRect != m_cursorRect) {
        if (m_cursorDrawn) m_grid.MarkRect(m_cursorRect);
        if (cursor) m_grid.MarkRect(cursorRect);
    }
    const CDrawState identity;
    m_root->MarkDirtyTiles(m_grid, identity, &clip, true);
    m_grid.BuildDirtyRects();
    m_dirtyRects.clear();
    m_currentBounds = CIntRect();
    if (!m_grid.IsClean()) {
        m_grid.GetDirtyRects(m_dirtyRects);
        m_renderList.Clear();
        for (const CIntRect& rect : m_dirtyRects) {
            m_renderList.AddOpenRect(rect);
            m_currentBounds = UnionRect(m_currentBounds, rect);
        }
        m_root->CollectDraws(identity, m_renderList, nullptr);
        m_renderList.DrawAll(target, kComposeNormal);
    }
    // Where the desktop would not move its cursor the program draws one at
    // the logical pointer, again whenever the scene repainted beneath it.
    if (cursor && std::any_of(m_dirtyRects.begin(), m_dirtyRects.end(),
                              [&](const CIntRect& rect) { return Overlap(rect, cursorRect); })) {
        DrawSoftwareCursor(target, logical);
    }
    m_cursorDrawn = cursor;
    m_cursorRect = cursorRect;
    m_root->CommitDirty();
}

void CStage::EndFrame(CEngineDisplay& display) {
    // A clean grid presents nothing; the display waits for the vertical
    // blank itself when "IsSyncReflesh" asks for it.
    if (!m_dirtyRects.empty()) display.PresentRects(m_dirtyRects);
}

void CStage::RefreshMouse() {
    // Where the desktop would not move its cursor, the logical pointer the
    // program put there stands for it until the next real mouse move.
    CIntPoint logical;
    if (GetLogicalPointer(logical)) {
        m_mouse = logical;
        m_mouseScreen = WindowToScreenPoint(logical);
    } else {
        const CMainWindowLink* link = GetMainWindowLink();
        m_mouseScreen = link ? link->GetCursorPos() : CIntPoint{};
        m_mouse = ScreenToWindowPoint(m_mouseScreen);
    }
    ForgetNameAtMouseUnlessSame();
}

void CStage::RefreshMouseAt(int32_t x, int32_t y) {
    m_mouse = {x, y};
    m_mouseScreen = WindowToScreenPoint(m_mouse);
    ForgetNameAtMouseUnlessSame();
}

void CStage::ForgetNameAtMouseUnlessSame() {
    // A mouse move found the name at this point, and the frame's start asks
    // again at the same point: while the tree has rested all along, the
    // walk would give the same decor, and only whether the cursor is over
    // the window may have changed.
    if (m_nameCached && m_nameAtRest && m_mouse.x == m_namePoint.x && m_mouse.y == m_namePoint.y && m_root->IsRestingTree() &&
        m_root->GetRestStarts() == m_nameRestStarts) {
        const CMainWindowLink* link = GetMainWindowLink();
        m_nameAtMouseOverWindow = link && link->IsUnderCursor() ? m_nameAtMouse : std::string();
        return;
    }
    m_nameCached = false;
    m_nameAtMouse.clear();
    m_nameAtMouseOverWindow.clear();
}

std::string CStage::GetDecorNameAtMouse(bool overWindowOnly) {
    if (!m_nameCached) {
        m_nameCached = true;
        HitTestAt(0, m_nameAtMouse, m_mouse.x, m_mouse.y);
        const CMainWindowLink* link = GetMainWindowLink();
        m_nameAtMouseOverWindow = link && link->IsUnderCursor() ? m_nameAtMouse : std::string();
        m_nameAtRest = m_root->IsRestingTree();
        m_nameRestStarts = m_root->GetRestStarts();
        m_namePoint = m_mouse;
    }
    return overWindowOnly ? m_nameAtMouseOverWindow : m_nameAtMouse;
}

std::string CStage::GetDecorNameAtMouse(CScriptHost& host, bool windowCheck) {
    (void)host; // threads and controls ask through their stage
    return GetDecorNameAtMouse(windowCheck);
}

std::string CStage::GetDecorNameAt(CScriptHost& host, int32_t x, int32_t y) {
    (void)host;
    std::string name;
    return HitTestAt(0, name, x, y) ? name : std::string();
}

bool CStage::HitTestAt(int32_t mode, std::string& name, double x, double y) {
    // Truncated toward zero, as the cursor's pixel; NaN lies nowhere.
    if (!(x > -1.0 && y > -1.0 && x < m_width && y < m_height)) return false;
    const auto ix = static_cast<int32_t>(x);
    const auto iy = static_cast<int32_t>(y);
    if (ix < 0 || iy < 0 || ix >= m_width || iy >= m_height) return false;
    const CDrawState identity;
    if (mode != 0) return m_root->HitTestNamed(ix, iy, identity, true, name);
    return m_hitGrid.HitTestNamed(*m_root, ix, iy, identity, name);
}

std::unique_ptr<CImage> CStage::CaptureScreen() {
    auto picture = std::make_unique<CImage>();
    int32_t width = 0, height = 0;
    GetOffScreenSize(width, height);
    if (width <= 0 || height <= 0 || picture->CreateFilled(width, height, 0) != 0) return picture;
    const CDrawState identity;
    const CIntRect clip{0, 0, width, height};
    m_root->DrawTree(*picture, identity, &clip, kComposeNormal);
    return picture;
}
