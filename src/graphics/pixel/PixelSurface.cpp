/*
 * Reduces a CImage to the pointer and size a pixel loop needs, passing null when the image is not
 * created.
 */
#include "graphics/image/CImage.h"
#include "graphics/pixel/PixelTypes.h"

PixelSurface::PixelSurface(CImage& image)
    : PixelSurface(image.IsCreated() ? image.GetPixels() : nullptr, image.GetWidth(), image.GetHeight()) {}

PixelSurface::PixelSurface(const CImage& image)
    : PixelSurface(image.IsCreated() ? const_cast<uint32_t*>(image.GetPixels()) : nullptr, image.GetWidth(),
                   image.GetHeight()) {}
