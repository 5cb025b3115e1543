/*
 * Blend formulas as stateless structs: a kernel's static Apply takes destination d, source s and a
 * weight o, and returns the new pixels, leaving loading, looping and storing to its caller. The
 * small helpers at the top (masks, Mix, Scale, saturation, weights) are the vocabulary the kernels
 * are built from. Add, Sub and the weighted Screen split the work: a Term or U struct weights the
 * source, and a wrapper template combines the result with d. What happens to the alpha lane is
 * part of each kernel's contract: it is kept from d, zeroed, forced to 255 or computed like a
 * colour. The aliases near the end pair formulas with these wrappers, and QM_VECTOR_KERNELS lists
 * the kernel names for code that expands it.
 */
#pragma once

// The per-pixel arithmetic of the specialised loops, written once over a
// lane type V and instantiated for plain code and for each vector unit.
//
// V holds whole pixels widened to 16-bit lanes (blue, green, red, alpha per
// pixel). Its operations follow the vector units exactly: additions and
// products wrap at 16 bits, Shr is logical, Sar/Min/Max/CmpGt are signed,
// and Store packs each lane to a byte with unsigned saturation. Every
// formula below keeps its intermediates within those ranges, so the plain
// lanes and the vector lanes give the same bytes.
//
// Kernels name their family, weighting and arithmetic: P the plain path,
// M the MMX path, S the SSE path; "Poly" marks the polygon loops' combined
// weight (a * (o + 1)) >> 8 where the others use ((a + 1) * o) >> 8.

#include <cstdint>

