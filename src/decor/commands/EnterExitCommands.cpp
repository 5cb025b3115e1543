/*
 * Plays entry and exit effects on a decor by deriving a temporary draw state from eased progress.
 * Begin decides whether the action applies, fires the begin callback, switches the effect on and,
 * for Enter and Exit, captures size and origin. Step advances the tween and hands the resulting
 * state to the decor; the finish switches the effect off and fires the end callback. Enter and
 * Exit finish inside Step, the cross-fade in End. The entered flag is set when an entry begins but
 * cleared only when an exit finishes, which is why Enter also has to ask IsDecorExiting.
 */
#include "decor/commands/EnterExitCommands.h"

#include "core/CRandom.h"
#include "decor/CDecorNode.h"
#include "graphics/draw/CDrawState.h"

#include <cmath>
#include <cstring>

namespace {
constexpr double kPi = 3.141592653589793;

struct CStyleName {
    const char* name;
    int32_t code;
};
// Reading and listing both walk this table, so a style added here is accepted and listed together.
// EffectAt indexes its parameter rows by distance from the first code of a family, so the plain,
// Soft and Hard codes must stay consecutive.
constexpr CStyleName kEnterStyles[] = {
    {"Instant", kEnterInstant}, {"Fade", kEnterFade}, {"Tap", kEnterTap}, {"TapSoft", kEnterTapSoft},
    {"TapHard", kEnterTapHard}, {"Shock", kEnterShock}, {"ShockSoft", kEnterShockSoft},
    {"ShockHard", kEnterShockHard}, {"Bound", kEnterBound}, {"BoundSoft", kEnterBoundSoft},
    {"BoundHard", kEnterBoundHard}, {"Expand", kEnterExpand}, {"ExpandSoft", kEnterExpandSoft},
    {"ExpandHard", kEnterExpandHard}, {"Shrink", kEnterShrink}, {"ShrinkSoft", kEnterShrinkSoft},
    {"ShrinkHard", kEnterShrinkHard}, {"Push", kEnterPush}, {"PushSoft", kEnterPushSoft},
    {"PushHard", kEnterPushHard}, {"Shake", kEnterShake}, {"ShakeSoft", kEnterShakeSoft},
    {"ShakeHard", kEnterShakeHard},
};
// Compared in this order.
constexpr CStyleName kExitStyles[] = {{"Instant", kExitInstant}, {"Fade", kExitFade}, {"Tap", kExitTap},
                                      {"Bound", kExitBound},     {"Expand", kExitExpand}, {"Shock", kExitShock}};

// The match is exact and case-sensitive. 0 can stand for "not found" because the style codes start
// at 1.
template <size_t N>
int32_t FindStyle(const std::string& name, const CStyleName (&table)[N]) {
    for (const CStyleName& entry : table) {
        if (name == entry.name) return entry.code;
    }
    return 0;
}

// Shared by all Enter actions; ResetRun raises it before use, so the first number given out is 1.
uint32_t g_enterSerial = 0;
} // namespace

int32_t ReadEnterExitStyle(const std::string& name) { return FindStyle(name, kEnterStyles); }
int32_t ReadExitStyle(const std::string& name) { return FindStyle(name, kExitStyles); }

std::vector<std::string> ListEnterStyles() {
    std::vector<std::string> names;
    for (const CStyleName& entry : kEnterStyles) names.push_back(entry.name);
    return names;
}

std::vector<std::string> ListExitStyles() {
    std::vector<std::string> names;
    for (const CStyleName& entry : kExitStyles) names.push_back(entry.name);
    return names;
}

// Looks at the action sitting in the enter/exit slot, so it must be asked before a new action
// takes that slot. A decor that is no CDecorNode, or a slot without such an action, counts as not
// exiting.
bool IsDecorExiting(CDecor& decor) {
    auto* node = dynamic_cast<CDecorNode*>(&decor);
    if (!node) return false;
    auto* running = dynamic_cast<CEnterExitCommand*>(node->GetAction(CDecorNode::ESlot::kEnterExit));
    return running && running->IsExiting();
}

