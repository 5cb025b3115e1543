#include "game/adventure/player/AdvTextExecutors.h"

#include <algorithm>

int32_t PlaceBalloonBesideSpeaker(double speakerX, int32_t width) {
    // Beside the speaker toward the middle of the screen: a narrow balloon
    // starts at the speaker (or ends there, on the right half), a wide one
    // reaches 100 pixels past them.
    const double wide = width >= 200 ? 100.0 : 0.0;
    double x = speakerX < 640.0 ? speakerX - wide : speakerX - width + wide;
    // Held on the screen, which is 1280 wide: a speaker far right keeps
    // their balloon beside them (150 wide over 900 stands at 750).
    constexpr double kScreenWidth = 1280.0;
    if (x + width > kScreenWidth) x = kScreenWidth - width;
    if (x < 0.0) x = 0.0;
    return static_cast<int32_t>(std::clamp(x, -2147483648.0, 2147483647.0));
}
