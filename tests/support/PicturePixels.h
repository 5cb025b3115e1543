#pragma once
#include "graphics/image/CImage.h"

#include <cstdint>

// FNV-1a over the picture's pixels, each from its low byte up: the frame
// checksums that scene tests record.
inline uint32_t PictureChecksum(const CImage& picture) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < picture.GetPixelCount(); ++i) {
        const uint32_t pixel = picture.GetPixels()[i];
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (pixel >> shift) & 0xFFu;
            hash *= 16777619u;
        }
    }
    return hash;
}

// Whether two pictures have the same size and the same pixels (`mask`
// selects the bits compared).
inline bool SamePixels(const CImage& a, const CImage& b, uint32_t mask = 0xFFFFFFFFu) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    for (size_t i = 0; i < a.GetPixelCount(); ++i)
        if (((a.GetPixels()[i] ^ b.GetPixels()[i]) & mask) != 0) return false;
    return true;
}
