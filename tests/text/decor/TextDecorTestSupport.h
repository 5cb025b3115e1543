#pragma once
#include "core/CException.h"
#include "support/MessageBoxScript.h"
#include "text/decor/CDecorText.h"

#include <functional>
#include <memory>
#include <string>

// A Text decor of the given markup with plain settings for the tests.
inline std::unique_ptr<CDecorText> MakeText(const std::string& markup, int32_t width = 0, int32_t height = 0) {
    auto decor = std::make_unique<CDecorText>(0, 0, 0, width, height, markup);
    decor->fixedWrap = width != 0;
    decor->glyphQuality = 1;
    decor->baseStyle.face = "G";
    decor->baseStyle.size = 16;
    decor->baseStyle.interval = 100;
    decor->baseStyle.speed = 200;
    return decor;
}
