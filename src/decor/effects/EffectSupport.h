#pragma once
#include "core/CPath.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CDecorEffect;
class CImage;

// Source numbers of the effects' faults.
enum : int {
    kSourceEffectDecor = 20048,
    kSourceEffectReader = 20571,
    kSourceBubble = 20512,
    kSourceFall = 20514,
    kSourceColorMap = 20518,
    kSourceTVRaster = 20526,
    kSourceFloatBubble = 20528,
    kSourceLandscape = 20530,
    kSourceSphere = 20532,
    kSourceWaterStrainTunnel = 20534,
    kSourceNoise = 20536,
    kSourceSwarmBubble = 20542,
};

// The most links or grid nodes one effect may hold; a script command that
// would pass it is refused before anything is allocated.
constexpr size_t kMaxEffectItems = 1u << 20;
// The most particles a script may ask of "Fall" ("nums" beyond it is cut).
constexpr size_t kMaxParticles = 1u << 16;

// The fatal "Internal Error" box; never returns.
[[noreturn]] void ThrowEffectInternal(int sourceFile, int line);
// The fatal "Sintax Error" box of the CreateEffect reader; never returns.
[[noreturn]] void ThrowEffectSyntax(int line);

// The "image" default of an effect: below compatibility version 600 the
// program's "General\Effect\<file>", from 600 on none.
std::string DefaultEffectPicture(const CDecorEffect& decor, const char* file);
// A picture path given to an effect, resolved against the decor's script
// folder; an empty text is the fatal error of `line` (source 20048), a text
// leading outside the data folder the load question of that line naming it
// (then the empty path).
CPath ResolveEffectPath(const CDecorEffect& decor, const std::string& text, int line);
// Whether the path lies inside the base folder or a user-data folder.
bool IsInsideDataFolders(const CPath& path);

// A picture an effect holds through the shared cache.
class CEffectPicture {
public:
    CEffectPicture() = default;
    explicit CEffectPicture(CPath path) : m_path(std::move(path)) {}
    CEffectPicture(const CEffectPicture&) = delete;
    CEffectPicture& operator=(const CEffectPicture&) = delete;
    ~CEffectPicture() { Release(); }

    // Takes the picture (no tint, kept, priority 1000). A picture that
    // cannot be loaded, or lies outside the data folders, reports the
    // non-fatal load error of (sourceFile, line) and leaves none.
    CImage* Acquire(int sourceFile, int line);
    // Gives the picture back, when one is held.
    void Release();

    CImage* Get() const { return m_picture; }
    const CPath& GetPath() const { return m_path; }

private:
    CPath m_path;
    CImage* m_picture = nullptr;
};

// Whether a double may be converted to int32 without leaving its range.
inline bool FitsInt32(double v) { return v >= -2147483648.0 && v < 2147483648.0; }
// trunc(v) as int32; values that are not finite or out of range give 0.
inline int32_t TruncOrZero(double v) { return FitsInt32(v) ? static_cast<int32_t>(v) : 0; }

class CDrawState;
struct CIntRect;

// One sprite of a particle effect: the picture (or its source rectangle) at
// a transform block of its own, composed under the effect's state, without
// flips or tint, cut to `clip`.
void DrawParticleSprite(CImage& target, const CImage& picture, const CDrawState& state, double x, double y,
                        double scaleX, double scaleY, double degrees, double opacity, const CIntRect* source,
                        int32_t mode, bool smooth, int32_t kind, const CIntRect& clip);
// The decor's rectangle (0, 0, width, height) mapped by the state and cut
// to the rectangle given to Draw.
CIntRect EffectArea(const CDrawState& state, int32_t width, int32_t height, const CIntRect& rect);
