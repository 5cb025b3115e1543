/*
 * Drives single decor properties over time: scale, angle, opacity, clock rate and colour. Begin
 * reads the decor's present value and resolves the operand into an absolute target; each Step then
 * advances the tween and writes the interpolated value, so Begin must come first. The directive at
 * the end has no tween: it reads the heading afresh in every Step and carries unused milliseconds
 * over to the next. The Read functions apply the operand rules ahead of a run and report a syntax
 * error, where Begin reports an internal one.
 */
#include "decor/commands/PropertyMotions.h"

#include "decor/CDecor.h"
#include "decor/DecorSettings.h"
#include "decor/commands/CommandCompiling.h"

#include <cmath>

namespace {
// Turning speeds of a smaller magnitude than this count as standing still.
constexpr double kTiny = 0x1p-52;

bool IsNumber(const CVariant& value) { return value.GetCode() == kTypeInt || value.GetCode() == kTypeFloat; }
// Whatever is not an int is read as a float, so callers test IsNumber first.
double NumberOf(const CVariant& value) { return value.GetCode() == kTypeInt ? value.GetInt() : value.GetFloat(); }
bool IsIntact(const CVariant& value) { return value.GetCode() == kTypeString && value.GetString() == kWordIntact; }

// A compile-time check: numbers (when accepted), percents and "Intact".
void CheckTarget(const CVariant& value, bool numbers, int sourceFile, int wordLine, int typeLine) {
    // With `numbers` false a plain int or float drops through to the type error at the end, while
    // a wrong word is reported separately.
    if ((numbers && IsNumber(value)) || value.GetCode() == kTypePercent) return;
    if (value.GetCode() == kTypeString) {
        if (IsIntact(value)) return;
        CommandSyntaxError(sourceFile, wordLine);
    }
    CommandSyntaxError(sourceFile, typeLine);
}

// Zoom along one axis: a number is a length in pixels of `size`.
double ZoomTarget(const CVariant& value, bool relative, double start, int32_t size, int wordLine, int typeLine) {
    // Relative targets add to the starting scale, whichever form the operand has; "Intact" ignores
    // the flag.
    const double base = relative ? start : 0.0;
    // Pixels become a scale by dividing by the size: 100 pixels of a 200-pixel decor give 0.5, or
    // 1.5 when relative to a scale of 1. A decor with no extent on this axis keeps its scale,
    // which avoids a division by zero.
    if (IsNumber(value)) return size == 0 ? start : base + NumberOf(value) / size;
    if (value.GetCode() == kTypePercent) return base + value.GetFloat() * 0.01;
    if (value.GetCode() == kTypeString) {
        if (IsIntact(value)) return start;
        CommandInternalError(kSourceZoom, wordLine);
    }
    CommandInternalError(kSourceZoom, typeLine);
}
} // namespace

void ReadZoomTargetX(const CVariant& value) { CheckTarget(value, true, kSourceZoom, 155, 158); }
void ReadZoomTargetY(const CVariant& value) { CheckTarget(value, true, kSourceZoom, 172, 175); }
void ReadAngleTarget(const CVariant& value) { CheckTarget(value, true, kSourceRotate, 122, 125); }
// Opacity accepts no plain numbers, matching COpaqueCommand::Begin, which resolves only percents
// and "Intact".
void ReadOpacityTarget(const CVariant& value) { CheckTarget(value, false, kSourceOpaque, 138, 141); }

// ---- Zoom --------------------------------------------------------------------

CZoomCommand::CZoomCommand(int32_t time, const CVariant& sx, const CVariant& sy, bool relativeX, bool relativeY,
                           EasingFunction easing)
    : CTimedMotion(1, static_cast<uint32_t>(time), easing), m_sx(sx), m_sy(sy), m_relativeX(relativeX),
      m_relativeY(relativeY) {}

// Each axis is resolved on its own, so one can be relative, or "Intact", while the other is
// absolute.
bool CZoomCommand::Begin(CDecor& decor) {
    int32_t width = 0, height = 0;
    decor.GetSize(width, height);
    m_startX = decor.GetScaleX();
    m_startY = decor.GetScaleY();
    m_targetX = ZoomTarget(m_sx, m_relativeX, m_startX, width, 91, 94);
    m_targetY = ZoomTarget(m_sy, m_relativeY, m_startY, height, 106, 109);
    return true;
}

