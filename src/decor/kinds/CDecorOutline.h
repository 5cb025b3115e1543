#pragma once
#include "decor/CDecorNode.h"
#include "decor/DecorSettings.h"

#include <string>

class CImage;

// Style codes of outlines; 0 for an unknown name.
enum : int32_t {
    kOutlineNone = 1,
    kOutlineVivide = 2,
    kOutlineFade = 3,
    kOutlineNoise = 4,
    kOutlineRound = 5,
    kOutlineEmboss = 6,
    kOutlineFadeShadow = 7,
    kOutlineVivideShadow = 8,
    kOutlineFadeInner = 9,
    kOutlineVivideInner = 10,
    kOutlineFlicker = 11,
};
int32_t ParseOutlineStyle(const std::string& name);

// Sides an outline builds (the "Flicker" style reads them).
enum : int32_t { kOutlineLeft = 1, kOutlineTop = 2, kOutlineRight = 4, kOutlineBottom = 8, kOutlineAll = 15 };

// A border around a rectangle, built once at activation from up to eight
// child decors named after the sides and corners: Color decors for the
// solid styles, Image decors with computed pixels for the others. The
// Outline itself paints nothing.
class CDecorOutline : public CDecorNode {
public:
    CDecorOutline(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height, uint32_t colour,
                  int32_t thickness, int32_t style, int32_t blendMode, bool smooth, bool adaptive, int32_t partMask,
                  bool noCover);
    // Settings only: no parts, not loaded.
    CDecorOutline(const CDecorOutline& other);
    ~CDecorOutline() override;

    void LoadResources() override;
    void Activate() override;
    void Release() override;
    CDecor* Clone() const override;
    int32_t GetClassId() const override { return kClassOutline; }
    void GetSize(int32_t& width, int32_t& height) const override;
    void GetDrawRect(CIntRect& rect) const override;
    void OnShow() override;
    CSamplingSetting* GetSamplingSetting() override { return &m_samplingSetting; }
    CBlendSetting* GetBlendSetting() override { return &m_blendSetting; }

    // The child names of the eight parts.
    enum EPart { kLeft, kRight, kTop, kTopLeft, kTopRight, kBottom, kBottomLeft, kBottomRight, kPartCount };
    const std::string& PartName(EPart part) const { return m_names[part]; }

private:
    class CBlend : public CBlendSetting {
    public:
        explicit CBlend(CDecorOutline& owner) : m_owner(owner) {}
        void Set(int32_t mode) override;
        int32_t Get() const override { return m_owner.m_blendMode; }

    private:
        CDecorOutline& m_owner;
    };
    class CSampling : public CSamplingSetting {
    public:
        explicit CSampling(CDecorOutline& owner) : m_owner(owner) {}
        void Set(bool smooth) override;
        bool Get() const override { return m_owner.m_smooth; }

    private:
        CDecorOutline& m_owner;
    };
    friend class COutlineBuilder;

    CBlend m_blendSetting{*this};
    CSampling m_samplingSetting{*this};
    int32_t m_width;
    int32_t m_height;
    uint32_t m_colour;
    int32_t m_thickness;
    int32_t m_style;
    int32_t m_blendMode;
    bool m_smooth;
    bool m_adaptive;
    int32_t m_partMask;
    bool m_noCover;
    bool m_loaded = false;
    std::string m_names[kPartCount];
};
