#pragma once

#include <cstdint>

// The weight of one pixel pair in the operator loops, 0..255, in four kinds:
// fixed 255, a stored opacity, the source pixel's alpha, and the source
// alpha scaled by the opacity.
class CAlphaSource {
public:
    enum class Kind { Fixed, Opacity, SourceAlpha, ScaledAlpha };

    CAlphaSource() = default;
    CAlphaSource(Kind kind, uint32_t opacity) : m_kind(kind), m_opacity(opacity) {}

    // The kind a draw uses for a source whose alpha is or is not significant
    // at opacity 0..255.
    static CAlphaSource For(bool sourceAlpha, uint32_t opacity) {
        if (opacity > 254) return CAlphaSource(sourceAlpha ? Kind::SourceAlpha : Kind::Fixed, 255);
        return CAlphaSource(sourceAlpha ? Kind::ScaledAlpha : Kind::Opacity, opacity);
    }

    uint32_t Weight(const uint32_t* dest, const uint32_t* source) const {
        switch (m_kind) {
        case Kind::Fixed: return 255;
        case Kind::Opacity: return m_opacity;
        case Kind::SourceAlpha: return *source >> 24;
        case Kind::ScaledAlpha: return ((*source >> 24) * (m_opacity + 1)) >> 8;
        }
        return 0;
    }

    Kind GetKind() const { return m_kind; }
    uint32_t GetOpacity() const { return m_opacity; }

private:
    Kind m_kind = Kind::Fixed;
    uint32_t m_opacity = 255;
};
