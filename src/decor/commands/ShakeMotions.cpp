/*
 * Moves decors by homing flight or random jitter, driven by the milliseconds passed to each Step.
 * Every motion gathers them in an accumulator and acts when a tick or interval has filled up, so
 * the pace follows time and not the frame count. Begin prepares the run and must come before Step.
 * The two shakes keep their last offset, since DrawJitter uses it to avoid repeating a position,
 * and add it to a clean base, so jitter does not pile up.
 */
#include "decor/commands/ShakeMotions.h"

#include "core/ProcessRand.h"
#include "decor/CDecor.h"
#include "script/value/CDecorRef.h"

#include <cmath>

namespace {
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr uint32_t kHomingTick = 16;

// Brings an angle into [0, 360].
double Wrap360(double angle) {
    // NaN or infinity would come out of fmod as NaN and then spoil the angle and the position for
    // good.
    if (!std::isfinite(angle)) return 0;
    // fmod keeps the sign, so the loop below lifts negative results: -390 becomes -30, then 330.
    angle = std::fmod(angle, 360.0);
    while (angle < 0) angle += 360;
    while (angle > 360) angle -= 360;
    return angle;
}
} // namespace

// The range must be at least 1, because it is the divisor. Range 7 with shift 3 maps a remainder
// of 5 to 2. The limit on draws ends the loop when no other value exists, as with range 1; the
// repeated value is then returned.
int32_t DrawJitter(int32_t range, int32_t shift, int32_t previous) {
    int32_t value = 0;
    for (int draw = 0; draw < 10; ++draw) {
        value = ProcessRand() % range - shift;
        if (value != previous) break;
    }
    return value;
}

// ---- MoveHoming ------------------------------------------------------------------

CMoveHomingCommand::CMoveHomingCommand(const CVariant& target, double speed, double angle, double turnRate)
    : m_target(target), m_speed(speed), m_angle(angle), m_turnRate(turnRate) {}

bool CMoveHomingCommand::Begin(CDecor& decor) {
    (void)decor;
    m_accumulator = 0;
    return true;
}

// Runs anew at every tick, so a path target may appear, vanish or be replaced during the flight. A
// target that is neither a string nor a decor reference is an internal error.
CDecor* CMoveHomingCommand::FindTarget(CDecor& decor) const {
    if (m_target.GetCode() == kTypeString) {
        CDecor* base = decor.GetBaseDecor(m_baseCode);
        return base ? base->FindByPath(m_target.GetString()) : nullptr;
    }
    if (const CDecorRef* ref = m_target.GetDecor()) return ref->GetDecor();
    CommandInternalError(kSourceHoming, 90);
}

void CMoveHomingCommand::Step(CDecor& decor, uint32_t milliseconds) {
    // Summed in 64 bits and capped, so a huge step cannot wrap the accumulator round to a small
    // value.
    const uint64_t sum = uint64_t{m_accumulator} + milliseconds;
    m_accumulator = static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
    // Long steps are split into several moves, each with a fresh bearing: 40 ms stored gives two
    // moves and leaves 8.
    while (m_accumulator > kHomingTick) {
        m_accumulator -= kHomingTick;
        CDecor* target = FindTarget(decor);
        if (!target) return;
        const double dx = target->GetX() - decor.GetX();
        const double dy = target->GetY() - decor.GetY();
        // The turn still needed, as a positive angle: flying at 350 with the target at 10 gives
        // -340, wrapped to 20. Below 180 the shorter way is to add the turn rate, otherwise to
        // subtract it.
        const double delta = Wrap360(std::atan2(dy, dx) * kDegreesPerRadian - m_angle);
        m_angle = Wrap360(delta < 180 ? m_angle + m_turnRate : m_angle - m_turnRate);
        // At a distance of 100 the factor is 3, so the decor covers three times its speed in this
        // tick.
        const double factor = 1 + 0.02 * std::hypot(dx, dy);
        const double a = m_angle * kRadiansPerDegree;
        decor.SetPosition(decor.GetX() + std::cos(a) * m_speed * factor, decor.GetY() + std::sin(a) * m_speed * factor);
    }
}

// ---- MoveShake -------------------------------------------------------------------

CMoveShakeCommand::CMoveShakeCommand(int32_t time, const CVariant& x, const CVariant& y, int32_t wBegin, int32_t wEnd,
                                     int32_t hBegin, int32_t hEnd, int32_t interval, bool save, EasingFunction easing,
                                     bool relativeX, bool relativeY)
    : CMoveCommand(time, x, y, relativeX, relativeY, 1, false, easing), m_interval(interval), m_save(save),
      m_wBegin(wBegin), m_hBegin(hBegin), m_wEnd(wEnd), m_hEnd(hEnd) {
    // Step takes the accumulator modulo the interval, and a negative half-width would give
    // DrawJitter a negative range.
    if (interval < 1) CommandInternalError(kSourceMoveShake, 16);
    if (wBegin < 0) CommandInternalError(kSourceMoveShake, 17);
    if (wEnd < 0) CommandInternalError(kSourceMoveShake, 18);
    if (hBegin < 0) CommandInternalError(kSourceMoveShake, 19);
    if (hEnd < 0) CommandInternalError(kSourceMoveShake, 20);
}

