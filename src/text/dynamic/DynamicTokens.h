#pragma once
// The token list of the DynamicText decor: what its markup appends, what the
// layout places and the typing walks.
#include "core/CPath.h"
#include "core/Rect.h"
#include "graphics/image/CImage.h"
#include "script/value/CVariant.h"
#include "graphics/text/CFont.h"
#include "graphics/text/CTextStyle.h"
#include "text/flow/FlowTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class EDynamicToken : int32_t {
    Char = 1,
    Style = 2,
    Wait = 3,
    LineBreak = 4,
    Image = 5,
    Sound = 6,
    RubyBegin = 7,
    RubyEnd = 8,
    Space = 9,
    Object = 10,
    ClickWait = 11,
    TextRecord = 12,
    AppendBegin = 13,
    AppendEnd = 14,
};

namespace DynamicTokens {

class CDynamicTextToken {
public:
    virtual ~CDynamicTextToken() = default;
    virtual EDynamicToken Kind() const = 0;
};

// A hard outline or soft glow behind an item: present when its style gives
// the frame a visible colour and a thickness.
struct CGlyphFrame {
    bool present = false;
    int32_t thick = 0;
    int32_t blend = 0; // 0: the decor's blend mode
    int32_t mode = 1;
    uint32_t color = 0;
    CIntRect box;
    CImage picture;
};

// What takes a place in a line: a character, a picture or an embedded decor.
class CDynamicTextItem : public CDynamicTextToken {
public:
    CGlyphMetrics metrics;
    CFlowItem flow; // width and height: the glyph's
    CIntRect cellBox;
    CImage picture;
    bool rendered = false;
    CGlyphFrame frames[2];
};

class CharToken final : public CDynamicTextItem {
public:
    explicit CharToken(std::string character) : character(std::move(character)) {}
    EDynamicToken Kind() const override { return EDynamicToken::Char; }
    std::string character;
};

class StyleToken final : public CDynamicTextToken {
public:
    explicit StyleToken(const CTextStyle& style) : style(style) {}
    EDynamicToken Kind() const override { return EDynamicToken::Style; }
    CTextStyle style;
};

class WaitToken final : public CDynamicTextToken {
public:
    explicit WaitToken(int32_t time) : time(time) {}
    EDynamicToken Kind() const override { return EDynamicToken::Wait; }
    int32_t time; // ms, never negative
};

class LineBreakToken final : public CDynamicTextToken {
public:
    EDynamicToken Kind() const override { return EDynamicToken::LineBreak; }
};

class ImageToken final : public CDynamicTextItem {
public:
    EDynamicToken Kind() const override { return EDynamicToken::Image; }
    CPath src;
    bool fontSize = false;
    bool fontColor = false;
    bool fontShape = false;
    CImage source; // loaded when measured
    bool loaded = false;
};

class SoundToken final : public CDynamicTextToken {
public:
    explicit SoundToken(CPath src) : src(std::move(src)) {}
    EDynamicToken Kind() const override { return EDynamicToken::Sound; }
    CPath src;
};

class RubyBeginToken final : public CDynamicTextToken {
public:
    RubyBeginToken(std::string text, std::string childName) : text(std::move(text)), childName(std::move(childName)) {}
    EDynamicToken Kind() const override { return EDynamicToken::RubyBegin; }
    std::string text;
    std::string childName;
    int32_t baseCount = 0;
    // The reading's extents, measured once: every append places the
    // readings again.
    bool measured = false;
    int32_t readingWidth = 0, readingHeight = 0, firstExtent = 0, lastExtent = 0;
};

class RubyEndToken final : public CDynamicTextToken {
public:
    EDynamicToken Kind() const override { return EDynamicToken::RubyEnd; }
};

class SpaceToken final : public CDynamicTextToken {
public:
    explicit SpaceToken(int32_t size) : size(size) {}
    EDynamicToken Kind() const override { return EDynamicToken::Space; }
    int32_t size;
};

class ObjectToken final : public CDynamicTextItem {
public:
    explicit ObjectToken(CVariant src) : src(std::move(src)) {}
    EDynamicToken Kind() const override { return EDynamicToken::Object; }
    CVariant src; // a command value
    std::string childName;
    CIntRect childBox;
};

class ClickWaitToken final : public CDynamicTextToken {
public:
    explicit ClickWaitToken(int32_t number) : number(number) {}
    EDynamicToken Kind() const override { return EDynamicToken::ClickWait; }
    int32_t number;
    bool passed = false;
    int32_t waited = 0;
};

class TextRecordToken final : public CDynamicTextToken {
public:
    EDynamicToken Kind() const override { return EDynamicToken::TextRecord; }
    int32_t offset = 0;
    bool fired = false;
    std::string recordId;
    std::string markup;
    bool sameAsPrevious = false;
};

class AppendBeginToken final : public CDynamicTextToken {
public:
    EDynamicToken Kind() const override { return EDynamicToken::AppendBegin; }
};

class AppendEndToken final : public CDynamicTextToken {
public:
    EDynamicToken Kind() const override { return EDynamicToken::AppendEnd; }
    int32_t offset = 0;
    bool fired = false;
    CFlowMark mark; // end position; laid-out end position after alignment
    int32_t added = 0;
};

} // namespace DynamicTokens

using CDynamicTokenList = std::vector<std::unique_ptr<DynamicTokens::CDynamicTextToken>>;

inline bool IsDynamicItem(EDynamicToken kind) {
    return kind == EDynamicToken::Char || kind == EDynamicToken::Image || kind == EDynamicToken::Object;
}