void SetEffectOn(CDecor& decor, bool on) {
    // Without a change nothing is invalidated or notified, so repeated calls cost nothing.
    if (decor.IsExtraActive() == on) return;
    // Invalidate comes before the switch, while the decor still has its old look; OnChanged
    // follows once the new state holds.
    decor.Invalidate(nullptr, true);
    decor.SetExtraActive(on);
    decor.OnChanged();
}

// ---- Shared --------------------------------------------------------------------

CEnterExitCommand::CEnterExitCommand(int32_t time, int32_t style, bool all, EasingFunction easing)
    : CTimedMotion(1, static_cast<uint32_t>(time), easing), m_style(style), m_all(all) {}

// Clearing the flag makes IsRunning, IsStarted and GetRestTime report an idle action until Begin
// accepts again.
void CEnterExitCommand::ResetRun() {
    CTimedMotion::ResetRun();
    m_accepted = false;
}

// Called from Begin only, so a picture resized during the effect keeps the centre it started with.
// The origin is the negated origin offset.
void CEnterExitCommand::ReadGeometry(CDecor& decor) {
    decor.GetSize(m_width, m_height);
    m_originX = -decor.GetOriginOffsetX();
    m_originY = -decor.GetOriginOffsetY();
}

// The translation cancels the shift that scaling about the origin would cause. With width 100,
// origin 0 and scaleX 0.5, cx is 50 and the translation 25, so the centre maps to 50 * 0.5 + 25 =
// 50. The halving is an integer division: width 101 also gives 50.
CDrawState CEnterExitCommand::EffectState(double scaleX, double scaleY, double offsetX, double offsetY,
                                          double opacity) const {
    // Scaling about the picture's centre, measured from the origin the
    // effect state applies at.
    const double cx = m_width / 2 - m_originX;
    const double cy = m_height / 2 - m_originY;
    CDrawState state;
    state.m[0][0] = scaleX;
    state.m[1][1] = scaleY;
    state.m[2][0] = cx * (1 - scaleX) + offsetX;
    state.m[2][1] = cy * (1 - scaleY) + offsetY;
    state.translateOnly = scaleX == 1 && scaleY == 1;
    state.opacity = opacity;
    return state;
}

namespace {
// Tap and Push: (m, n) in pixels of a w x h picture.
bool TapScale(double p, double m, double n, int32_t w, int32_t h, double& sx, double& sy, double& opacity) {
    // An empty picture would divide by zero. The outputs keep the caller's values, so the effect
    // then shows at full size and opacity.
    if (w == 0 || h == 0) return false;
    const double ax = m / w, ay = m / h, bx = n / w, by = n / h;
    // The first 66 percent runs v from 0 to 1: the scale goes from 1 - n/w to 1 with a bulge of
    // m/w on top, while opacity rises. With w = 240, m = 8 and n = 24 it starts at 0.9.
    if (p < 0.66) {
        const double v = p * 1.5151515151515151;
        sx = (1 - bx) + bx * std::sin(kPi / 2 * v) + ax * std::sin(kPi * v);
        sy = (1 - by) + by * std::sin(kPi / 2 * v) + ay * std::sin(kPi * v);
        opacity *= v;
    } else if (p < 1) {
        // One half sine over the remaining 34 percent: the scale dips to 1 - m/(2w) at p = 0.83
        // and is back at 1 when the effect ends.
        const double s = std::sin((p - 0.66) * 2.941176470588235 * kPi);
        sx = 1 - s * ax * 0.5;
        sy = 1 - s * ay * 0.5;
    }
    return true;
}

// Shock: a swing up to 1 + a, then a damped wobble of height b.
void ShockScale(double p, double a, double b, double& scale, double& opacity) {
    // A full sine period: 1 + a at p = 0.125, 1 - a at 0.375, and 1 again at 0.5, where the wobble
    // takes over without a jump.
    if (p < 0.5) {
        scale = 1 + a * std::sin(2 * p * 2 * kPi);
        opacity *= 2 * p;
    } else if (p < 1) {
        const double m = 2 * p - 1;
        // The factor m * (1 - m) is 0 at both ends and at most 0.25, so b = 0.15 peaks at 1.0375
        // when m = 0.5.
        scale = 1 + b * m * (1 - m) * std::cos(4 * kPi * m);
    }
}
} // namespace

// ---- Enter ---------------------------------------------------------------------

