#pragma once
#include "graphics/text/CTextStyle.h"

#include <array>

// A partial style: the record of one named text style and of the attributes
// of one markup tag. Only fields whose flag is set are ever applied; the
// values of the others are defaults or a base style's.
class CFontTagAttributes : public CTextStyle {
public:
    CFontTagAttributes() { m_given.fill(false); }
    CFontTagAttributes(const CFontTagAttributes&) = default;
    // Copies both parts and every flag (a definition naming its base style).
    CFontTagAttributes& operator=(const CFontTagAttributes&) = default;

    bool IsGiven(EStyleField field) const { return m_given[static_cast<size_t>(field)]; }
    void SetGiven(EStyleField field, bool given = true) { m_given[static_cast<size_t>(field)] = given; }
    bool IsAnyGiven() const;

    // Copies onto `target` each of the 23 font fields whose flag is set.
    void ApplyFontTo(CTextStyle& target) const;
    // Copies each of the four effect fields whose flag is set; the sound
    // shares its path body.
    void ApplyEffectTo(CTextStyle& target) const;

private:
    std::array<bool, kStyleFieldCount> m_given{};
};
