/*
 * Runs a decor tree frame by frame against a headless window. Time goes into the tree, the tree
 * marks the tiles it changed, those areas are repainted in the display's back image, and their
 * rectangles are presented. RunFrame lets the script host hand out time through AdvanceTime,
 * RunFrameSlices feeds the tree directly, and both end in Draw. RenderFull paints the same tree
 * without the tile grid, as a reference for the picture built up by Draw.
 */
#include "support/CSceneTestHost.h"

#include "decor/CRenderList.h"
#include "decor/DecorHooks.h"
#include "support/PicturePixels.h"

CSceneTestHost::CSceneTestHost(int32_t width, int32_t height, uint32_t background)
    : m_root(new CDecorNode(0, 0, 0)), m_background(background) {
    InstallDecorHooks();
    m_video.OpenWindow(width, height, "scene");
    m_video.SetClientSize(width, height);
    m_display.SetOffscreenSize(width, height);
    m_display.SetCooperativeNormal();
    Picture().FillRect(background);
    // Started as the stage starts its root decor.
    m_root->SetRootHost(this);
    m_root->SetHost(this);
    m_root->Activate();
    m_root->Show();
    m_grid.Init(width, height, kStageTileWidth, kStageTileHeight);
    m_grid.MarkAll();
}

CSceneTestHost::~CSceneTestHost() {
    GetProgramTable().Clear();
    m_root->Release();
    delete m_root;
}

void CSceneTestHost::RunFrame(uint32_t elapsed) {
    m_root->BeginFrame();
    // Cleared before Update, because AdvanceTime adds to it while the scripts run. With 16 ms
    // elapsed and 10 consumed by scripts, the remaining 6 go to the tree below, so the clock still
    // gains 16.
    m_advanced = 0;
    Update(static_cast<int32_t>(elapsed));
    // Time the scripts did not consume (none running, or waiting) still
    // passes for the tree.
    if (m_advanced < elapsed) AdvanceTime(static_cast<int32_t>(elapsed - m_advanced));
    Draw();
}

void CSceneTestHost::RunFrameSlices(const std::vector<uint32_t>& slices) {
    m_root->BeginFrame();
    // Bypasses AdvanceTime, so m_advanced stays as it was. Slices {16, 4} give two tree updates,
    // one drawing and 20 ms on the clock.
    for (uint32_t slice : slices) {
        m_time += slice;
        m_root->Update(slice);
    }
    Draw();
}

void CSceneTestHost::AdvanceTime(int32_t milliseconds) {
    // A negative value would turn into a huge unsigned time in the casts below.
    if (milliseconds <= 0) return;
    m_advanced += static_cast<uint32_t>(milliseconds);
    m_time += static_cast<uint32_t>(milliseconds);
    m_root->Update(static_cast<uint32_t>(milliseconds));
}

void CSceneTestHost::Draw() {
    const CDrawState identity;
    m_root->PrepareDraw(identity);
    // The first frame was marked whole at start; later frames only what
    // changed. Reset happens after the presentation below.
    m_root->MarkDirtyTiles(m_grid, identity, nullptr, true);
    m_grid.BuildDirtyRects();
    // Emptied even when nothing is dirty, so that a frame without painting reports no rectangles.
    m_presented.clear();
    CImage& picture = Picture();
    if (!m_grid.IsClean()) {
        CRenderList& list = m_renderList;
        list.Clear();
        for (const CTileGrid::CCell& cell : m_grid.GetCells()) list.AddOpenRect(cell.dirty);
        // The background is the bottom layer of every repainted area.
        for (const CTileGrid::CCell& cell : m_grid.GetCells()) {
            const CIntRect& r = cell.dirty;
            if (!r.IsEmpty()) picture.FillRect(r.left, r.top, r.right, r.bottom, m_background);
        }
        m_root->CollectDraws(identity, list, nullptr);
        list.DrawAll(picture, kComposeNormal);
        // Must be read before the Reset below discards the grid's dirty state.
        m_grid.GetDirtyRects(m_presented);
        ++m_framesPainted;
    }
    m_root->CommitDirty();
    m_grid.Reset();
    if (m_presented.empty()) return;
    for (const CIntRect& r : m_presented) {
        const CFrameRect rect{r.left, r.top, r.right, r.bottom};
        m_display.PresentRect(&rect);
    }
    m_display.FinishFrame();
}

void CSceneTestHost::RenderFull(CImage& out) {
    const CImage& picture = Picture();
    // The caller's image is reused when its size fits, so the fill below has to wipe what it held.
    if (out.GetWidth() != picture.GetWidth() || out.GetHeight() != picture.GetHeight())
        (void)out.Create(picture.GetWidth(), picture.GetHeight());
    out.FillRect(m_background);
    const CDrawState identity;
    m_root->DrawTree(out, identity, nullptr, kComposeNormal);
}

uint32_t CSceneTestHost::Checksum() const { return PictureChecksum(*const_cast<CDisplay&>(m_display).GetBackImage()); }

void CSceneTestHost::OnDecorActivated(CDecor* decor) { notices.push_back("activated " + decor->GetFullName()); }

void CSceneTestHost::OnDecorDestroyed(CDecor* decor) { notices.push_back("destroyed " + decor->GetFullName()); }

void CSceneTestHost::OnDecorNameChanged(CDecor* decor, const std::string& formerPath) {
    notices.push_back("renamed " + decor->GetFullName() + " <- " + formerPath);
}

int64_t CSceneTestHost::GetElapsedOverride(CDecor* decor, uint32_t milliseconds) {
    // An empty function counts as no override and yields -1.
    return elapsedOverride ? elapsedOverride(decor, milliseconds) : -1;
}

void CSceneTestHost::SendToDecorPath(const std::string& path, const CCodeNode& node) {
    m_root->ApplyCommandByPath(path, node);
}

void CSceneTestHost::ApplyToRootDecor(const CCodeNode& node) { m_root->ApplyCommand(node); }
