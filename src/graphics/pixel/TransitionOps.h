#pragma once

// Per-pixel operators of screen transitions, built for one frame from the
// progress x (0 at the start, 1 at the end). Each mixes its computed pixel
// into the destination through an inner blend operator.

#include "graphics/pixel/CBlendOp.h"

#include <cstdint>

class CAlphaSource;

// The shape driven by the several-source loops: the destination and up to
// three source pixels (unused ones may be null).
class CTransitionOp {
public:
    virtual ~CTransitionOp() = default;
    virtual void Apply(uint32_t* dest, const uint32_t* first, const uint32_t* second, const uint32_t* third) const = 0;
    // n pixels side by side, in order, exactly as n calls of Apply (third
    // may be null).
    virtual void ApplyRow(uint32_t* dest, const uint32_t* first, const uint32_t* second, const uint32_t* third,
                          int32_t n) const {
        for (int32_t i = 0; i < n; ++i) Apply(dest + i, first + i, second + i, third ? third + i : nullptr);
    }
};

// Rule-progress parameters shared by the rule operators: a rule level r
// weighs l = r * step - offset, in 1/256 steps.
struct RuleProgress {
    int32_t step = 0;
    int32_t offset = 0;
    // A vague width below 1 has no soft edge to draw: such an operator (and
    // the rule loop) draws nothing.
    bool drawable = false;
    static RuleProgress Make(int32_t vagueness, double progress);
};

// Fades the source toward a colour, then draws it.
class CColorFadeOp : public CBlendOp {
public:
    CColorFadeOp(double progress, const CBlendOp* inner, uint32_t colour);
    void BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const override;
    void BlendOpaque(uint32_t* dest, const uint32_t* source) const override;
    // The row's pixels faded on the vector level in use, then drawn through
    // the inner operator's own row where the weights do not read the source.
    void BlendRow(uint32_t* dest, const uint32_t* source, int32_t n, const CAlphaSource& alpha) const override;

private:
    uint32_t Faded(uint32_t s) const;
    const CBlendOp* m_inner;
    uint32_t m_a, m_w;
    uint32_t m_premultiplied[3]; // a * B, a * G, a * R
};

// Draws a colour with the weight of the rule pixel passed as the source.
class CRuleColorFadeOp : public CBlendOp {
public:
    CRuleColorFadeOp(uint32_t colour, double progress, const CBlendOp* inner, int32_t vagueness);
    void BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const override;
    void BlendOpaque(uint32_t* dest, const uint32_t* source) const override;
    // Under a weight that does not read the pixels (Fixed, Opacity), each
    // rule level's weight is found once and the row drawn through the inner
    // operator's colour row.
    void BlendRow(uint32_t* dest, const uint32_t* source, int32_t n, const CAlphaSource& alpha) const override;

private:
    // The inner operator's weight for a rule level under the draw's weight.
    uint32_t LevelWeight(uint32_t level, uint32_t weight) const;
    const CBlendOp* m_inner;
    RuleProgress m_rule;
    uint32_t m_colour;
};

// Cross-fade from A (progress 0) to B (progress 1). A clear "use alpha" flag
// replaces that picture's alpha by 255.
class CCrossFadeOp : public CTransitionOp {
public:
    CCrossFadeOp(bool useAlphaA, bool useAlphaB, double progress, const CBlendOp* inner, const CAlphaSource* alpha);
    void Apply(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint32_t* unused) const override;

private:
    const CBlendOp* m_inner;
    const CAlphaSource* m_alpha;
    uint32_t m_wA, m_wB, m_forceA, m_forceB;
};

// Cross-fade by a rule picture: the rule's darkest levels change first.
class CRuleCrossFadeOp : public CTransitionOp {
public:
    CRuleCrossFadeOp(bool useAlphaA, bool useAlphaB, bool invert, double progress, const CBlendOp* inner,
                     int32_t vagueness, const CAlphaSource* alpha);
    void Apply(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint32_t* rule) const override;
    void ApplyRow(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint32_t* rule,
                  int32_t n) const override;

private:
    const CBlendOp* m_inner;
    const CAlphaSource* m_alpha;
    RuleProgress m_rule;
    uint32_t m_forceA, m_forceB, m_invert;
    // A's weight per rule level: 0 (B alone) .. 256 (A alone).
    uint16_t m_weightA[256];
};

// Draws S with the weight of the rule pixel.
class CRuleFadeOp : public CTransitionOp {
public:
    CRuleFadeOp(bool invert, double progress, const CBlendOp* inner, int32_t vagueness, const CAlphaSource* alpha);
    void Apply(uint32_t* dest, const uint32_t* source, const uint32_t* rule, const uint32_t* unused) const override;

private:
    const CBlendOp* m_inner;
    const CAlphaSource* m_alpha;
    RuleProgress m_rule;
    uint32_t m_invert;
};
