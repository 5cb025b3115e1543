#pragma once
#include "core/Rect.h"
#include "decor/CDecorNode.h"
#include "decor/CRenderList.h"
#include "decor/CTileGrid.h"
#include "graphics/image/CDisplay.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformVideo.h"
#include "script/runtime/CScriptHostBase.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A script host with a root decor, an injected clock and an off-screen
// picture, running the frame exactly as the stage does: BeginFrame, Update
// per time slice, PrepareDraw, grid reset, MarkDirtyTiles, BuildDirtyRects,
// CollectDraws, painting back to front, CommitDirty, then presenting the
// dirty rectangles through the display (a headless window here, whose
// pixels tests can read). Scenes are tested headless through it.
class CSceneTestHost : public CScriptHostBase {
public:
    CSceneTestHost(int32_t width = 1280, int32_t height = 720, uint32_t background = 0xFF000000u);
    ~CSceneTestHost() override;

    CDecorNode& Root() { return *m_root; }
    CImage& Picture() { return *m_display.GetBackImage(); }
    // The window the frames are presented to.
    const CHeadlessVideo& Window() const { return m_video; }
    CTileGrid& Grid() { return m_grid; }

    // One frame of `elapsed` ms; scripts run, and the tree advances slice
    // by slice as the script host consumes time.
    void RunFrame(uint32_t elapsed);
    // The tree alone, in the given slices (no script).
    void RunFrameSlices(const std::vector<uint32_t>& slices);
    // Milliseconds since the host was made (the injected clock).
    uint64_t GetTime() const { return m_time; }

    // The rectangles presented at the last frame, and whether it painted.
    const std::vector<CIntRect>& GetPresented() const { return m_presented; }
    int32_t GetFramesPainted() const { return m_framesPainted; }
    // Paints the whole tree onto a fresh background, as a first frame would.
    void RenderFull(CImage& out);
    // FNV-1a over the off-screen pixels.
    uint32_t Checksum() const;

    // A host that dictates a decor's elapsed time (-1: the tempo decides).
    std::function<int64_t(CDecor*, uint32_t)> elapsedOverride;
    // Notices received, as "activated a", "destroyed a", "renamed a <- b".
    std::vector<std::string> notices;

    // CScriptHost
    CDecor* GetRootDecor() override { return m_root; }
    void OnDecorActivated(CDecor* decor) override;
    void OnDecorDestroyed(CDecor* decor) override;
    void OnDecorNameChanged(CDecor* decor, const std::string& formerPath) override;
    int64_t GetElapsedOverride(CDecor* decor, uint32_t milliseconds) override;

protected:
    void AdvanceTime(int32_t milliseconds) override;
    void SendToDecorPath(const std::string& path, const CCodeNode& node) override;
    void ApplyToRootDecor(const CCodeNode& node) override;

private:
    void Draw();

    CHeadlessVideo m_video;
    CDisplay m_display{&m_video};
    CDecorNode* m_root;
    CTileGrid m_grid;
    CRenderList m_renderList; // kept, so its nodes and items are reused
    uint32_t m_background;
    uint64_t m_time = 0;
    uint32_t m_advanced = 0; // tree time given in the current frame
    std::vector<CIntRect> m_presented;
    int32_t m_framesPainted = 0;
};
