#include "graphics/draw/BlendModes.h"

#include "core/ErrorBox.h"

namespace {
constexpr int kSourceFile = 10093;

[[noreturn]] void InternalError(int line) {
    ThrowFatalError(kSourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

bool IsMode(int mode) { return mode >= 1 && mode <= kBlendModeCount; }

// What leaves a destination alone or makes it constant, per mode.
enum class Neutral { None, Black, White, Grey };
enum class Constant { Always, White, Black, BlackOrWhite, Never };

struct ModeTraits {
    Neutral neutral;
    Constant constant;
};

// Indexed by mode − 1. HardMix turns every channel below 255 to 0, so even
// black changes a destination under it: it has no neutral colour.
constexpr ModeTraits kTraits[] = {
    {Neutral::None, Constant::Always},          // Normal
    {Neutral::Black, Constant::White},          // Add
    {Neutral::Black, Constant::White},          // Sub
    {Neutral::White, Constant::Black},          // Multiply
    {Neutral::Black, Constant::White},          // Screen
    {Neutral::Grey, Constant::Never},           // Overlay
    {Neutral::Grey, Constant::Never},           // SoftLight
    {Neutral::Grey, Constant::BlackOrWhite},    // HardLight
    {Neutral::Grey, Constant::BlackOrWhite},    // VividLight
    {Neutral::Grey, Constant::BlackOrWhite},    // LinearLight
    {Neutral::Grey, Constant::BlackOrWhite},    // PinLight
    {Neutral::Black, Constant::White},          // Dodge
    {Neutral::Black, Constant::White},          // Dodge5
    {Neutral::Black, Constant::White},          // LinearDodge
    {Neutral::White, Constant::Black},          // Burn
    {Neutral::White, Constant::Black},          // Burn5
    {Neutral::White, Constant::Black},          // LinearBurn
    {Neutral::White, Constant::Black},          // Darken
    {Neutral::Black, Constant::White},          // Lighten
    {Neutral::None, Constant::White},           // HardMix
    {Neutral::Black, Constant::Never},          // Difference
    {Neutral::Black, Constant::Never},          // Difference5
    {Neutral::Black, Constant::Never},          // Exclusion
    {Neutral::None, Constant::Always},          // Dissolve
    {Neutral::None, Constant::Never},           // Hue
    {Neutral::None, Constant::Never},           // Saturation
    {Neutral::None, Constant::Never},           // Color
    {Neutral::None, Constant::BlackOrWhite},    // Luminosity
    {Neutral::None, Constant::Always},          // PreMulti
};
static_assert(std::size(kTraits) == kBlendModeCount);

const CBlendOpOver kOver;
} // namespace

void BuildBlendModeNames() {
    // The names live in the pixel engine's constant table; nothing to build.
    (void)GetBlendModeName(1);
}

int BlendModeFromName(std::string_view name) { return FindBlendMode(name); }

bool BlendColorHasEffect(int mode, uint32_t colour) {
    // A colour without alpha changes nothing in any mode, so callers without
    // a tint pass alpha 0 and any mode number.
    if ((colour >> 24) == 0) return false;
    if (!IsMode(mode)) InternalError(145);
    const uint32_t rgb = colour & 0x00FFFFFFu;
    switch (kTraits[mode - 1].neutral) {
    case Neutral::None: return true;
    case Neutral::Black: return rgb != 0x000000u;
    case Neutral::White: return rgb != 0xFFFFFFu;
    case Neutral::Grey: return rgb != 0x808080u;
    }
    return true;
}

bool BlendColorIsConstant(int mode, uint32_t colour) {
    if (!IsMode(mode)) InternalError(231);
    if ((colour >> 24) != 255) return false;
    const uint32_t rgb = colour & 0x00FFFFFFu;
    switch (kTraits[mode - 1].constant) {
    case Constant::Always: return true;
    case Constant::White: return rgb == 0xFFFFFFu;
    case Constant::Black: return rgb == 0x000000u;
    case Constant::BlackOrWhite: return rgb == 0x000000u || rgb == 0xFFFFFFu;
    case Constant::Never: return false;
    }
    return false;
}

const CBlendOp& GetBlendOp(int mode, int copy) {
    (void)copy;
    const CBlendOp* op = IsMode(mode) ? GetBlendOp(mode) : nullptr;
    if (!op) InternalError(361);
    return *op;
}

const CBlendOp& GetOverOp() { return kOver; }

COpForKind::COpForKind(int mode, int kind) {
    switch (kind) {
    case 1:
    case 2: m_op = &GetBlendOp(mode, 0); return;
    case 3: m_op = &kOver; return;
    case 4:
        m_destAlpha.SetInner(&GetBlendOp(mode, 0));
        m_op = &m_destAlpha;
        return;
    default: InternalError(387);
    }
}

CAlphaSource GetBlendOpWithOpacity(int set, int32_t alpha, bool sourceAlpha) {
    (void)set;
    return CAlphaSource::For(sourceAlpha, alpha < 0 ? 0u : static_cast<uint32_t>(alpha));
}