namespace pixk {

// Lane constants: colour lanes c, alpha lane a.
template <class V> inline V Lanes(uint16_t c, uint16_t a) { return V::Pattern(c, c, c, a); }
template <class V> inline V ColourMask() { return Lanes<V>(0xFFFF, 0); }
template <class V> inline V AlphaMask() { return Lanes<V>(0, 0xFFFF); }
template <class V> inline V Splat(uint16_t x) { return V::Pattern(x, x, x, x); }

// Takes the alpha lane from d whatever the formula left in r, so a kernel can run one formula over
// all four lanes and still preserve the destination alpha.
template <class V> inline V KeepAlpha(V r, V d) { return V::Select(AlphaMask<V>(), d, r); }
template <class V> inline V ZeroAlpha(V r) { return V::And(r, ColourMask<V>()); }
// Gives the alpha lane weight 0. In Mix that returns d's alpha exactly, (da * 256) >> 8, and in
// Scale it yields 0, so a later saturating add or subtract leaves d's alpha alone.
template <class V> inline V ColourOnly(V w) { return V::And(w, ColourMask<V>()); }
template <class V> inline V AlphaOf(V s) { return V::BroadcastAlpha(s); }
// Compares lane by lane. Whole pixels are picked only because callers pass a value that is equal
// in all four lanes of a pixel, such as AlphaOf(s) or a weight made from it.
template <class V> inline V IsValue(V x, uint16_t value) { return V::CmpEq(x, Splat<V>(value)); }

// (s * w + d * (256 - w)) >> 8 per lane; w 0..256.
template <class V> inline V Mix(V s, V d, V w) {
    // The two weights add up to 256, so the sum is at most 255 * 256 = 65280 and fits an unsigned
    // lane. With s = 200, d = 100, w = 128: (25600 + 12800) >> 8 = 150. Weight 0 gives d exactly,
    // but 255 does not reach s: 255 over 0 gives 65025 >> 8 = 254, which is why several kernels
    // select s themselves at alpha 255.
    return V::Shr(V::Add(V::MulLo(s, w), V::MulLo(d, V::Sub(Splat<V>(256), w))), 8);
}
// (x * w) >> 8 per lane.
template <class V> inline V Scale(V x, V w) { return V::Shr(V::MulLo(x, w), 8); }
// trunc(x / 256) for a signed lane value.
template <class V> inline V TruncDiv256(V x) {
    // Sar by 15 is all ones for a negative lane, so 255 is added to negatives only and the floor
    // becomes a truncation. For x = -300: (-300 + 255) >> 8 = -1, where the bare shift would give
    // -2.
    return V::Sar(V::Add(x, V::And(V::Sar(x, 15), Splat<V>(255))), 8);
}
// Both inputs are 0..255, so the sum is at most 510 and the signed Min is a valid clamp.
template <class V> inline V AddSat(V d, V t) { return V::Min(V::Add(d, t), Splat<V>(255)); }
// A difference below zero wraps to a negative signed lane, which the signed Max turns into 0.
template <class V> inline V SubSat(V d, V t) { return V::Max(V::Sub(d, t), Splat<V>(0)); }
template <class V> inline V Inv(V x) { return V::Sub(Splat<V>(255), x); }

// Combined weights of the AlphaFade loops.
template <class V> inline V WeightFlat(V a, V o) { return V::Shr(V::MulLo(V::Add(a, Splat<V>(1)), o), 8); }
// Differs from WeightFlat in rounding: a = 1, o = 128 gives 129 >> 8 = 0 here but (2 * 128) >> 8 =
// 1 there. Both reach 255 when a and o are 255.
template <class V> inline V WeightPoly(V a, V o) { return V::Shr(V::MulLo(a, V::Add(o, Splat<V>(1))), 8); }
// Has no + 1, so its largest result is (255 * 255) >> 8 = 254. Kernels using it therefore need no
// case for weight 255.
template <class V> inline V WeightSimd(V a, V o) { return V::Shr(V::MulLo(a, o), 8); }

// ---- Copy -----------------------------------------------------------------

struct CopyOpaque {
    template <class V> static V Apply(V, V s, V) { return s; }
};
struct CopyFadeP {
    // The mix runs over all four lanes and the alpha result is then thrown away, leaving 0.
    template <class V> static V Apply(V d, V s, V o) { return ZeroAlpha(Mix(s, d, o)); }
};
struct CopyFadeM {
    // Same colours as CopyFadeP, but the zero alpha weight makes Mix return d's alpha instead of
    // clearing it.
    template <class V> static V Apply(V d, V s, V o) { return Mix(s, d, ColourOnly(o)); }
};
struct CopyHalfP {
    // Adds before halving, which 16-bit lanes allow, so the low bits carry: 3 and 5 give 4.
    template <class V> static V Apply(V d, V s, V) { return ZeroAlpha(V::Shr(V::Add(s, d), 1)); }
};
struct CopyHalfM {
    // Halves each side first and so loses both low bits: 3 and 5 give 1 + 2 = 3, one less than
    // CopyHalfP.
    template <class V> static V Apply(V d, V s, V) { return ZeroAlpha(V::Add(V::Shr(s, 1), V::Shr(d, 1))); }
};
struct CopyHalfS {
    // Rounds the average up, 3 and 4 giving 4, and averages the alpha lane too.
    template <class V> static V Apply(V d, V s, V) { return V::Shr(V::Add(V::Add(s, d), Splat<V>(1)), 1); }
};
template <bool Plain>
struct CopyAlphaT {
    // The selects work on whole pixels: alpha 0 returns d with its own alpha, alpha 255 returns s
    // with its alpha. Between them the alpha lane is 0 when Plain, otherwise the same mix as the
    // colours, (a * a + da * (256 - a)) >> 8.
    template <class V> static V Apply(V d, V s, V) {
        const V a = AlphaOf(s);
        const V mixed = Plain ? ZeroAlpha(Mix(s, d, a)) : Mix(s, d, a);
        // The 255 case is needed for an exact copy, since Mix with weight 255 can fall one short
        // of s.
        return V::Select(IsValue(a, 0), d, V::Select(IsValue(a, 255), s, mixed));
    }
};
using CopyAlphaP = CopyAlphaT<true>;
using CopyAlphaM = CopyAlphaT<false>;
template <bool Poly>
struct CopyAlphaFadePT {
    template <class V> static V Apply(V d, V s, V o) {
        const V w = Poly ? WeightPoly(AlphaOf(s), o) : WeightFlat(AlphaOf(s), o);
        // At weight 0 the mixed colours already equal d, but ZeroAlpha would clear the alpha. The
        // select keeps the destination pixel whole.
        return V::Select(IsValue(w, 0), d, ZeroAlpha(Mix(s, d, w)));
    }
};
using CopyAlphaFadeP = CopyAlphaFadePT<false>;
using CopyAlphaFadePolyP = CopyAlphaFadePT<true>;
struct CopyAlphaFadeM {
    template <class V> static V Apply(V d, V s, V o) {
        const V a = AlphaOf(s);
        // Tests a rather than the weight. A small a can still give weight 0, and Mix then returns
        // d anyway, so both routes agree.
        return V::Select(IsValue(a, 0), d, Mix(s, d, ColourOnly(WeightSimd(a, o))));
    }
};

// Over, opaque: the source with its alpha forced to 255.
struct OverOpaque {
    // OR is enough to force the value because the alpha lane holds at most 255, all of whose bits
    // are set.
    template <class V> static V Apply(V, V s, V) { return V::Or(s, Lanes<V>(0, 255)); }
};

// ---- Add and Sub ----------------------------------------------------------
// Each weighting yields the term t; Add and Sub then combine it with d.

struct TermOpaque {
    // Passes the source alpha through as well. AddSub then adds or subtracts it like a colour,
    // while AddSubKeep discards the result.
    template <class V> static V Term(V s, V) { return s; }
};
struct TermFadeP { // colour lanes (s * o) >> 8, alpha lane 0
    template <class V> static V Term(V s, V o) { return Scale(s, ColourOnly(o)); }
};
struct TermHalfP {
    // Rounds down, 255 giving 127, and contributes nothing to alpha.
    template <class V> static V Term(V s, V) { return ZeroAlpha(V::Shr(s, 1)); }
};
struct TermHalfS {
    // Rounds up in all four lanes, 255 giving 128, so unlike TermHalfP it also yields an alpha
    // term.
    template <class V> static V Term(V s, V) { return V::Shr(V::Add(s, Splat<V>(1)), 1); }
};
struct TermAlphaP { // a = 255 gives s itself
    template <class V> static V Term(V s, V) {
        const V a = AlphaOf(s);
        // Without the select an opaque white pixel would contribute (255 * 255) >> 8 = 254 instead
        // of 255.
        return ZeroAlpha(V::Select(IsValue(a, 255), s, Scale(s, a)));
    }
};
struct TermAlphaM {
    // Has no exception for alpha 255, so 255 becomes 254. The alpha lane yields (a * a) >> 8.
    template <class V> static V Term(V s, V) { return Scale(s, AlphaOf(s)); }
};
template <int Kind> // 0 flat plain, 1 polygon plain, 2 processor paths
struct TermAlphaFade {
    template <class V> static V Term(V s, V o) {
        const V a = AlphaOf(s);
        // Kind is a template constant, so the choice is fixed per instantiation. The three
        // formulas round differently and cannot be swapped without changing output bytes.
        const V w = Kind == 0 ? WeightFlat(a, o) : Kind == 1 ? WeightPoly(a, o) : WeightSimd(a, o);
        return Scale(s, ColourOnly(w));
    }
};

template <class T, bool Add>
struct AddSub {
    // Combines all four lanes. The destination alpha survives here only when the term's alpha lane
    // is 0, as with TermAlphaFade.
    template <class V> static V Apply(V d, V s, V o) {
        const V t = T::Term(s, o);
        return Add ? AddSat(d, t) : SubSat(d, t);
    }
};
// The plain paths never write the alpha byte.
template <class T, bool Add>
struct AddSubKeep {
    template <class V> static V Apply(V d, V s, V o) { return KeepAlpha(AddSub<T, Add>::Apply(d, s, o), d); }
};

// ---- Multiply -------------------------------------------------------------
// Plain and MMX give the same colours; MMX also computes the alpha lane.

// t = 255 - (((255 - s) * w) >> 8), d = (t * d) >> 8.
template <class V> inline V MultiplyWeighted(V d, V s, V w) { return Scale(Inv(Scale(Inv(s), w)), d); }

struct MultiplyOpaqueM {
    // Shifting by 8 divides by 256, not 255, so a white source still darkens: d = 100 gives (255 *
    // 100) >> 8 = 99. The two alphas are multiplied the same way.
    template <class V> static V Apply(V d, V s, V) { return Scale(s, d); }
};
struct MultiplyFadeM {
    // The zero alpha weight makes t = 255 in that lane, so alpha becomes (255 * da) >> 8: 255
    // turns into 254 rather than staying put.
    template <class V> static V Apply(V d, V s, V o) { return MultiplyWeighted(d, s, ColourOnly(o)); }
};
struct MultiplyHalfM { // colour ((s >> 1) + 128), alpha lane adds 0
    template <class V> static V Apply(V d, V s, V) { return Scale(V::Add(V::Shr(s, 1), Lanes<V>(128, 0)), d); }
};
struct MultiplyAlphaM {
    // Alpha 0 is not skipped: t is then 255, and a nonzero d drops by one.
    template <class V> static V Apply(V d, V s, V) { return MultiplyWeighted(d, s, AlphaOf(s)); }
};
struct MultiplyAlphaFadeM { // opacity first, alpha second; alpha lane weight 0
    template <class V> static V Apply(V d, V s, V o) {
        // Each Scale rounds down, so the order matters. With 255 - s = 255, o = 129 and a = 2, the
        // opacity first gives 128 and then 256 >> 8 = 1; the alpha first would give 1 and then 0.
        const V far = Scale(Scale(Inv(s), ColourOnly(o)), AlphaOf(s));
        return Scale(Inv(far), d);
    }
};
template <class M>
struct KeepAlphaOf {
    // Lets the plain path share a formula that also computes alpha: the wrapped kernel runs on all
    // lanes and its alpha result is replaced by d's.
    template <class V> static V Apply(V d, V s, V o) { return KeepAlpha(M::Apply(d, s, o), d); }
};
template <class M>
struct ZeroAlphaOf {
    template <class V> static V Apply(V d, V s, V o) { return ZeroAlpha(M::Apply(d, s, o)); }
};

// ---- Screen ---------------------------------------------------------------

// 255 - (((f) * (255 - d)) >> 8)
template <class V> inline V ScreenWith(V d, V f) { return Inv(Scale(f, Inv(d))); }

struct ScreenOpaque {
    // A black source is not neutral: the factor is 255, so d = 100 gives 255 - ((255 * 155) >> 8)
    // = 101. A d of 255 stays 255.
    template <class V> static V Apply(V d, V s, V) { return ScreenWith(d, Inv(s)); }
};
struct ScreenHalf { // u = s >> 1 with 255 - u; alpha lane u = a >> 1
    template <class V> static V Apply(V d, V s, V) { return ScreenWith(d, Inv(V::Shr(s, 1))); }
};
// The weighted u of each weighting, colour lanes; alpha lane per the path.
struct ScreenUFade {
    // The alpha lane of u is 0, which ScreenWeightedM turns into a factor of 255 there.
    template <class V> static V U(V s, V o) { return Scale(s, ColourOnly(o)); }
};
struct ScreenUAlpha {
    template <class V> static V U(V s, V) { return Scale(s, AlphaOf(s)); }
};
struct ScreenUAlphaFade {
    // Two roundings down, opacity before alpha; changing the order can change the bytes.
    template <class V> static V U(V s, V o) { return Scale(Scale(s, ColourOnly(o)), AlphaOf(s)); }
};
template <class U>
struct ScreenWeightedP { // 256 - u
    template <class V> static V Apply(V d, V s, V o) {
        // With u = 0 the factor is 256 and d's colours come back exactly. The product is at most
        // 256 * 255 = 65280, so it still fits the lane.
        return ZeroAlpha(ScreenWith(d, V::Sub(Splat<V>(256), U::U(s, o))));
    }
};
template <class U>
struct ScreenWeightedM { // 255 - u in all four lanes
    // The factor is one lower than in ScreenWeightedP, so u = 0 raises any d below 255 by one, in
    // the alpha lane too.
    template <class V> static V Apply(V d, V s, V o) { return ScreenWith(d, Inv(U::U(s, o))); }
};

// ---- Overlay --------------------------------------------------------------

// Plain path: split at d <= 128, move toward 128 by f (signed lanes).
template <class V> inline V OverlayPlainF(V d, V f) {
    // f is the signed move, -128..127, so 128 + f is 0..255. At f = 0 both halves return d
    // exactly. Both are computed for every lane, and even for the half not taken the products fit
    // 16 unsigned bits.
    const V low = V::Shr(V::MulLo(V::Add(Splat<V>(128), f), d), 7);
    const V high = Inv(V::Shr(V::MulLo(V::Sub(Splat<V>(128), f), Inv(d)), 7));
    return ZeroAlpha(V::Select(V::CmpGt(d, Splat<V>(128)), high, low));
}
struct OverlayOpaqueP {
    template <class V> static V Apply(V d, V s, V) {
        const V low = V::Shr(V::MulLo(s, d), 7);
        const V high = Inv(V::Shr(V::MulLo(Inv(s), Inv(d)), 7));
        // The factors are s and 255 - s here, not 128 + f and 128 - f, so this is not
        // OverlayPlainF with f = s - 128: the upper factor is one smaller.
        return ZeroAlpha(V::Select(V::CmpGt(d, Splat<V>(128)), high, low));
    }
};
struct OverlayFadeP {
    template <class V> static V Apply(V d, V s, V o) {
        // (s - 128) * o lies between -32640 and 32385, within a signed lane. Truncating toward
        // zero treats both sides of 128 alike: with o = 100, s = 127 and s = 129 both give f = 0.
        return OverlayPlainF(d, TruncDiv256(V::MulLo(V::Sub(s, Splat<V>(128)), o)));
    }
};
struct OverlayHalfP {
    template <class V> static V Apply(V d, V s, V) {
        // The low and high factors each floor their own halved distance, so odd distances differ
        // between them. s = 127 gives 128 here but 128 - (-1) = 129 in the high half.
        const V low = V::Shr(V::MulLo(V::Sub(Splat<V>(128), V::Sar(V::Sub(Splat<V>(128), s), 1)), d), 7);
        const V high = Inv(V::Shr(V::MulLo(V::Sub(Splat<V>(128), V::Sar(V::Sub(s, Splat<V>(128)), 1)), Inv(d)), 7));
        return ZeroAlpha(V::Select(V::CmpGt(d, Splat<V>(128)), high, low));
    }
};
struct OverlayAlphaP {
    template <class V> static V Apply(V d, V s, V) {
        // Alpha 0 gives f = 0 and leaves the colours as they were, yet OverlayPlainF still clears
        // the alpha byte.
        return OverlayPlainF(d, TruncDiv256(V::MulLo(V::Sub(s, Splat<V>(128)), AlphaOf(s))));
    }
};
struct OverlayAlphaFadeP {
    template <class V> static V Apply(V d, V s, V o) {
        // Opacity first, then alpha, truncating toward zero after each. Dividing by 256 in between
        // keeps the second product within a signed lane.
        const V f = TruncDiv256(V::MulLo(TruncDiv256(V::MulLo(V::Sub(s, Splat<V>(128)), o)), AlphaOf(s)));
        return OverlayPlainF(d, f);
    }
};

// MMX path: split at d < 128, each half floors its own move toward 128.
// w is the per-lane weight (0 leaves the lane unchanged).
template <class V> inline V OverlayWeightedM(V d, V s, V w) {
    const V c128 = Splat<V>(128);
    // Sar floors, so negative moves round away from zero: with s = 127 and w = 100 this half gets
    // 128 - 0, the high half 128 - (-1) = 129. Products stay within a signed lane for w up to 255.
    const V low = V::Shr(V::MulLo(V::Sub(c128, V::Sar(V::MulLo(V::Sub(c128, s), w), 8)), d), 7);
    const V high = Inv(V::Shr(V::MulLo(V::Sub(c128, V::Sar(V::MulLo(V::Sub(s, c128), w), 8)), Inv(d)), 7));
    return V::Select(V::CmpGt(Splat<V>(128), d), low, high);
}
struct OverlayOpaqueM {
    template <class V> static V Apply(V d, V s, V) {
        const V low = V::Shr(V::MulLo(s, d), 7);
        const V high = Inv(V::Shr(V::MulLo(Inv(s), Inv(d)), 7));
        // A d of exactly 128 takes the high half here and the low half in OverlayOpaqueP. With s =
        // 0 that gives 255 - ((255 * 127) >> 7) = 2 instead of 0. The alpha lane goes through the
        // same formula.
        return V::Select(V::CmpGt(Splat<V>(128), d), low, high);
    }
};
struct OverlayFadeM {
    template <class V> static V Apply(V d, V s, V o) { return OverlayWeightedM(d, s, ColourOnly(o)); }
};
struct OverlayHalfM {
    template <class V> static V Apply(V d, V s, V) {
        const V c128 = Splat<V>(128);
        // Floors (128 + s) / 2, where OverlayHalfP rounds up: s = 127 gives 127 here and 128
        // there. The high half is the same in both.
        const V low = V::Shr(V::MulLo(V::Shr(V::Add(c128, s), 1), d), 7);
        const V high = Inv(V::Shr(V::MulLo(V::Sub(c128, V::Sar(V::Sub(s, c128), 1)), Inv(d)), 7));
        return V::Select(V::CmpGt(c128, d), low, high);
    }
};
struct OverlayAlphaM {
    // The alpha lane is blended too, with a as both source and weight. Alpha 0 needs no select,
    // because weight 0 returns d in either half.
    template <class V> static V Apply(V d, V s, V) { return OverlayWeightedM(d, s, AlphaOf(s)); }
};
struct OverlayAlphaFadeM { // alpha first, opacity second; alpha lane weight 0
    template <class V> static V Apply(V d, V s, V o) {
        const V c128 = Splat<V>(128);
        const V a = AlphaOf(s), oc = ColourOnly(o);
        // Both shifts floor, so a small negative move does not fade out: s = 129, a = 255 gives
        // -1, and o = 100 then gives -100 >> 8 = -1 again.
        const V moveLow = V::Sar(V::MulLo(V::Sar(V::MulLo(V::Sub(c128, s), a), 8), oc), 8);
        const V moveHigh = V::Sar(V::MulLo(V::Sar(V::MulLo(V::Sub(s, c128), a), 8), oc), 8);
        const V low = V::Shr(V::MulLo(V::Sub(c128, moveLow), d), 7);
        const V high = Inv(V::Shr(V::MulLo(V::Sub(c128, moveHigh), Inv(d)), 7));
        return V::Select(V::CmpGt(c128, d), low, high);
    }
};

// ---- HardLight (plain path only; alpha byte untouched) --------------------

template <class V> inline V HardLightCore(V d, V x) {
    // The overlay formula with the roles swapped: the half is chosen by the source value x, not by
    // d. x must be 0..255.
    const V low = V::Shr(V::MulLo(x, d), 7);
    const V high = Inv(V::Shr(V::MulLo(Inv(x), Inv(d)), 7));
    return V::Select(V::CmpGt(Splat<V>(128), x), low, high);
}
template <class V> inline V TowardMiddle(V s, V w) {
    // Pulls s toward 128: weight 0 gives 128, and s = 0 with w = 128 gives 128 - 64 = 64. Weight
    // 255 does not quite restore s, since s = 0 gives 128 - 127 = 1, so callers handle it apart. w
    // must not exceed 255, or 128 * w leaves the signed range.
    return V::Sub(Splat<V>(128), V::Sar(V::MulLo(V::Sub(Splat<V>(128), s), w), 8));
}
struct HardLightOpaque {
    template <class V> static V Apply(V d, V s, V) { return KeepAlpha(HardLightCore(d, s), d); }
};
struct HardLightFade {
    template <class V> static V Apply(V d, V s, V o) { return KeepAlpha(HardLightCore(d, TowardMiddle(s, o)), d); }
};
struct HardLightAlpha {
    template <class V> static V Apply(V d, V s, V) {
        const V a = AlphaOf(s);
        const V r = V::Select(IsValue(a, 255), HardLightCore(d, s), HardLightCore(d, TowardMiddle(s, a)));
        // This select is needed: alpha 0 makes x = 128, and HardLightCore does not return d for
        // that. With d = 0 it gives 255 - ((127 * 255) >> 7) = 2.
        return V::Select(IsValue(a, 0), d, KeepAlpha(r, d));
    }
};
template <bool Poly>
struct HardLightAlphaFadeT {
    template <class V> static V Apply(V d, V s, V o) {
        // w = 255 (opacity 255, which callers send to the Alpha loop) is opaque.
        const V w = Poly ? WeightPoly(AlphaOf(s), o) : WeightFlat(AlphaOf(s), o);
        const V x = V::Select(IsValue(w, 255), s, TowardMiddle(s, w));
        // Weight 0 needs its own case for the same reason as in HardLightAlpha: a source pulled
        // fully to 128 would still alter d.
        return V::Select(IsValue(w, 0), d, KeepAlpha(HardLightCore(d, x), d));
    }
};

// ---- Darken and Lighten ---------------------------------------------------

// Plain weighted step: Darken d - (((d - s + 1) * w) >> 8) where s < d;
// Lighten d + ceil((s - d - 1) * w / 256) where s > d (the floor of the
// negative product), both in unsigned lanes.
template <bool Dark, class V> inline V DarkLightStep(V d, V s, V w) {
    if (Dark) {
        // The + 1 makes weight 255 land exactly on s: d = 255, s = 0 gives (256 * 255) >> 8 = 255.
        // That product, 65280, is also the largest, so w must stay at or below 255. With d = 100,
        // s = 50, w = 128 the step is 6528 >> 8 = 25.
        const V step = V::Shr(V::MulLo(V::Add(V::Sub(d, s), Splat<V>(1)), w), 8);
        // Where s >= d the step may come from a wrapped difference; the compare discards it and
        // keeps d.
        return V::Select(V::CmpGt(d, s), V::Sub(d, step), d);
    }
    // Adding 255 before the shift gives the ceiling. d = 50, s = 100, w = 128 gives (49 * 128 +
    // 255) >> 8 = 25, so 75. At weight 255 the result stops one short of s, and a difference of
    // one does not move d at all.
    const V step = V::Shr(V::Add(V::MulLo(V::Sub(V::Sub(s, d), Splat<V>(1)), w), Splat<V>(255)), 8);
    return V::Select(V::CmpGt(s, d), V::Add(d, step), d);
}
// Lanes hold 0..255, so the signed Min and Max order them correctly.
template <bool Dark, class V> inline V DarkLightPick(V d, V s) { return Dark ? V::Min(d, s) : V::Max(d, s); }

template <bool Dark>
struct DarkLightOpaqueP {
    template <class V> static V Apply(V d, V s, V) { return KeepAlpha(DarkLightPick<Dark>(d, s), d); }
};
template <bool Dark>
struct DarkLightFadeP {
    template <class V> static V Apply(V d, V s, V o) { return KeepAlpha(DarkLightStep<Dark>(d, s, o), d); }
};
template <bool Dark>
struct DarkLightAlphaP {
    template <class V> static V Apply(V d, V s, V) {
        const V a = AlphaOf(s);
        // Lighten needs the direct pick at alpha 255, because its weighted step ends at s - 1
        // there.
        const V r = V::Select(IsValue(a, 255), DarkLightPick<Dark>(d, s), DarkLightStep<Dark>(d, s, a));
        return V::Select(IsValue(a, 0), d, KeepAlpha(r, d));
    }
};
template <bool Dark, bool Poly>
struct DarkLightAlphaFadeP {
    template <class V> static V Apply(V d, V s, V o) {
        const V w = Poly ? WeightPoly(AlphaOf(s), o) : WeightFlat(AlphaOf(s), o);
        // Weight 255 arises when alpha and opacity are both 255, and gets the exact minimum or
        // maximum as in DarkLightAlphaP.
        const V r = V::Select(IsValue(w, 255), DarkLightPick<Dark>(d, s), DarkLightStep<Dark>(d, s, w));
        return V::Select(IsValue(w, 0), d, KeepAlpha(r, d));
    }
};
// Processor paths: mix toward s, then the bytewise minimum (maximum) with d.
template <bool Dark>
struct DarkLightOpaqueS {
    // The alpha lane takes the minimum or maximum as well, unlike DarkLightOpaqueP.
    template <class V> static V Apply(V d, V s, V) { return DarkLightPick<Dark>(d, s); }
};
template <bool Dark>
struct DarkLightFadeS {
    // Mixing moves d toward s in either direction; the pick then cancels moves the wrong way.
    // Weight 0 in the alpha lane mixes to d's alpha, which the pick leaves alone.
    template <class V> static V Apply(V d, V s, V o) { return DarkLightPick<Dark>(d, Mix(s, d, ColourOnly(o))); }
};
template <bool Dark>
struct DarkLightAlphaS {
    template <class V> static V Apply(V d, V s, V) {
        const V a = AlphaOf(s);
        // Mix at weight 255 can fall one below s, so opaque pixels compare with s directly.
        const V r = V::Select(IsValue(a, 255), DarkLightPick<Dark>(d, s), DarkLightPick<Dark>(d, Mix(s, d, a)));
        return V::Select(IsValue(a, 0), d, r);
    }
};
template <bool Dark>
struct DarkLightAlphaFadeS {
    template <class V> static V Apply(V d, V s, V o) {
        const V a = AlphaOf(s);
        // No case for a full weight is needed, since WeightSimd stops at 254.
        const V r = DarkLightPick<Dark>(d, Mix(s, d, ColourOnly(WeightSimd(a, o))));
        return V::Select(IsValue(a, 0), d, r);
    }
};

// ---- Weightings of a bilinear sample (s is the sample) --------------------

struct SmoothFadeScaledP {
    template <class V> static V Apply(V d, V s, V o) { return KeepAlpha(Mix(s, d, o), d); }
};
struct SmoothFadeAllM { // all four lanes with weight o
    template <class V> static V Apply(V d, V s, V o) { return Mix(s, d, o); }
};
struct SmoothAlphaScaledP {
    // Needs no test for alpha 0 or 255: weight 0 mixes to d, and 255 simply goes through the
    // rounding of Mix.
    template <class V> static V Apply(V d, V s, V) { return KeepAlpha(Mix(s, d, AlphaOf(s)), d); }
};
struct SmoothAlphaScaledM {
    template <class V> static V Apply(V d, V s, V) {
        const V a = AlphaOf(s);
        return V::Select(IsValue(a, 0), d, Mix(s, d, a));
    }
};
struct SmoothAlphaPolyP {
    template <class V> static V Apply(V d, V s, V) {
        const V a = AlphaOf(s);
        // Alpha 0 has to be selected last, outside ZeroAlpha, or a fully clear sample would wipe
        // the destination's alpha byte.
        return V::Select(IsValue(a, 0), d, ZeroAlpha(V::Select(IsValue(a, 255), s, Mix(s, d, a))));
    }
};
struct SmoothAlphaPolyM {
    template <class V> static V Apply(V d, V s, V) { return Mix(s, d, AlphaOf(s)); }
};
struct SmoothAlphaFadeScaledP {
    // Uses WeightSimd although it is a plain-path kernel; the polygon variant below uses
    // WeightPoly, so the two differ in rounding.
    template <class V> static V Apply(V d, V s, V o) { return KeepAlpha(Mix(s, d, WeightSimd(AlphaOf(s), o)), d); }
};
struct SmoothAlphaFadeScaledM {
    template <class V> static V Apply(V d, V s, V o) {
        const V w = WeightSimd(AlphaOf(s), o);
        return V::Select(IsValue(w, 0), d, Mix(s, d, w));
    }
};
struct SmoothAlphaFadePolyP {
    template <class V> static V Apply(V d, V s, V o) {
        const V w = WeightPoly(AlphaOf(s), o);
        // The select preserves d's alpha at weight 0, which ZeroAlpha would otherwise clear.
        return V::Select(IsValue(w, 0), d, ZeroAlpha(Mix(s, d, w)));
    }
};
struct SmoothAlphaFadePolyM {
    template <class V> static V Apply(V d, V s, V o) {
        // Keeps d's alpha through a zero weight, so no select or mask is needed afterwards.
        return Mix(s, d, ColourOnly(WeightPoly(AlphaOf(s), o)));
    }
};

// Bilinear Add.
struct AddSmoothFadeScaledM {
    // The alpha lane is scaled and added too, unlike the TermFadeP version, where it contributes
    // nothing.
    template <class V> static V Apply(V d, V s, V o) { return AddSat(d, Scale(s, o)); }
};
struct AddSmoothAlphaScaledP {
    template <class V> static V Apply(V d, V s, V) { return KeepAlpha(AddSat(d, Scale(s, AlphaOf(s))), d); }
};
struct AddSmoothAlphaScaledM {
    template <class V> static V Apply(V d, V s, V) {
        const V a = AlphaOf(s);
        // A zero alpha would add 0 anyway, so the select agrees with the formula.
        return V::Select(IsValue(a, 0), d, AddSat(d, Scale(s, a)));
    }
};
struct AddSmoothAlphaFadeScaledP {
    template <class V> static V Apply(V d, V s, V o) {
        return KeepAlpha(AddSat(d, Scale(s, WeightSimd(AlphaOf(s), o))), d);
    }
};
struct AddSmoothAlphaFadeScaledM {
    template <class V> static V Apply(V d, V s, V o) {
        const V w = WeightSimd(AlphaOf(s), o);
        return V::Select(IsValue(w, 0), d, AddSat(d, Scale(s, w)));
    }
};
struct AddSmoothAlphaFadePolyM {
    template <class V> static V Apply(V d, V s, V o) {
        // The alpha term is 0, so the saturating add returns d's alpha unchanged.
        return AddSat(d, Scale(s, ColourOnly(WeightPoly(AlphaOf(s), o))));
    }
};

// ---- Fills (the source is the colour repeated) ----------------------------

struct HalfKeepP { // (c + d) >> 1, alpha kept
    template <class V> static V Apply(V d, V s, V) { return KeepAlpha(V::Shr(V::Add(s, d), 1), d); }
};
struct ShiftP { // d >> n, alpha kept; n arrives as the weight
    // The third argument is a shift count for ShrBy here, not a blend weight, so the caller must
    // pass n in the form ShrBy expects. The source is ignored.
    template <class V> static V Apply(V d, V, V n) { return KeepAlpha(V::ShrBy(d, n), d); }
};
struct ShiftM { // d >> n, alpha 0
    template <class V> static V Apply(V d, V, V n) { return ZeroAlpha(V::ShrBy(d, n)); }
};
struct ScaleP { // (d * f) >> 8, alpha kept
    // The source is ignored. A factor of 256 would leave d unchanged, while 255 lowers each
    // nonzero colour by one.
    template <class V> static V Apply(V d, V, V f) { return KeepAlpha(Scale(d, f), d); }
};
struct ScaleM { // also alpha (alpha * 255) >> 8
    template <class V> static V Apply(V d, V, V f) {
        // Alpha is scaled by 255 whatever f is, so an alpha of 255 becomes 254 even when the
        // colours are strongly darkened.
        return V::Select(AlphaMask<V>(), Scale(d, Splat<V>(255)), Scale(d, f));
    }
};
template <bool Mmx>
struct FillOverlay { // colour alpha a arrives as the weight
    template <class V> static V Apply(V d, V s, V a) {
        const V f = TruncDiv256(V::MulLo(V::Sub(s, Splat<V>(128)), a));
        const V low = V::Shr(V::MulLo(V::Add(Splat<V>(128), f), d), 7);
        const V high = Inv(V::Shr(V::MulLo(V::Sub(Splat<V>(128), f), Inv(d)), 7));
        // The two variants differ only at d = 128. With s = 0, a = 255, f is -127: the low half
        // gives (1 * 128) >> 7 = 1, the high half 255 - ((255 * 127) >> 7) = 2.
        const V useHigh = Mmx ? V::CmpGt(d, Splat<V>(127)) : V::CmpGt(d, Splat<V>(128));
        return KeepAlpha(V::Select(useHigh, high, low), d);
    }
};

// ---- Names of every vector kernel -----------------------------------------

using AddOpaqueP = AddSubKeep<TermOpaque, true>;
using AddOpaqueS = AddSub<TermOpaque, true>;
using AddFade = AddSubKeep<TermFadeP, true>;
using AddHalfP = AddSubKeep<TermHalfP, true>;
using AddHalfS = AddSub<TermHalfS, true>;
using AddAlphaP = AddSubKeep<TermAlphaP, true>;
using AddAlphaM = AddSub<TermAlphaM, true>;
using AddAlphaFadeP = AddSubKeep<TermAlphaFade<0>, true>;
using AddAlphaFadePolyP = AddSubKeep<TermAlphaFade<1>, true>;
using AddAlphaFadeM = AddSub<TermAlphaFade<2>, true>;
using SubOpaqueP = AddSubKeep<TermOpaque, false>;
using SubOpaqueS = AddSub<TermOpaque, false>;
using SubFade = AddSubKeep<TermFadeP, false>;
using SubHalfP = AddSubKeep<TermHalfP, false>;
using SubHalfS = AddSub<TermHalfS, false>;
using SubAlphaP = AddSubKeep<TermAlphaP, false>;
using SubAlphaM = AddSub<TermAlphaM, false>;
using SubAlphaFadeP = AddSubKeep<TermAlphaFade<0>, false>;
using SubAlphaFadePolyP = AddSubKeep<TermAlphaFade<1>, false>;
using SubAlphaFadeM = AddSub<TermAlphaFade<2>, false>;
using MultiplyOpaqueP = KeepAlphaOf<MultiplyOpaqueM>;
using MultiplyFadeP = KeepAlphaOf<MultiplyFadeM>;
using MultiplyHalfP = KeepAlphaOf<MultiplyHalfM>;
using MultiplyAlphaP = KeepAlphaOf<MultiplyAlphaM>;
using MultiplyAlphaFadeP = KeepAlphaOf<MultiplyAlphaFadeM>;
using ScreenOpaqueP = ZeroAlphaOf<ScreenOpaque>;
using ScreenOpaqueM = ScreenOpaque;
using ScreenHalfP = ZeroAlphaOf<ScreenHalf>;
using ScreenHalfM = ScreenHalf;
using ScreenFadeP = ScreenWeightedP<ScreenUFade>;
using ScreenFadeM = ScreenWeightedM<ScreenUFade>;
using ScreenAlphaP = ScreenWeightedP<ScreenUAlpha>;
using ScreenAlphaM = ScreenWeightedM<ScreenUAlpha>;
using ScreenAlphaFadeP = ScreenWeightedP<ScreenUAlphaFade>;
using ScreenAlphaFadeM = ScreenWeightedM<ScreenUAlphaFade>;
using HardLightAlphaFade = HardLightAlphaFadeT<false>;
using HardLightAlphaFadePoly = HardLightAlphaFadeT<true>;
using DarkenOpaqueP = DarkLightOpaqueP<true>;
using DarkenFadeP = DarkLightFadeP<true>;
using DarkenAlphaP = DarkLightAlphaP<true>;
using DarkenAlphaFadeP = DarkLightAlphaFadeP<true, false>;
using DarkenAlphaFadePolyP = DarkLightAlphaFadeP<true, true>;
using DarkenOpaqueS = DarkLightOpaqueS<true>;
using DarkenFadeS = DarkLightFadeS<true>;
using DarkenAlphaS = DarkLightAlphaS<true>;
using DarkenAlphaFadeS = DarkLightAlphaFadeS<true>;
using LightenOpaqueP = DarkLightOpaqueP<false>;
using LightenFadeP = DarkLightFadeP<false>;
using LightenAlphaP = DarkLightAlphaP<false>;
using LightenAlphaFadeP = DarkLightAlphaFadeP<false, false>;
using LightenAlphaFadePolyP = DarkLightAlphaFadeP<false, true>;
using LightenOpaqueS = DarkLightOpaqueS<false>;
using LightenFadeS = DarkLightFadeS<false>;
using LightenAlphaS = DarkLightAlphaS<false>;
using LightenAlphaFadeS = DarkLightAlphaFadeS<false>;
using AddSmoothFadeScaledP = AddSubKeep<TermFadeP, true>;
using AddSmoothAlphaPolyP = AddSubKeep<TermAlphaP, true>;
using AddSmoothAlphaPolyM = AddSub<TermAlphaM, true>;
using AddSmoothAlphaFadePolyP = AddSubKeep<TermAlphaFade<1>, true>;
using ScreenKeep = KeepAlphaOf<ScreenOpaque>;
using FillOverlayP = FillOverlay<false>;
using FillOverlayM = FillOverlay<true>;

} // namespace pixk