CEnterCommand::CEnterCommand(int32_t time, int32_t style, bool all, EasingFunction easing)
    : CEnterExitCommand(style == kEnterInstant ? 0 : time, style, all, easing) {}

void CEnterCommand::ResetRun() {
    CEnterExitCommand::ResetRun();
    // A new number for each run gives two Shake entries at the same progress different seeds.
    m_serial = ++g_enterSerial;
}

bool CEnterCommand::Begin(CDecor& decor) {
    // Must be decided before SetEntered below changes the answer. A decor in the middle of its
    // exit is still flagged as entered, hence the second test.
    m_accepted = !decor.IsEntered() || IsDecorExiting(decor);
    if (!decor.IsEntered()) decor.SetEntered(true, false);
    // Done even when the entry is refused, so an Enter for the whole subtree still reaches the
    // descendants of a decor already shown.
    if (m_all) decor.SetEntered(true, true);
    if (!m_accepted) return false;
    decor.OnEnterBegin(0);
    SetEffectOn(decor, true);
    ReadGeometry(decor);
    return true;
}

void CEnterCommand::Step(CDecor& decor, uint32_t milliseconds) {
    if (!m_accepted) return;
    // The tween is advanced by hand to learn how much time is left over: at 90 of 100 ms, a step
    // of 30 leaves 20 for OnEnterEnd. An Instant entry has a total of 0 and passes on its whole
    // first step. The 64-bit sum cannot wrap.
    const uint64_t sum = uint64_t{m_tween.current} + milliseconds;
    uint32_t leftover = 0;
    if (sum >= m_tween.total) {
        leftover = static_cast<uint32_t>(std::min<uint64_t>(sum - m_tween.total, UINT32_MAX));
        m_tween.current = m_tween.total;
    } else {
        m_tween.current = static_cast<uint32_t>(sum);
    }
    if (m_tween.current < m_tween.total) {
        decor.SetExtraTransform(EffectAt(Progress()));
        return;
    }
    // No transform is set for the final step; with the effect off the decor shows in its plain
    // state.
    SetEffectOn(decor, false);
    decor.OnEnterEnd(leftover);
}

CDrawState CEnterCommand::EffectAt(double p) const {
    double sx = 1, sy = 1, dx = 0, dy = 0, opacity = 1;
    switch (m_style) {
    case kEnterFade: opacity = p; break;
    case kEnterTap:
    case kEnterTapSoft:
    case kEnterTapHard:
    case kEnterPush:
    case kEnterPushSoft:
    case kEnterPushHard: {
        // Rows are plain, Soft, Hard; columns are m and n in pixels. Push negates both, so on a
        // 240 pixel wide picture Tap grows from 0.9 while Push shrinks from 1.1.
        static constexpr double kTap[][2] = {{8, 24}, {4, 12}, {12, 48}};
        const bool push = m_style >= kEnterPush;
        const auto& mn = kTap[m_style - (push ? kEnterPush : kEnterTap)];
        const double sign = push ? -1 : 1;
        TapScale(p, sign * mn[0], sign * mn[1], m_width, m_height, sx, sy, opacity);
        break;
    }
    case kEnterShock:
    case kEnterShockSoft:
    case kEnterShockHard: {
        static constexpr double kShock[][2] = {{0.6, 0.15}, {0.3, 0.1}, {0.9, 0.2}};
        const auto& ab = kShock[m_style - kEnterShock];
        ShockScale(p, ab[0], ab[1], sx, opacity);
        sy = sx;
        break;
    }
    case kEnterBound:
    case kEnterBoundSoft:
    case kEnterBoundHard: {
        static constexpr double kBound[][3] = {{0.5, 0.15, -0.01}, {0.25, 0.075, -0.01}, {0.75, 0.3, -0.01}};
        const auto& abc = kBound[m_style - kEnterBound];
        // Grows from 1 - abc[0] to 1 over the first 60 percent, then dips by 0.01 at p = 0.8 and
        // returns to 1.
        if (p < 0.6) {
            const double v = p * 1.6666666666666667;
            sx = (1 - abc[0]) + abc[1] * std::sin(kPi * v) + abc[0] * std::sin(kPi / 2 * v);
            opacity = v;
        } else if (p < 1) {
            sx = 1 + abc[2] * std::sin((p - 0.6) * 2.5 * kPi);
        }
        sy = sx;
        break;
    }
    case kEnterExpand:
    case kEnterExpandSoft:
    case kEnterExpandHard:
    case kEnterShrink:
    case kEnterShrinkSoft:
    case kEnterShrinkHard: {
        // Expand and Shrink codes are consecutive, so one table serves both: entries 0 to 2 grow
        // to 1, entries 3 to 5 shrink to it.
        static constexpr double kFrom[] = {0.5, 0.75, 0.25, 1.5, 1.25, 1.75};
        const double a = kFrom[m_style - kEnterExpand];
        sx = sy = (1 - a) * std::sin(kPi / 2 * p) + a;
        opacity = p;
        break;
    }
    case kEnterShake:
    case kEnterShakeSoft:
    case kEnterShakeHard: {
        static constexpr double kAmplitude[] = {12, 4, 36};
        const double amplitude = (1 - p) * kAmplitude[m_style - kEnterShake];
        CRandom random;
        // Seeding anew from progress in thousandths plus the serial makes the jitter depend on
        // those two alone, not on how many frames were drawn before.
        random.Seed(static_cast<uint32_t>(static_cast<int64_t>(p * 1000)) + m_serial);
        // The swing fades with progress: plain Shake has a range of 25 at p = 0 and 13 at p = 0.5.
        // For p in 0..1 the range is at least 1, as the remainder needs.
        const int32_t range = static_cast<int32_t>(2 * amplitude + 1);
        dx = (random.Next() % range) - amplitude;
        dy = (random.Next() % range) - amplitude;
        opacity = p;
        break;
    }
    // Instant and unknown styles leave the identity state.
    default: break;
    }
    return EffectState(sx, sy, dx, dy, opacity);
}

