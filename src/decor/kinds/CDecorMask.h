#pragma once
#include "core/CPath.h"
#include "decor/kinds/CDecorSubtreeSurface.h"
#include "graphics/image/CImage.h"
#include "script/value/CDecorRef.h"

// Renders its subtree into a picture of its own, like a Buffer, and shapes
// the picture's alpha with a mask: a picture file, or the current picture
// of another decor (Image, Movie, Buffer, Mask or Snapshot), read by its
// alpha or by its blue channel.
class CDecorMask : public CDecorSubtreeSurface, private CDecorObserver {
public:
    enum : int32_t { kMaskAuto = 1, kMaskAlpha = 2, kMaskBlue = 3 };

    // A mask file (`source` empty) or a source decor (`path` empty).
    CDecorMask(int32_t x, int32_t y, int32_t depth, const CPath& path, const CDecorRef& source, int32_t maskMode,
               int32_t blendMode, bool smooth);
    CDecorMask(const CDecorMask& other);
    ~CDecorMask() override;

    void LoadResources() override;
    void Activate() override;
    void Release() override;
    CDecor* Clone() const override;
    void PrepareDraw(const CDrawState& state) override;
    int32_t GetClassId() const override { return kClassMask; }
    bool HitTestNamed(double x, double y, const CDrawState& state, bool force, std::string& name) override;
    CImage* GetPicture() override;
    void GetPictureSize(int32_t& width, int32_t& height) const override;

    void RenderMask(bool full);
    // The mode Auto turns into for the current mask.
    int32_t ResolvedMode() const;
    bool Combines() const;
    CDecor* GetSource() const { return m_source; }
    int32_t GetRenderCount() const { return m_renders; }
    // The composition mode (1, 2 or 3 like a Buffer's); always 3 from scripts.
    void SetCompositionMode(int32_t mode) { m_compositionMode = mode; }

private:
    void OnDecorDestroyed(CDecor* decor) override;
    void PrepareMaskSource();
    // The source's current picture; none once the source is gone.
    CImage* SourcePicture() const;
    bool SourceChanged() const;
    void InitialFill(const CIntRect& rect);
    void ApplyMask(const CIntRect& rect);
    void ForgetSource();
    void ForgetMask();

    CPath m_path;
    CDecorRef m_sourceRef;
    int32_t m_compositionMode = 3;
    int32_t m_maskMode;
    // The cached file picture; a source decor's picture is read through
    // GetPicture at each render instead, since the source may free or
    // replace it at any time.
    CImage* m_filePicture = nullptr;
    bool m_hasMask = false;
    int32_t m_maskWidth = 0;
    int32_t m_maskHeight = 0;
    CImage m_picture;
    bool m_fresh = false;
    bool m_loaded = false;
    CDecor* m_source = nullptr;
    // The mask picture of the last render (compared, never read).
    const CImage* m_lastMask = nullptr;
    bool m_fullRender = false;
    int32_t m_renders = 0;
};