// Every kernel that has vector forms, in table order.
#define QM_VECTOR_KERNELS(X) \
    X(CopyOpaque) X(CopyFadeP) X(CopyFadeM) X(CopyHalfP) X(CopyHalfM) X(CopyHalfS) X(CopyAlphaP) X(CopyAlphaM) \
    X(CopyAlphaFadeP) X(CopyAlphaFadePolyP) X(CopyAlphaFadeM) X(OverOpaque) \
    X(AddOpaqueP) X(AddOpaqueS) X(AddFade) X(AddHalfP) X(AddHalfS) X(AddAlphaP) X(AddAlphaM) X(AddAlphaFadeP) \
    X(AddAlphaFadePolyP) X(AddAlphaFadeM) \
    X(SubOpaqueP) X(SubOpaqueS) X(SubFade) X(SubHalfP) X(SubHalfS) X(SubAlphaP) X(SubAlphaM) X(SubAlphaFadeP) \
    X(SubAlphaFadePolyP) X(SubAlphaFadeM) \
    X(MultiplyOpaqueP) X(MultiplyFadeP) X(MultiplyHalfP) X(MultiplyAlphaP) X(MultiplyAlphaFadeP) \
    X(MultiplyOpaqueM) X(MultiplyFadeM) X(MultiplyHalfM) X(MultiplyAlphaM) X(MultiplyAlphaFadeM) \
    X(ScreenOpaqueP) X(ScreenOpaqueM) X(ScreenHalfP) X(ScreenHalfM) X(ScreenFadeP) X(ScreenFadeM) X(ScreenAlphaP) \
    X(ScreenAlphaM) X(ScreenAlphaFadeP) X(ScreenAlphaFadeM) \
    X(OverlayOpaqueP) X(OverlayFadeP) X(OverlayHalfP) X(OverlayAlphaP) X(OverlayAlphaFadeP) \
    X(OverlayOpaqueM) X(OverlayFadeM) X(OverlayHalfM) X(OverlayAlphaM) X(OverlayAlphaFadeM) \
    X(HardLightOpaque) X(HardLightFade) X(HardLightAlpha) X(HardLightAlphaFade) X(HardLightAlphaFadePoly) \
    X(DarkenOpaqueP) X(DarkenFadeP) X(DarkenAlphaP) X(DarkenAlphaFadeP) X(DarkenAlphaFadePolyP) X(DarkenOpaqueS) \
    X(DarkenFadeS) X(DarkenAlphaS) X(DarkenAlphaFadeS) \
    X(LightenOpaqueP) X(LightenFadeP) X(LightenAlphaP) X(LightenAlphaFadeP) X(LightenAlphaFadePolyP) \
    X(LightenOpaqueS) X(LightenFadeS) X(LightenAlphaS) X(LightenAlphaFadeS) \
    X(SmoothFadeScaledP) X(SmoothFadeAllM) X(SmoothAlphaScaledP) X(SmoothAlphaScaledM) X(SmoothAlphaPolyP) \
    X(SmoothAlphaPolyM) X(SmoothAlphaFadeScaledP) X(SmoothAlphaFadeScaledM) X(SmoothAlphaFadePolyP) \
    X(SmoothAlphaFadePolyM) \
    X(AddSmoothFadeScaledP) X(AddSmoothFadeScaledM) X(AddSmoothAlphaScaledP) X(AddSmoothAlphaScaledM) \
    X(AddSmoothAlphaPolyP) X(AddSmoothAlphaPolyM) X(AddSmoothAlphaFadeScaledP) X(AddSmoothAlphaFadeScaledM) \
    X(AddSmoothAlphaFadePolyP) X(AddSmoothAlphaFadePolyM) \
    X(HalfKeepP) X(ShiftP) X(ShiftM) X(ScaleP) X(ScaleM) X(FillOverlayP) X(FillOverlayM) X(ScreenKeep)
