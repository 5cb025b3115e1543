/*
 * Builds a layered picture file in memory: eight magic bytes, four header words, then one record
 * per layer in the order given. Values are written unchecked, so tests can also produce
 * inconsistent files.
 */
#include "graphics/image/PsxWriter.h"

#include "graphics/image/ImageFixtures.h"

std::vector<uint8_t> WritePsx(const std::vector<CPsxLayer>& layers, int32_t version, int32_t header1, int32_t header2,
                              const char* magic) {
    Bytes b(magic, magic + 8);
    for (int32_t v : {version, header1, header2, static_cast<int32_t>(layers.size())}) Append32(b, static_cast<uint32_t>(v));
    for (const CPsxLayer& l : layers) {
        Append32(b, static_cast<uint32_t>(l.kind));
        b.insert(b.end(), l.name.begin(), l.name.end());
        b.push_back(0);
        for (int32_t v : l.rect) Append32(b, static_cast<uint32_t>(v));
        b.insert(b.end(), l.reserved, l.reserved + 8);
        b.push_back(l.visible);
        b.push_back(l.opacity);
        Append32(b, static_cast<uint32_t>(l.blendMode));
        // Layers of another kind end after the blend mode; a size or pixels set on them are not
        // written.
        if (l.kind != 1) continue;
        Append32(b, static_cast<uint32_t>(l.width));
        Append32(b, static_cast<uint32_t>(l.height));
        b.push_back(l.alpha);
        for (uint32_t p : l.pixels) Append32(b, p);
    }
    return b;
}
