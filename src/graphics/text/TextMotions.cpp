/*
 * Computes how a typed character looks part-way through its appearance and applies that to a draw
 * state. EvaluateTextMotion turns elapsed time into a progress value t and derives opacity, scale
 * and offset from it, while ApplyTextMotion composes the result around the centre of the box. No
 * state is kept between calls: even the random motions reseed from their arguments, so equal
 * inputs give equal frames.
 */
#include "graphics/text/TextMotions.h"

#include "core/CRandom.h"
#include "core/ErrorBox.h"
#include "core/Rect.h"
#include "graphics/draw/CDrawState.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// The next two draws of a generator seeded for this evaluation alone. A
// generator is a full state on the stack: nothing is allocated.
void TwoDraws(uint32_t seed, int32_t& u1, int32_t& u2) {
    CRandom random;
    random.Seed(seed);
    u1 = random.Next();
    u2 = random.Next();
}

} // namespace

CTextMotionFrame EvaluateTextMotion(const CIntRect& box, int32_t effect, int32_t speed, int32_t elapsed,
                                    int32_t size, float timeFactor, int32_t typingClock) {
    if (effect < 1 || effect > kTextMotionCount)
        ThrowFatalError(20042, 1211, 0, "Internal Error", "内部で不正な処理を行いました");
    CTextMotionFrame f;
    // A speed of 200 and a factor of 1.5 give a duration of 300. The upper bound matters because
    // converting a float outside the int range is undefined.
    const float product = static_cast<float>(speed) * timeFactor;
    // A negative or not-a-number product is as good as no motion.
    const int32_t duration = product >= 1.0f && product < 2.0e9f ? static_cast<int32_t>(product) : 0;
    const auto motion = static_cast<ETextMotion>(effect);
    if (duration <= 0) return f;
    // Bang is let through because it still shakes for 250 after its duration; t is clamped to 1
    // for that time.
    if (motion != ETextMotion::Bang && elapsed >= duration) return f;
    const double t = std::min(1.0, static_cast<double>(elapsed) / duration);
    int32_t u1 = 0, u2 = 0;
    switch (motion) {
    // Changes nothing in the frame but still reports the remaining time below.
    case ETextMotion::Normal:
        break;
    case ETextMotion::Spit: {
        // w falls from 1 to 0, so the character goes from transparent at triple size to opaque at
        // normal size.
        const double w = std::cos(t * kPi / 2);
        f.opacity = 1 - w;
        f.scaleX = f.scaleY = 2 * w + 1;
        break;
    }
    case ETextMotion::Bang:
        // Shrinks from double to normal size, then the shake begins.
        f.scaleX = f.scaleY = 2 - t * t;
        if (elapsed >= duration && elapsed < duration + 250) {
            // Adding elapsed to the seed gives new offsets as time passes.
            TwoDraws(static_cast<uint32_t>(typingClock) + static_cast<uint32_t>(elapsed), u1, u2);
            f.dx = 2 - (u1 % 5);
            f.dy = 2 - (u2 % 5);
        }
        break;
    case ETextMotion::Jump:
        // Truncated to whole pixels, reaching -8 at half time and returning to 0.
        f.dy = std::trunc(-8 * std::sin(t * kPi));
        break;
    case ETextMotion::Fade:
        f.opacity = 1 - std::cos(t * kPi / 2);
        break;
    case ETextMotion::Shutter:
        f.scaleX = std::sin(t * kPi / 2);
        break;
    case ETextMotion::Flicker:
        f.scaleX = f.scaleY = std::sin(2 * kPi * t) + 1;
        break;
    case ETextMotion::Stretch:
        f.scaleX = f.scaleY = 0.5 * std::sin(2 * kPi * t) + 1;
        break;
    case ETextMotion::OffCenter: {
        f.opacity = t;
        // At t = 0.25, h is 25 and g is 12, so a non-negative draw lands between -12 and 12. The
        // added 1 keeps the divisor of the remainder from becoming 0 as the range shrinks.
        const int32_t h = 1 + static_cast<int32_t>(32 * (1 - t));
        const int32_t g = static_cast<int32_t>(16 * (1 - t));
        TwoDraws(static_cast<uint32_t>(typingClock), u1, u2);
        f.dx = (u1 % h) - g;
        f.dy = (u2 % h) - g;
        break;
    }
    case ETextMotion::Rise: {
        const double a = t * kPi / 2;
        f.opacity = std::sin(a);
        // Starts one box height away and settles at 0.
        f.dy = std::trunc(static_cast<double>(box.bottom - box.top) * std::cos(a));
        break;
    }
    case ETextMotion::Wave:
        f.dy = std::trunc(-3 * std::sin(2 * kPi * t));
        break;
    case ETextMotion::Spring: {
        // c rises from 0 to 1 and falls back, so for size 20 the peak is a width scale of 2.2 and
        // a shift of 4.
        const double c = std::sin(t * kPi);
        f.scaleX = 1 + 1.2 * c;
        f.dx = 0.2 * size * c;
        break;
    }
    case ETextMotion::Splash: {
        const double e = std::sin(t * kPi);
        f.scaleX = f.scaleY = 1 + 0.3 * e;
        f.dx = 0.25 * size * e;
        f.dy = -f.dx;
        break;
    }
    }
    f.applies = true;
    // For Bang with duration 200 at elapsed 300 this gives 200 - 300 + 250 = 150.
    const int64_t remaining =
        static_cast<int64_t>(duration) - elapsed + (motion == ETextMotion::Bang ? 250 : 0);
    f.remaining = remaining > 0 ? static_cast<int32_t>(std::min<int64_t>(remaining, INT32_MAX)) : 0;
    return f;
}

int32_t ApplyTextMotion(const CIntRect& box, int32_t effect, int32_t speed, int32_t elapsed, CDrawState& state,
                        int32_t size, float timeFactor, int32_t typingClock) {
    const CTextMotionFrame f = EvaluateTextMotion(box, effect, speed, elapsed, size, timeFactor, typingClock);
    // A result of 0 therefore means either no motion or a finished one.
    if (!f.applies) return 0;
    const int32_t cx = (box.right - box.left) / 2;
    const int32_t cy = (box.bottom - box.top) / 2;
    // The first block carries the opacity and scale at the box centre, and the second takes the
    // centre back out and adds the motion's shift. For a 100 × 40 box with dx 4 and dy 0 they are
    // placed at (50, 20) and (-46, -20). Moving and scaling do not commute, so the order of the
    // two Compose calls matters.
    CTransformBlock centre(cx, cy, f.opacity, f.scaleX, f.scaleY, 0);
    CTransformBlock offset(f.dx - cx, f.dy - cy, 1.0, 1.0, 1.0, 0);
    state.Compose(centre.GetDrawState());
    state.Compose(offset.GetDrawState());
    return f.remaining;
}
