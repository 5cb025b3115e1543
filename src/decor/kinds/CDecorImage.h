#pragma once
#include "core/CPath.h"
#include "decor/CDecorSurface.h"
#include "decor/kinds/AdaptiveTransform.h"

#include <memory>

class CImage;
class CLayeredImage;
struct CImageTint;

// While a caller holds it set, newly loaded Image and Mask decors read only
// their picture sizes and take their pictures on first use, and Buffers
// create their pictures on first use.
extern bool DeferPictureLoading;

// One picture file from the shared picture cache (with a baked tint), or,
// for a layered "psx" file, a group of child decors built from its layers.
// Pictures from the cache are given back while the decor is paused.
class CDecorImage : public CDecorSurface {
public:
    CDecorImage(int32_t x, int32_t y, int32_t depth, const CPath& path, int32_t blendMode, bool smooth);
    // Shares the path; copies priority and static tint. The picture is
    // loaded again by the copy.
    CDecorImage(const CDecorImage& other);
    ~CDecorImage() override;

    void LoadResources() override;
    void Activate() override;
    void Release() override;
    CDecor* Clone() const override;
    void Pause() override;
    void Resume() override;
    int32_t GetClassId() const override { return kClassImage; }
    void OnEnterBegin(uint32_t milliseconds) override;
    CImage* GetPicture() override;
    // A picture already held, drawn without a transition: the draw only
    // reads it.
    bool DrawsInParallel() const override { return m_picture && !GetTransition(); }
    void GetPictureSize(int32_t& width, int32_t& height) const override;
    bool IsAtRest() const override;

    // Takes a picture made by the caller as the decor's own.
    void AttachImage(std::unique_ptr<CImage> picture);
    // A blank own picture of the size (nothing when one of that size is
    // already owned); fatal when it cannot be made.
    void CreateOwnPicture(int32_t width, int32_t height);
    void ReleasePicture();

    const CPath& GetPath() const { return m_path; }
    void SetPriority(int32_t priority) { m_priority = priority; }
    int32_t GetPriority() const { return m_priority; }
    void SetStaticTint(int32_t blendMode, uint32_t colour);
    void SetDeferred(bool defer) { m_defer = defer; }
    bool IsLoaded() const { return m_loaded; }
    void SetLoaded(bool loaded) { m_loaded = loaded; }
    bool HoldsPicture() const { return m_picture != nullptr; }
    bool IsFromCache() const { return m_fromCache; }

protected:
    // The layers of a "psx" file as children (the decor itself holds no
    // picture).
    void LoadLayered();
    void BuildLayers(const CLayeredImage& layers);

private:
    const CImageTint* CacheTint(CImageTint& store) const;
    // Acquires the cached picture; on failure reports at `line`, remembers
    // the failure (no box on every later frame) and answers false.
    bool AcquireCached(int line);
    void TintLayerPicture(CImage& picture) const;

    CPath m_path;
    int32_t m_priority = 1000;
    bool m_defer = false;
    uint32_t m_staticColor = 0;
    int32_t m_staticBlend = 1;
    CImage* m_picture = nullptr;
    bool m_fromCache = false;
    bool m_loaded = false;
    // A cached picture that could not be read is not asked for again until
    // the next load or resume.
    bool m_failed = false;
    int32_t m_pictureWidth = 0;
    int32_t m_pictureHeight = 0;
};

// An Image decor with the adaptive local transform: keeps its pixel size on
// the axes that are not adaptive. A base size of -1 is the picture's own,
// fixed at activation.
class CDecorImageEx : public CDecorImage {
public:
    CDecorImageEx(int32_t x, int32_t y, int32_t depth, const CPath& path, int32_t blendMode, bool smooth,
                  bool adaptiveH, bool adaptiveV, int32_t baseWidth, int32_t baseHeight);
    CDecorImageEx(const CDecorImageEx& other) = default;
    void Activate() override;
    CDecor* Clone() const override;
    void GetLocalTransformWithOrigin(CDrawState& state) const override;
    const CAdaptiveAxes& GetAxes() const { return m_axes; }

private:
    CAdaptiveAxes m_axes;
};