// ---- Exit ----------------------------------------------------------------------

CExitCommand::CExitCommand(int32_t time, int32_t style, bool all, EasingFunction easing)
    : CEnterExitCommand(style == kExitInstant ? 0 : time, style, all, easing) {}

void CExitCommand::ResetRun() {
    CEnterExitCommand::ResetRun();
    m_exiting = false;
}

bool CExitCommand::Begin(CDecor& decor) {
    m_accepted = decor.IsEntered();
    if (!m_accepted) {
        // The subtree is cleared even though the decor itself has nothing to exit from.
        if (m_all) decor.SetEntered(false, true);
        return false;
    }
    // Set ahead of OnExitBegin, so the action already reports itself as exiting during that
    // callback.
    m_exiting = true;
    decor.OnExitBegin();
    SetEffectOn(decor, true);
    ReadGeometry(decor);
    return true;
}

// Unlike Enter, no leftover time is passed on. The entered flag stays set until the tween is full,
// and is cleared only after the effect is off and OnExitEnd has run.
void CExitCommand::Step(CDecor& decor, uint32_t milliseconds) {
    if (!m_accepted) return;
    AdvanceTween(milliseconds);
    decor.SetExtraTransform(EffectAt(Progress()));
    if (m_tween.current < m_tween.total) return;
    SetEffectOn(decor, false);
    decor.OnExitEnd();
    m_exiting = false;
    if (decor.IsEntered()) decor.SetEntered(false, false);
    if (m_all) decor.SetEntered(false, true);
}

CDrawState CExitCommand::EffectAt(double p) const {
    const double q = 1 - p;
    double sx = 1, sy = 1, opacity = 1;
    switch (m_style) {
    case kExitFade: opacity = q; break;
    case kExitExpand:
        opacity = q;
        sx = sy = 0.5 * (std::sin(kPi / 2 * q) + 1);
        break;
    case kExitBound:
        // As q falls from 1, the scale first dips to 0.9 at q = 0.8, then swells slightly and
        // drops to 0.5 while the opacity fades over the last 60 percent.
        if (q < 0.6) {
            const double v = q * 1.6666666666666667;
            sx = sy = 0.5 * (std::sin(kPi / 2 * v) + 1) + 0.15 * std::sin(kPi * v);
            opacity = v;
        } else if (q < 1) {
            sx = sy = 1 - 0.1 * std::sin((q - 0.6) * 2.5 * kPi);
        }
        break;
    case kExitTap: TapScale(q, 8, 16, m_width, m_height, sx, sy, opacity); break;
    case kExitShock:
        // The same curve as ShockScale with a = 0.5 and b = 0.2, played backwards: wobble first,
        // then the wide swing with the fade.
        if (q < 0.5) {
            sx = 1 + 0.5 * std::sin(2 * q * 2 * kPi);
            opacity = 2 * q;
        } else if (q < 1) {
            const double m = 2 * (q - 0.5);
            sx = 1 + 0.2 * m * (1 - m) * std::cos(4 * kPi * m);
        }
        sy = sx;
        break;
    default: break;
    }
    return EffectState(sx, sy, 0, 0, opacity);
}

