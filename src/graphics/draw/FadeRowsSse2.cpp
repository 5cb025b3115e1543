/*
 * Instantiates the shared fade row template with the SSE2 pixel type and hands its row routines
 * out as plain function pointers. On x86 builds each getter returns the address of a routine of
 * Rows; on other targets the same getters exist but return null.
 */
#include "graphics/draw/FadeRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include "graphics/draw/FadeRowsSimd.h"
#include "graphics/pixel/PixelLanes.h"

using Rows = CFadeRows<PixelsSse2>;

CrossFadeRowFn GetCrossFadeRowSse2() { return &Rows::CrossFade; }
CrossFadeOpacityRowFn GetCrossFadeOpacityRowSse2() { return &Rows::CrossFadeOpacity; }
RuleMixRowFn GetRuleMixRowSse2() { return &Rows::RuleMix; }
RuleBlendRowFn GetRuleBlendRowSse2() { return &Rows::RuleBlend; }
WeightBlendRowFn GetWeightBlendRowSse2() { return &Rows::WeightBlend; }
MixThreeRowFn GetMixThreeRowSse2() { return &Rows::MixThree; }
#else
CrossFadeRowFn GetCrossFadeRowSse2() { return nullptr; }
CrossFadeOpacityRowFn GetCrossFadeOpacityRowSse2() { return nullptr; }
RuleMixRowFn GetRuleMixRowSse2() { return nullptr; }
RuleBlendRowFn GetRuleBlendRowSse2() { return nullptr; }
WeightBlendRowFn GetWeightBlendRowSse2() { return nullptr; }
MixThreeRowFn GetMixThreeRowSse2() { return nullptr; }
#endif
