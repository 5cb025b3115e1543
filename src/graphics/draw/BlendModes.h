#pragma once
#include "graphics/pixel/CAlphaSource.h"
#include "graphics/pixel/CBlendOp.h"

#include <cstdint>
#include <string_view>

// Blend-mode names and the operator lookup of every draw. Modes are numbered
// 1 "Normal" to 29 "PreMulti" (BlendMode); composition kinds are
//   1 ordinary drawing (fast loops allowed),
//   2 the same operator through the generic loops only,
//   3 "Normal" over a destination with alpha of its own (the mode is ignored),
//   4 the mode applied according to the destination's alpha.
//
// The mode operators of the pixel engine carry no state, so one instance per
// mode serves every draw; the two operators that do carry per-draw state (the
// destination-alpha wrapper of kind 4, the tint wrapper) live on the stack of
// the draw that uses them, so nested uses never share one.

// Makes sure the name table exists; later calls do nothing.
void BuildBlendModeNames();
// The mode of a name (exact, case-sensitive), or 0 when the name is unknown.
int BlendModeFromName(std::string_view name);

// Whether drawing `colour` in `mode` can change any destination. False for
// alpha 0 in any mode; otherwise fatal "Internal Error" for a mode outside
// 1..29.
bool BlendColorHasEffect(int mode, uint32_t colour);
// Whether a fill with `colour` in `mode` gives a result that does not depend
// on the destination. Fatal "Internal Error" for a mode outside 1..29.
bool BlendColorIsConstant(int mode, uint32_t colour);

// The operator of a mode 1..29; fatal "Internal Error" outside. `copy`
// (0..3) names one of the table copies a draw may keep apart; the mode
// operators are stateless, so every copy answers the same object.
const CBlendOp& GetBlendOp(int mode, int copy);
// The "over" operator of composition kind 3.
const CBlendOp& GetOverOp();

// The operator of a mode for a composition kind, valid while this object
// lives: kind 4 wraps the mode operator in a destination-alpha composite held
// here. A draw makes one on its stack; it is neither copied nor moved.
class COpForKind {
public:
    // Fatal "Internal Error" for a kind outside 1..4 (or a mode outside 1..29
    // for kinds 1, 2 and 4).
    COpForKind(int mode, int kind);
    COpForKind(const COpForKind&) = delete;
    COpForKind& operator=(const COpForKind&) = delete;

    const CBlendOp& Get() const { return *m_op; }
    operator const CBlendOp&() const { return *m_op; }

private:
    CBlendOpDestAlpha m_destAlpha;
    const CBlendOp* m_op;
};

// The coverage of the generic loops for a draw at `alpha` (the draw state's
// opacity as 0..255, values above 254 meaning opaque) of a source whose alpha
// is or is not significant. `set` is kept for callers that name one; every
// set answers alike.
CAlphaSource GetBlendOpWithOpacity(int set, int32_t alpha, bool sourceAlpha);
