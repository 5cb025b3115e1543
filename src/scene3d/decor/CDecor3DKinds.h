#pragma once
#include "core/CPath.h"
#include "decor/DecorSettings.h"
#include "graphics/image/CImage.h"
#include "scene3d/decor/CDecor3DNode.h"
#include "script/value/CBuiltinFunction.h"
#include "script/value/CVariant.h"

#include <memory>

class CAnimationDefinition;
class CModel3D;

// What the kinds that show a mesh share: the render settings written into
// their model, and the blend and sampling targets the SetBlend and
// SetSampling commands reach (each kind says which it offers).
class CDecor3DMesh : public CDecor3DNode {
public:
    CSamplingSetting* GetSamplingSetting() override { return m_hasSampling ? &m_samplingTarget : nullptr; }
    CBlendSetting* GetBlendSetting() override { return m_hasBlend ? &m_blendTarget : nullptr; }
    CModel3D* GetModel() const;
    int32_t GetRenderMode() const { return m_renderMode; }
    int32_t GetBlendMode() const { return m_blendMode; }
    uint8_t GetSampling() const { return m_sampling; }
    bool GetCullBackFaces() const { return m_cull; }
    void SetCullBackFaces(bool cull) { m_cull = cull; }
    void SetBlendMode(int32_t mode) { m_blendMode = mode; }
    void SetSampling(uint8_t sampling) { m_sampling = sampling; }

protected:
    CDecor3DMesh(int32_t renderMode, int32_t blendMode, uint8_t sampling, bool hasBlend, bool hasSampling);
    CDecor3DMesh(const CDecor3DMesh& other);
    // A model owned by this decor with its render settings.
    std::unique_ptr<CModel3D> NewModel();
    // One quad in the z = 0 plane facing the default camera, through
    // points 3, 2, 1, 0 (added first), with a surface "Image" or "Color".
    static void AddFacingQuad(CModel3D& model, const char* surface, uint32_t colour, bool textured);
    // Points 0..3 of quad `quad` and its texture corners, left/top/right/
    // bottom as fractions of the picture.
    static void PlaceQuad(CModel3D& model, int32_t quad, double left, double top, double right, double bottom,
                          double u0, double v0, double u1, double v1);

    int32_t m_renderMode;
    int32_t m_blendMode;
    uint8_t m_sampling;
    bool m_cull = true;

private:
    class CBlendTarget : public CBlendSetting {
    public:
        explicit CBlendTarget(CDecor3DMesh& owner) : m_owner(owner) {}
        void Set(int32_t mode) override;
        int32_t Get() const override { return m_owner.m_blendMode; }

    private:
        CDecor3DMesh& m_owner;
    };
    class CSamplingTarget : public CSamplingSetting {
    public:
        explicit CSamplingTarget(CDecor3DMesh& owner) : m_owner(owner) {}
        void Set(bool smooth) override;
        bool Get() const override { return m_owner.m_sampling != 0; }

    private:
        CDecor3DMesh& m_owner;
    };

    bool m_hasBlend, m_hasSampling;
    CBlendTarget m_blendTarget{*this};
    CSamplingTarget m_samplingTarget{*this};
};

// A model file. A file that cannot be read shows nothing.
class CDecor3DModel : public CDecor3DMesh {
public:
    CDecor3DModel(const CPath& path, int32_t renderMode) : CDecor3DMesh(renderMode, 1, 0, false, false), m_path(path) {}
    CDecor* Clone() const override { return new CDecor3DModel(*this); }
    int32_t GetClassId() const override { return kClass3DModel; }
    const CPath& GetPath() const { return m_path; }

protected:
    std::unique_ptr<CSceneObject3D> CreateSceneObject() override;
    void GetLocalBounds(CVector3& minimum, CVector3& maximum) const override;

private:
    CPath m_path;
};

// A rectangle of one colour centred on the node's origin, lit on both sides.
class CDecor3DColor : public CDecor3DMesh {
public:
    CDecor3DColor(double width, double height, uint32_t colour, int32_t renderMode, int32_t blendMode)
        : CDecor3DMesh(renderMode, blendMode, 0, true, false), m_width(static_cast<float>(width)),
          m_height(static_cast<float>(height)), m_colour(colour) {}
    CDecor* Clone() const override { return new CDecor3DColor(*this); }
    int32_t GetClassId() const override { return kClass3DColor; }

protected:
    std::unique_ptr<CSceneObject3D> CreateSceneObject() override;
    void GetLocalBounds(CVector3& minimum, CVector3& maximum) const override;

private:
    float m_width, m_height;
    uint32_t m_colour;
};

// A picture, or a rectangle cut from it, on a plane whose top-left corner
// lies on the node's origin.
class CDecor3DImage : public CDecor3DMesh {
public:
    CDecor3DImage(const CPath& path, int32_t renderMode, int32_t blendMode, uint8_t sampling)
        : CDecor3DMesh(renderMode, blendMode, sampling, true, true), m_path(path) {}
    CDecor* Clone() const override { return new CDecor3DImage(*this); }
    int32_t GetClassId() const override { return kClass3DImage; }
    // Each an int (pixels) or a percent of the picture's width or height.
    void SetSource(const CVariant& x, const CVariant& y, const CVariant& w, const CVariant& h);
    // Left, top, right and bottom in pixels, as of the last activation.
    const CRealRect& GetSourceRect() const { return m_source; }

protected:
    std::unique_ptr<CSceneObject3D> CreateSceneObject() override;
    void GetLocalBounds(CVector3& minimum, CVector3& maximum) const override;
    // The picture to show instead of loading the path (the snapshot's).
    virtual CImage* GetSourcePicture() const { return nullptr; }

private:
    CPath m_path;
    CVariant m_sourceX = MakeIntVariant(0), m_sourceY = MakeIntVariant(0);
    CVariant m_sourceW = MakePercentVariant(100), m_sourceH = MakePercentVariant(100);
    CRealRect m_source;
};