void CZoomCommand::Step(CDecor& decor, uint32_t milliseconds) {
    AdvanceTween(milliseconds);
    decor.SetScale(Interpolate(m_startX, m_targetX), Interpolate(m_startY, m_targetY));
}

// ---- Rotate ------------------------------------------------------------------

CRotateCommand::CRotateCommand(int32_t time, const CVariant& angle, bool relative, EasingFunction easing)
    : CTimedMotion(1, static_cast<uint32_t>(time), easing), m_angle(angle), m_relative(relative) {}

// The target is not wrapped to one turn: going from 350 to an absolute 10 turns back through 340
// degrees instead of on through 20. A relative 25% from 30 degrees ends at 30 + 90 = 120.
bool CRotateCommand::Begin(CDecor& decor) {
    m_start = decor.GetAngle();
    const double base = m_relative ? m_start : 0.0;
    if (IsNumber(m_angle)) {
        m_target = base + NumberOf(m_angle);
    } else if (m_angle.GetCode() == kTypePercent) {
        // 100% is one full turn.
        m_target = base + m_angle.GetFloat() * 3.6;
    } else if (m_angle.GetCode() == kTypeString) {
        if (!IsIntact(m_angle)) CommandInternalError(kSourceRotate, 74);
        // With the target equal to the start, the steps hold the decor at the angle it had at
        // Begin.
        m_target = m_start;
    } else {
        CommandInternalError(kSourceRotate, 77);
    }
    return true;
}

void CRotateCommand::Step(CDecor& decor, uint32_t milliseconds) {
    AdvanceTween(milliseconds);
    decor.SetAngle(Interpolate(m_start, m_target));
}

// ---- Opaque ------------------------------------------------------------------

COpaqueCommand::COpaqueCommand(int32_t time, EasingFunction easing, const CVariant& alpha, bool relative)
    : CTimedMotion(1, static_cast<uint32_t>(time), easing), m_alpha(alpha), m_relative(relative) {}

// Stores the fraction as a percent so that Begin has a single numeric form to handle: 0.25 becomes
// 25, which Begin scales back to 0.25.
COpaqueCommand::COpaqueCommand(int32_t time, EasingFunction easing, double opacity, bool relative)
    : CTimedMotion(1, static_cast<uint32_t>(time), easing), m_alpha(MakePercentVariant(opacity * 100.0)),
      m_relative(relative) {}

// A relative percent is added to the current opacity, not multiplied by it: 0.5 with -20% gives
// 0.3. The sum is not limited to 0..1 here.
bool COpaqueCommand::Begin(CDecor& decor) {
    m_start = decor.GetOpacity();
    if (m_alpha.GetCode() == kTypePercent) {
        m_target = (m_relative ? m_start : 0.0) + m_alpha.GetFloat() * 0.01;
    } else if (m_alpha.GetCode() == kTypeString) {
        if (!IsIntact(m_alpha)) CommandInternalError(kSourceOpaque, 90);
        m_target = m_start;
    } else {
        CommandInternalError(kSourceOpaque, 94);
    }
    return true;
}

void COpaqueCommand::Step(CDecor& decor, uint32_t milliseconds) {
    AdvanceTween(milliseconds);
    decor.SetOpacity(Interpolate(m_start, m_target));
}

// ---- Tempo -------------------------------------------------------------------

CTempoCommand::CTempoCommand(int32_t time, EasingFunction easing, bool relative, double tempo)
    : CTimedMotion(1, static_cast<uint32_t>(time), easing), m_tempo(tempo), m_relative(relative) {}

// A relative tempo is added to the current rate, so 0.5 on a normal clock ends at 1.5.
bool CTempoCommand::Begin(CDecor& decor) {
    m_start = decor.GetTempo();
    m_target = m_relative ? m_start + m_tempo : m_tempo;
    return true;
}

