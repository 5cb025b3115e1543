#pragma once
// A surface over a picture it holds, drawn as an image decor is: in
// parallel bands where the frame has threads.
#include "decor/CDecorSurface.h"
#include "decor/DecorTypes.h"
#include "graphics/image/CImage.h"

class CHeldPictureSurface : public CDecorSurface {
public:
    CHeldPictureSurface(int32_t x, int32_t y, int32_t mode, bool smooth) : CDecorSurface(x, y, 0, mode, smooth) {}
    CDecor* Clone() const override { return nullptr; }
    int32_t GetClassId() const override { return kClassImage; }
    CImage* GetPicture() override { return &m_picture; }
    bool DrawsInParallel() const override { return true; }
    void GetPictureSize(int32_t& width, int32_t& height) const override {
        width = m_picture.GetWidth();
        height = m_picture.GetHeight();
    }
    CImage& Picture() { return m_picture; }

protected:
    CImage m_picture;
};