// A plane showing a picture that it takes of a 2-D subtree on the command
// "Snapshot"; it starts as one transparent pixel.
class CDecor3DSnapshot : public CDecor3DImage {
public:
    CDecor3DSnapshot(int32_t renderMode, int32_t blendMode, uint8_t sampling)
        : CDecor3DImage(CPath(), renderMode, blendMode, sampling) {}
    CDecor3DSnapshot(const CDecor3DSnapshot& other) : CDecor3DImage(other) {}
    ~CDecor3DSnapshot() override;
    CDecor* Clone() const override { return new CDecor3DSnapshot(*this); }
    int32_t GetClassId() const override { return kClass3DSnapshot; }
    void Activate() override;
    void Release() override;
    void Command(const CCommand& command) override;
    const CImage* GetPicture() const { return m_picture.get(); }

protected:
    CImage* GetSourcePicture() const override { return m_picture.get(); }

private:
    void TakeSnapshot(int32_t x, int32_t y, int32_t w, int32_t h, const std::string& target,
                      const std::string& select);

    std::unique_ptr<CImage> m_picture;
};

// An integer shown with cells of a picture of the ten digits side by side.
class CDecor3DNumber : public CDecor3DMesh {
public:
    enum : int32_t { kAlignLeft = 1, kAlignCenter = 2, kAlignRight = 3 };
    // `cellW` and `cellH`: ints, or the string "Auto".
    CDecor3DNumber(int32_t blendMode, uint8_t sampling, const CPath& path, const CVariant& cellW,
                   const CVariant& cellH, int32_t value, int32_t digits, bool fill, int32_t align, int32_t spacing)
        : CDecor3DMesh(kRenderDefaultMode, blendMode, sampling, true, true), m_path(path), m_cellWSetting(cellW),
          m_cellHSetting(cellH), m_digits(digits), m_fill(fill), m_value(value), m_align(align), m_spacing(spacing) {}
    CDecor* Clone() const override { return new CDecor3DNumber(*this); }
    int32_t GetClassId() const override { return kClass3DNumber; }
    void LoadResources() override { m_loaded = true; }
    void Activate() override;
    void Command(const CCommand& command) override;
    void SetValue(int32_t value);
    int32_t GetValue() const { return m_value; }
    int32_t GetCellWidth() const { return m_cellW; }
    int32_t GetCellHeight() const { return m_cellH; }

    // Most digit slots one number shows; more would only spend memory.
    static constexpr int32_t kMaxDigits = 64;

protected:
    std::unique_ptr<CSceneObject3D> CreateSceneObject() override;

private:
    static constexpr int32_t kRenderDefaultMode = 1;
    CPath m_path;
    CVariant m_cellWSetting, m_cellHSetting;
    int32_t m_digits;
    bool m_fill;
    int32_t m_value;
    int32_t m_align;
    int32_t m_spacing;
    int32_t m_cellW = 0, m_cellH = 0;
    bool m_loaded = false;
};

// A frame animation on a plane: the action "Main" of an animation
// definition, one frame per interval, once or looping, counting only the
// time the decor is shown.
class CDecor3DAnimation : public CDecor3DMesh {
public:
    CDecor3DAnimation(const CPath& path, int32_t interval, bool loop, int32_t blendMode)
        : CDecor3DMesh(6, blendMode, 0, true, true), m_path(path), m_interval(interval), m_loop(loop) {}
    CDecor3DAnimation(const CDecor3DAnimation& other);
    ~CDecor3DAnimation() override;
    CDecor* Clone() const override { return new CDecor3DAnimation(*this); }
    int32_t GetClassId() const override { return kClass3DAnimation; }
    void Activate() override;
    void Release() override;
    void Update(uint32_t milliseconds) override;
    void PrepareDraw(const CDrawState& state) override;
    bool IsActing(int32_t channel) const override;
    bool IsActionStarted(int32_t channel) const override;
    uint32_t GetRestActionTime(int32_t channel) const override;
    int32_t GetCurrentFrame() const { return m_frame; }
    bool IsFinished() const { return m_finished; }

protected:
    std::unique_ptr<CSceneObject3D> CreateSceneObject() override;

private:
    // Frame count of "Main" (0 without one) and the whole play time.
    int32_t FrameCount() const;
    bool PlaysOn() const;
    void UpdateFrame();
    void ShowFrame(int32_t frame);
    void ReleaseDefinition();

    CPath m_path;
    int32_t m_interval;
    bool m_loop;
    CAnimationDefinition* m_definition = nullptr;
    uint32_t m_elapsed = 0;
    int32_t m_frame = -1;
    bool m_finished = false;
};