void CTempoCommand::Step(CDecor& decor, uint32_t milliseconds) {
    AdvanceTween(milliseconds);
    // SetTempo stores a negative rate as 0: the clock stops, never runs back.
    decor.SetTempo(Interpolate(m_start, m_target));
}

// ---- Color -------------------------------------------------------------------

CColorCommand::CColorCommand(int32_t time, EasingFunction easing, uint32_t color)
    : CTimedMotion(1, static_cast<uint32_t>(time), easing), m_color(color) {}

bool CColorCommand::Begin(CDecor& decor) {
    if (CTintSetting* tint = decor.GetTintSetting()) {
        const uint32_t* current = tint->Get();
        // Get returns null when there is no current colour; all four channels then start from 0.
        m_start = current ? *current : 0;
        m_end = m_color;
    }
    return true;
}

// Each byte is taken out and eased separately, since interpolating the packed number would carry
// from one channel into the next. Halfway along a linear tween, 0x10203040 to 0x30405060 gives
// 0x20304050.
uint32_t CColorCommand::Blend(uint32_t from, uint32_t to) const {
    uint32_t packed = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const int32_t a = static_cast<int32_t>((from >> shift) & 0xFF);
        const int32_t b = static_cast<int32_t>((to >> shift) & 0xFF);
        packed |= static_cast<uint32_t>(InterpolateInt(a, b) & 0xFF) << shift;
    }
    return packed;
}

void CColorCommand::Step(CDecor& decor, uint32_t milliseconds) {
    AdvanceTween(milliseconds);
    if (CTintSetting* tint = decor.GetTintSetting()) {
        const uint32_t color = Blend(m_start, m_end);
        tint->Set(&color);
    }
}

// ---- RotateDirective ---------------------------------------------------------

CRotateDirectiveCommand::CRotateDirectiveCommand(bool instant, double offset, double speed)
    : m_instant(instant), m_offset(offset), m_speed(speed) {}

// Only the carried time needs resetting; heading and angle are read in Step.
bool CRotateDirectiveCommand::Begin(CDecor& decor) {
    (void)decor;
    m_accumulator = 0;
    return true;
}

// The heading is read again at each call, so the decor follows it when it changes during the run.
void CRotateDirectiveCommand::Step(CDecor& decor, uint32_t milliseconds) {
    const double target = decor.GetDirection() + m_offset;
    if (m_instant) {
        decor.SetAngle(target);
        return;
    }
    // Leaves before any time is collected, so neither the angle nor the accumulator changes.
    if (std::fabs(m_speed) < kTiny) return;
    double angle = decor.GetAngle();
    // Summed in 64 bits, because the carried time plus a large step could overflow 32.
    const uint64_t sum = uint64_t{m_accumulator} + milliseconds;
    uint64_t accumulator = sum;
    // One turn per 10 ms tick; the ticks beyond a full turn's worth change
    // nothing once the angle has arrived, so a huge step stays cheap.
    while (accumulator > 10) {
        // A tick is spent only while more than 10 ms are pending, so exactly 10 stay for the next
        // call: 20 ms make one turn and leave 10, and 25 ms make two and leave 5.
        accumulator -= 10;
        // The forward distance to the target, brought into 0..360. The inner fmod keeps the sign
        // of its operand, hence the added turn: target 10 and angle 350 give -340, then 20.
        const double gap = std::fmod(std::fmod(target - angle, 360.0) + 360.0, 360.0);
        // Within one tick's reach from either side the angle snaps to the target, as a full turn
        // would overshoot and swing back. At speed 5, gaps of 3 and 357 both arrive.
        if (gap <= m_speed || gap >= 360.0 - m_speed) {
            angle = target;
            // Skips the remaining ticks but leaves the remainder the loop would have: 35 becomes
            // 5, and 30 becomes 10 and not 0, because the loop stops at 10.
            accumulator %= 10;
            if (accumulator == 0) accumulator = 10;
        } else if (gap > 180.0) {
            angle -= m_speed;
        } else {
            angle += m_speed;
        }
    }
    // At most 10 is left at this point, so the narrowing loses nothing.
    m_accumulator = static_cast<uint32_t>(accumulator);
    decor.SetAngle(angle);
}
