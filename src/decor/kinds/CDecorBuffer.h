#pragma once
#include "decor/kinds/CDecorSubtreeSurface.h"
#include "graphics/image/CImage.h"

// Renders its subtree into a picture of its own, width x height, and is
// drawn as that one picture: a group drawn once and then moved, faded or
// blended as a unit, or the source of a Mask.
class CDecorBuffer : public CDecorSubtreeSurface {
public:
    enum : int32_t { kModeNormal = 1, kModeOver = 2, kModeLayer = 3 };
    // Sides above this are refused when scripts ask for them.
    static constexpr int32_t kMaxSide = CImage::kMaxSide;

    CDecorBuffer(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height, int32_t mode, uint32_t background,
                 int32_t blendMode, bool smooth);
    // Size, mode and background; the picture is made again.
    CDecorBuffer(const CDecorBuffer& other);
    ~CDecorBuffer() override;

    void LoadResources() override;
    void Activate() override;
    void Release() override;
    CDecor* Clone() const override;
    void PrepareDraw(const CDrawState& state) override;
    int32_t GetClassId() const override { return kClassBuffer; }
    bool HitTestSelf(double x, double y, const CDrawState& state, bool force) override;
    bool HitTestNamed(double x, double y, const CDrawState& state, bool force, std::string& name) override;
    CImage* GetPicture() override;
    void GetPictureSize(int32_t& width, int32_t& height) const override;
    const CIntRect* GetClipRect() const override { return m_contentValid ? &m_content : nullptr; }

    int32_t GetMode() const { return m_mode; }
    bool HasContentRect() const { return m_contentValid; }
    // The render of the last frame, for tests: how many clip rectangles.
    size_t GetLastRenderRectCount() const { return m_rects.size(); }
    int32_t GetRenderCount() const { return m_renders; }

    void RenderBuffer(bool full);

private:
    void CreateBufferPicture();

    int32_t m_width;
    int32_t m_height;
    int32_t m_mode;
    uint32_t m_background;
    CImage m_picture;
    bool m_fresh = false;
    bool m_loaded = false;
    bool m_contentValid = false;
    CIntRect m_content;
    int32_t m_renders = 0;
};
