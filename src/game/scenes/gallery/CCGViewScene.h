#pragma once
#include "game/scenes/CGameScene.h"

#include <cstdint>
#include <memory>
#include <vector>

class CImage;

// Source-file number of the picture viewer's own faults.
constexpr int kCGViewSceneFile = 40232;

// The gallery's picture viewer: "ZELSysMain/Script/CGView.txt" shows the
// pictures of one entry one after another at full size over the gallery's
// screen ("Front"); a click, the wheel or a key pages (Shift goes back), a
// picture larger than the screen pans by dragging or with the arrow keys
// and never beyond its edges, and paging past the last picture (or the
// right button) leaves with an empty result. While the left button is held
// on a large picture the main window's mouse capture is held; releasing the
// button anywhere, or the window losing the focus, ends the drag.
class CCGViewScene : public CGameScene {
public:
    static constexpr int32_t kStarting = 100, kViewing = 101, kLeave = 102;
    // A press must move the picture more than this far on an axis before
    // the picture follows.
    static constexpr int32_t kDragThreshold = 4;
    static constexpr int32_t kScrollStep = 8;

    explicit CCGViewScene(bool wrapAround);
    // Copies the pictures and the state; the copy's captured screen is a
    // picture of its own, so each owner frees only its own.
    CCGViewScene(const CCGViewScene& other);
    ~CCGViewScene() override;
    CStageBase* Clone() const override;

    // Set by the opener before the start.
    void SetPictures(std::vector<CPath> pictures) { m_pictures = std::move(pictures); }
    void SetCapture(std::unique_ptr<CImage> capture) { m_capture = std::move(capture); }

    void Start() override;
    void ResetState() override;
    void Suspend() override;
    void UpdateFrame(uint32_t elapsedMs) override;
    int32_t HandleInput(UINT message, WPARAM wParam, LPARAM lParam) override;

    int32_t GetCurrentIndex() const { return m_index; }
    bool IsPointerCaptured() const { return m_captured; }
    bool IsWider() const { return m_wider; }
    bool IsTaller() const { return m_taller; }
    const CImage* GetCapture() const { return m_capture.get(); }
    // The picture's position kept within [limit, 0] on each axis.
    static double ClampAxis(double value, int32_t limit);

protected:
    void EnterMode(int32_t mode) override;

private:
    void ShowPicture(const CPath& file, bool instant);
    void Next();
    void Previous();
    void Advance();
    void Leave();
    void Capture();
    void ReleaseCapture();
    void Drag(int32_t x, int32_t y);
    void Scroll(int32_t dx, int32_t dy);

    std::vector<CPath> m_pictures;
    bool m_wrapAround;
    std::unique_ptr<CImage> m_capture;
    int32_t m_index = 0;
    bool m_dragged = false;
    bool m_wider = false;
    bool m_taller = false;
    bool m_buttonHeld = false;
    bool m_captured = false;
    double m_shownX = 0, m_shownY = 0;
    int32_t m_lastX = 0, m_lastY = 0;
    int32_t m_limitX = 0, m_limitY = 0;
    bool m_leaving = false;
};
