// The sample's layered picture: a signboard whose lamp is a group of two
// layers, "Off" shown and "On" hidden, so that a scene can light it by
// entering "Lamp/On".
#include "SamplePictures.h"

#include "PictureShapes.h"

#include "graphics/image/CImage.h"

#include <algorithm>
#include <cmath>

namespace {

void Append32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t Argb(double a, int r, int g, int b) {
    const auto alpha = static_cast<uint32_t>(std::lround(std::clamp(a, 0.0, 1.0) * 255.0));
    auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return alpha << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

CSampleLayer PictureLayer(const std::string& name, int x, int y, int w, int h, bool visible, uint8_t opacity,
                          uint32_t (*pixel)(double x, double y, int w, int h)) {
    CSampleLayer layer;
    layer.kind = 1;
    layer.name = name;
    layer.x = x;
    layer.y = y;
    layer.width = w;
    layer.height = h;
    layer.visible = visible;
    layer.opacity = opacity;
    layer.pixels.resize(static_cast<size_t>(w) * h);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) layer.pixels[static_cast<size_t>(row) * w + col] = pixel(col + 0.5, row + 0.5, w, h);
    return layer;
}

CSampleLayer GroupRecord(int32_t kind, const std::string& name) {
    CSampleLayer layer;
    layer.kind = kind;
    layer.name = name;
    return layer;
}

// A wooden board with grain running along it.
uint32_t BoardPixel(double x, double y, int w, int h) {
    const double d = RoundedBox(x, y, w / 2.0, h / 2.0, w / 2.0 - 1, h / 2.0 - 1, 14);
    const double grain = 0.5 + 0.5 * std::sin(y * 0.55 + 3.0 * std::sin(x * 0.02));
    const int shade = static_cast<int>(28 * grain);
    return Argb(Coverage(d), 120 + shade, 78 + shade / 2, 40);
}

// A lamp: a disc with a soft rim, dark when off, warm with a halo when on.
uint32_t LampOffPixel(double x, double y, int w, int h) {
    const double d = std::hypot(x - w / 2.0, y - h / 2.0) - (w / 2.0 - 12);
    return Argb(Coverage(d), 54, 50, 46);
}

uint32_t LampOnPixel(double x, double y, int w, int h) {
    const double r = std::hypot(x - w / 2.0, y - h / 2.0);
    const double disc = Coverage(r - (w / 2.0 - 12));
    const double halo = std::clamp(1.0 - (r - (w / 2.0 - 12)) / 12.0, 0.0, 1.0) * 0.5;
    const double a = std::max(disc, halo);
    return Argb(a, 255, 210 + static_cast<int>(40 * disc), 90 + static_cast<int>(100 * disc));
}

// A bright frame inside the board's edge.
uint32_t FramePixel(double x, double y, int w, int h) {
    const double d = std::abs(RoundedBox(x, y, w / 2.0, h / 2.0, w / 2.0 - 8, h / 2.0 - 8, 8)) - 1.5;
    return Argb(Coverage(d), 255, 236, 190);
}

} // namespace

std::vector<uint8_t> EncodeLayeredPicture(const std::vector<CSampleLayer>& layers) {
    std::vector<uint8_t> bytes{'P', 'S', 'X', 'I', 'm', 'a', 'g', 'e'};
    for (uint32_t value : {100u, 0u, 0u, static_cast<uint32_t>(layers.size())}) Append32(bytes, value);
    for (const CSampleLayer& layer : layers) {
        Append32(bytes, static_cast<uint32_t>(layer.kind));
        bytes.insert(bytes.end(), layer.name.begin(), layer.name.end());
        bytes.push_back(0);
        for (int32_t value : {layer.x, layer.y, layer.x + layer.width, layer.y + layer.height})
            Append32(bytes, static_cast<uint32_t>(value));
        bytes.insert(bytes.end(), 8, 0); // reserved
        bytes.push_back(layer.visible ? 1 : 0);
        bytes.push_back(layer.opacity);
        Append32(bytes, 1); // Normal blending
        if (layer.kind != 1) continue;
        Append32(bytes, static_cast<uint32_t>(layer.width));
        Append32(bytes, static_cast<uint32_t>(layer.height));
        bytes.push_back(1); // the alpha channel counts
        for (uint32_t pixel : layer.pixels) Append32(bytes, pixel);
    }
    return bytes;
}

std::vector<uint8_t> MakeSignLayers() {
    // The first record is the bottom layer; a group's opening record comes
    // after its members, its closing record before them.
    return EncodeLayeredPicture({
        PictureLayer("Board", 0, 0, 240, 120, true, 255, BoardPixel),
        GroupRecord(3, ""),
        PictureLayer("Off", 150, 30, 60, 60, true, 255, LampOffPixel),
        PictureLayer("On", 150, 30, 60, 60, false, 255, LampOnPixel),
        GroupRecord(2, "Lamp"),
        PictureLayer("Frame", 0, 0, 240, 120, true, 200, FramePixel),
    });
}

const std::vector<CSampleFile>& GetSampleFiles() {
    static const std::vector<CSampleFile> files = {
        {"Image\\Title\\Sign.psx", MakeSignLayers},
    };
    return files;
}
