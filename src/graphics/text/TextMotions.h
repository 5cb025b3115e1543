#pragma once
#include <cstdint>

class CDrawState;
struct CIntRect;

// The motions a typed character plays as it appears (a text style's
// `effect`).
enum class ETextMotion : int32_t {
    Normal = 1, Spit, Bang, Jump, Fade, Shutter, Flicker, Stretch, OffCenter, Rise, Wave, Spring, Splash,
};
constexpr int32_t kTextMotionCount = 13;

// One evaluation of a motion: opacity, scale about the box's centre and an
// offset, as the motion gives them at its elapsed time.
struct CTextMotionFrame {
    double opacity = 1.0;
    double scaleX = 1.0;
    double scaleY = 1.0;
    double dx = 0;
    double dy = 0;
    int32_t remaining = 0; // ms left of the motion; 0 once it is over
    bool applies = false;  // false: the draw state stays as it is
};

// The motion `effect` of a character that started `elapsed` ms ago, its
// duration `speed` ms scaled by the decor's time factor. `box` is what is
// drawn (a glyph's cell or a frame), `size` the style's size, `typingClock`
// the decor's clock (it seeds the shaking motions). An effect outside 1..13
// is an internal fault (fatal box).
CTextMotionFrame EvaluateTextMotion(const CIntRect& box, int32_t effect, int32_t speed, int32_t elapsed,
                                    int32_t size, float timeFactor, int32_t typingClock);

// Composes the motion into `state` (scale about the box's centre, then the
// offset, opacity multiplied) and returns the ms left of it.
int32_t ApplyTextMotion(const CIntRect& box, int32_t effect, int32_t speed, int32_t elapsed, CDrawState& state,
                        int32_t size, float timeFactor, int32_t typingClock);
