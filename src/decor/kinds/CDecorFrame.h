#pragma once
#include "decor/kinds/CDecorImage.h"

// The settings of the Outline a Frame builds around its picture.
struct COutlineSettings {
    uint32_t colour = 0xFFFFFFFFu;
    int32_t thickness = 12;
    int32_t style = 3; // "Fade"
    int32_t partMask = 15;
    int32_t blendMode = 1;
    bool smooth = false;
    bool adaptive = false;
};

// A picture that builds two children over itself when activated: a Window
// named "Window" of the picture's size, for the frame's content, and an
// Outline named "Outline" around it.
class CDecorFrame : public CDecorImage {
public:
    CDecorFrame(int32_t x, int32_t y, int32_t depth, const CPath& path, int32_t blendMode, bool smooth,
                const COutlineSettings& outline);
    // Settings only; the parts are built again by the copy.
    CDecorFrame(const CDecorFrame& other);
    ~CDecorFrame() override;

    void LoadResources() override;
    void Activate() override;
    void Release() override;
    CDecor* Clone() const override;
    int32_t GetClassId() const override { return kClassFrame; }
    void OnShow() override;

private:
    void BuildParts();

    COutlineSettings m_outline;
    bool m_partsBuilt = false;
};
