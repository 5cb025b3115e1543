/*
 * Lays a partial style over a full one, field by field: a set flag lets this record's value
 * replace the target's, a clear flag leaves the target alone. Font and effect fields are applied
 * separately, so a caller can take one group without the other.
 */
#include "graphics/text/CFontTagAttributes.h"

#include <algorithm>

bool CFontTagAttributes::IsAnyGiven() const {
    return std::any_of(m_given.begin(), m_given.end(), [](bool given) { return given; });
}

void CFontTagAttributes::ApplyFontTo(CTextStyle& target) const {
    using F = EStyleField;
    // The member pointer's type is deduced, so one lambda serves numbers, flags and strings. The
    // flag alone decides, not the value: with only Size given as 20, a bold 16 target becomes bold
    // 20, while Bold given as false switches bold off.
    auto copy = [&](F field, auto CFontStyle::*member) {
        if (IsGiven(field)) target.*member = this->*member;
    };
    copy(F::Face, &CFontStyle::face);
    copy(F::Size, &CFontStyle::size);
    copy(F::Color, &CFontStyle::color);
    copy(F::Color2, &CFontStyle::color2);
    copy(F::Shadow, &CFontStyle::shadow);
    copy(F::ShadowX, &CFontStyle::shadow_x);
    copy(F::ShadowY, &CFontStyle::shadow_y);
    copy(F::Rim, &CFontStyle::rim);
    copy(F::RimThick, &CFontStyle::rim_thick);
    copy(F::Rim2, &CFontStyle::rim2);
    copy(F::Rim2Thick, &CFontStyle::rim2_thick);
    copy(F::FrameMode, &CFontStyle::frame_mode);
    copy(F::FrameColor, &CFontStyle::frame_color);
    copy(F::FrameThick, &CFontStyle::frame_thick);
    copy(F::FrameBlend, &CFontStyle::frame_blend);
    copy(F::Frame2Mode, &CFontStyle::frame2_mode);
    copy(F::Frame2Color, &CFontStyle::frame2_color);
    copy(F::Frame2Thick, &CFontStyle::frame2_thick);
    copy(F::Frame2Blend, &CFontStyle::frame2_blend);
    copy(F::Bold, &CFontStyle::bold);
    copy(F::Italic, &CFontStyle::italic);
    copy(F::Strike, &CFontStyle::strike);
    copy(F::Under, &CFontStyle::under);
}

void CFontTagAttributes::ApplyEffectTo(CTextStyle& target) const {
    using F = EStyleField;
    auto copy = [&](F field, auto CTextEffect::*member) {
        if (IsGiven(field)) target.*member = this->*member;
    };
    copy(F::Effect, &CTextEffect::effect);
    copy(F::Interval, &CTextEffect::interval);
    copy(F::Speed, &CTextEffect::speed);
    copy(F::Sound, &CTextEffect::sound);
}