void CMoveShakeCommand::ResetRun() {
    CMoveCommand::ResetRun();
    m_offsetX = m_offsetY = 0;
    m_accumulator = static_cast<uint32_t>(m_interval);
}

bool CMoveShakeCommand::Begin(CDecor& decor) {
    // Starts full, so the first Step draws an offset at once instead of waiting for an interval.
    m_accumulator = static_cast<uint32_t>(m_interval);
    m_offsetX = m_offsetY = 0;
    return CMoveCommand::Begin(decor);
}

void CMoveShakeCommand::Step(CDecor& decor, uint32_t milliseconds) {
    AdvanceTween(milliseconds);
    const double baseX = CurrentX(), baseY = CurrentY();
    // The finished move is placed without an offset, so it lands exactly on its end point.
    if (!IsRunning()) {
        decor.SetPosition(baseX, baseY);
        return;
    }
    const uint64_t sum = uint64_t{m_accumulator} + milliseconds;
    m_accumulator = static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
    if (m_accumulator >= static_cast<uint32_t>(m_interval)) {
        // Missed intervals are dropped, not replayed: 130 ms at an interval of 50 draws once and
        // keeps 30.
        m_accumulator %= static_cast<uint32_t>(m_interval);
        // Half-widths up to 2^31 - 1 would overflow 2w + 1 in 32 bits.
        const int64_t wa = InterpolateInt(m_wBegin, m_wEnd);
        const int64_t ha = InterpolateInt(m_hBegin, m_hEnd);
        // A half-width of 3 gives range 7 and shift 3, thus offsets from -3 to 3. Zero skips the
        // draw, which could yield nothing but 0.
        m_offsetX = wa == 0 ? 0 : DrawJitter(static_cast<int32_t>(std::min<int64_t>(2 * wa + 1, INT32_MAX)),
                                             static_cast<int32_t>(wa), m_offsetX);
        m_offsetY = ha == 0 ? 0 : DrawJitter(static_cast<int32_t>(std::min<int64_t>(2 * ha + 1, INT32_MAX)),
                                             static_cast<int32_t>(ha), m_offsetY);
    }
    // Runs at every Step, so between draws the decor keeps its offset but still follows the path.
    decor.SetPosition(baseX + m_offsetX, baseY + m_offsetY);
}

void CMoveShakeCommand::End(CDecor& decor) {
    if (m_save) decor.SetPosition(CurrentX(), CurrentY());
    CMoveCommand::End(decor);
}

// ---- Shake -----------------------------------------------------------------------

CShakeCommand::CShakeCommand(int32_t x, int32_t y, int32_t interval) : m_x(x), m_y(y), m_interval(interval) {
    if (interval < 1) CommandInternalError(kSourceShake, 16);
    if (x < 0) CommandInternalError(kSourceShake, 17);
    if (y < 0) CommandInternalError(kSourceShake, 18);
}

void CShakeCommand::ResetRun() {
    m_offsetX = m_offsetY = 0;
    m_accumulator = static_cast<uint32_t>(m_interval);
}

bool CShakeCommand::Begin(CDecor& decor) {
    // The base is taken once, before any jitter; Step offsets from it and End returns to it.
    m_baseX = decor.GetX();
    m_baseY = decor.GetY();
    ResetRun();
    return true;
}

void CShakeCommand::Step(CDecor& decor, uint32_t milliseconds) {
    const uint64_t sum = uint64_t{m_accumulator} + milliseconds;
    m_accumulator = static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
    if (m_accumulator < static_cast<uint32_t>(m_interval)) return;
    m_accumulator %= static_cast<uint32_t>(m_interval);
    // Adding 1 to INT32_MAX would overflow. An amplitude of 4 gives range 5 and shift 2, thus
    // offsets from -2 to 2.
    const int32_t rangeX = m_x == INT32_MAX ? INT32_MAX : m_x + 1;
    const int32_t rangeY = m_y == INT32_MAX ? INT32_MAX : m_y + 1;
    m_offsetX = DrawJitter(rangeX, m_x / 2, m_offsetX);
    m_offsetY = DrawJitter(rangeY, m_y / 2, m_offsetY);
    decor.SetPosition(m_baseX + m_offsetX, m_baseY + m_offsetY);
}

void CShakeCommand::End(CDecor& decor) {
    decor.SetPosition(m_baseX, m_baseY);
    CMotionCommand::End(decor);
}
