/*
 * Extends a picture decor with two children sized from GetSize, a window and an outline. They can
 * be built from LoadResources or from Activate, and m_partsBuilt stops the second from repeating
 * the first. Release clears that flag, so a later activation builds them again.
 */
#include "decor/kinds/CDecorFrame.h"

#include "decor/kinds/CDecorOutline.h"
#include "decor/kinds/CDecorWindow.h"

CDecorFrame::CDecorFrame(int32_t x, int32_t y, int32_t depth, const CPath& path, int32_t blendMode, bool smooth,
                         const COutlineSettings& outline)
    : CDecorImage(x, y, depth, path, blendMode, smooth), m_outline(outline) {}

CDecorFrame::CDecorFrame(const CDecorFrame& other) : CDecorImage(other), m_outline(other.m_outline) {}

CDecorFrame::~CDecorFrame() { m_partsBuilt = false; }

CDecor* CDecorFrame::Clone() const { return new CDecorFrame(*this); }

void CDecorFrame::LoadResources() {
    // Set before the parts exist, so that Activate, which calls this for an unloaded frame, does
    // not build them twice. The picture loads first because BuildParts reads the size.
    m_partsBuilt = true;
    CDecorImage::LoadResources();
    BuildParts();
}

void CDecorFrame::Activate() {
    if (!IsLoaded()) LoadResources();
    ActivateDecor();
    if (!m_partsBuilt) {
        m_partsBuilt = true;
        BuildParts();
    }
}

void CDecorFrame::Release() {
    m_partsBuilt = false;
    CDecorImage::Release();
}

void CDecorFrame::BuildParts() {
    int32_t width = 0, height = 0;
    GetSize(width, height);
    auto* window = new CDecorWindow(0, 0, 0, width, height);
    AddChild("Window", window);
    window->Activate();
    auto* outline = new CDecorOutline(0, 0, 0, width, height, m_outline.colour, m_outline.thickness, m_outline.style,
                                      m_outline.blendMode, m_outline.smooth, m_outline.adaptive, m_outline.partMask,
                                      false);
    AddChild("Outline", outline);
    outline->Activate();
}

void CDecorFrame::OnShow() {
    for (const char* name : {"Window", "Outline"}) {
        // Children already entered, being removed or no longer present are left as they are.
        auto it = m_children.find(name);
        if (it != m_children.end() && !it->second->IsEntered() && !IsRemovedChild(it->second)) ShowChild(name);
    }
}
