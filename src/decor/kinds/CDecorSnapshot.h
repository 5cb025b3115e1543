#pragma once
#include "decor/CDecorSurface.h"

#include <memory>
#include <string>

class CImage;

// A still picture of other decors, taken on the command "Snapshot" and drawn
// like any surface from then on (never mirrored). A view rectangle can limit
// what is shown of it.
class CDecorSnapshot : public CDecorSurface {
public:
    CDecorSnapshot(int32_t x, int32_t y, int32_t depth, int32_t blendMode, bool smooth);
    // The view rectangle; no picture until the copy's own capture.
    CDecorSnapshot(const CDecorSnapshot& other);
    ~CDecorSnapshot() override;

    void Activate() override;
    void Release() override;
    CDecor* Clone() const override;
    void BeginFrame() override;
    void Command(const CCommand& command) override;
    int32_t GetClassId() const override { return kClassSnapshot; }
    void GetDrawRect(CIntRect& rect) const override;
    void DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) override;
    CImage* GetPicture() override { return m_picture.get(); }
    void GetPictureSize(int32_t& width, int32_t& height) const override;
    bool HasPictureChanged() const override { return m_pictureChanged; }

    // `target`: a decor path (string; empty for the host's root) or a decor
    // handle; `select`: comma-separated name patterns of the target's
    // children, or empty for the whole target.
    void TakeSnapshot(const CIntRect& rect, const CVariant& target, const std::string& select);
    void SetViewRect(const CIntRect& rect);
    const CIntRect& GetViewRect() const { return m_viewRect; }

private:
    CIntRect m_viewRect;
    std::unique_ptr<CImage> m_picture;
    bool m_pictureChanged = false;
};