// ---- Cross-fade replace ----------------------------------------------------------

CCrossFadeReplaceCommand::CCrossFadeReplaceCommand(const std::string& replacement, int32_t time,
                                                   EasingFunction easing)
    : CEnterExitCommand(time, 0, false, easing), m_replacement(replacement) {}

bool CCrossFadeReplaceCommand::Begin(CDecor& decor) {
    CDecor* parent = decor.GetParent();
    // The lines below use parent unchecked and rely on this call not returning.
    if (!parent) CommandInternalError(kSourceCrossFade, 63);
    m_accepted = decor.IsEntered();
    if (m_accepted) {
        if (!m_replacement.empty()) {
            // Enter is refused on a decor already shown, so the replacement is made to exit first.
            // Its fade gets the same total time as this one, but not this command's easing.
            parent->ApplyCommandByPath(m_replacement, CExitCommand(0, kExitInstant, false, nullptr));
            parent->ApplyCommandByPath(m_replacement,
                                       CEnterCommand(static_cast<int32_t>(m_tween.total), kEnterFade, false, nullptr));
        }
        decor.OnExitBegin();
        SetEffectOn(decor, true);
        return true;
    }
    // A decor that is not shown has nothing to fade: the replacement appears at once and the swap
    // happens here, with no End needed.
    if (!m_replacement.empty()) {
        parent->ApplyCommandByPath(m_replacement, CExitCommand(0, kExitInstant, false, nullptr));
        parent->ApplyCommandByPath(m_replacement, CEnterCommand(0, kEnterInstant, false, nullptr));
    }
    Replace(decor);
    return false;
}

void CCrossFadeReplaceCommand::Replace(CDecor& decor) {
    CDecor* parent = decor.GetParent();
    if (!parent) return;
    // The name has to be read while the decor is still a child; destroying it then frees the name
    // for the replacement. With an empty name or replacement, only the destruction takes place.
    const std::string name = parent->GetChildName(&decor);
    parent->DestroyChild(&decor);
    if (!name.empty() && !m_replacement.empty()) parent->RenameByPath(m_replacement, name);
}

void CCrossFadeReplaceCommand::Step(CDecor& decor, uint32_t milliseconds) {
    if (!m_accepted) return;
    AdvanceTween(milliseconds);
    // ReadGeometry is not needed here: at scale 1 the centre drops out of EffectState.
    decor.SetExtraTransform(EffectState(1, 1, 0, 0, 1 - Progress()));
}

// Does not look at the tween, so a fade ended early is completed with the replacement as well.
void CCrossFadeReplaceCommand::End(CDecor& decor) {
    SetEffectOn(decor, false);
    decor.OnExitEnd();
    m_accepted = false;
    if (decor.IsEntered()) decor.SetEntered(false, false);
    // A decor destroyed while it fades (its parent already let it go, or
    // is destroying it) is leaving anyway: nothing is left to replace.
    CDecor* parent = decor.GetParent();
    if (parent && !parent->IsRemovedChild(&decor)) Replace(decor);
    NotifyActionEnded(decor, GetChannel());
}

// ---- Cancel ----------------------------------------------------------------------

CCancelEnterExitCommand::CCancelEnterExitCommand() : CEnterExitCommand(0, 0, false, nullptr) {}

// Accepts whatever state the decor is in and fires no callback. The header's overrides report it
// as never running, so it holds no time on the channel.
bool CCancelEnterExitCommand::Begin(CDecor& decor) {
    (void)decor;
    m_accepted = true;
    return true;
}
