#pragma once
#include "core/CPath.h"
#include "core/Rect.h"
#include "graphics/image/CImage.h"
#include "graphics/text/CTextStyle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The parsed text of a Text decor, in text order. The layout fills the boxes
// and the ruby bookkeeping; the typing walk reads them.
enum class ETextToken : int32_t {
    Glyph = 1,
    Style = 2,
    Wait = 3,
    LineBreak = 4,
    Picture = 5,
    Sound = 6,
    RubyBegin = 7,
    RubyEnd = 8,
    Space = 9,
};

class CTextToken {
public:
    virtual ~CTextToken() = default;
    virtual ETextToken Kind() const = 0;
};

// What glyphs and pictures share: the place the layout gave them.
class CTextItemToken : public CTextToken {
public:
    CIntRect box;
    int32_t ascent = 0;
    int32_t descent = 0;
};

class CGlyphToken : public CTextItemToken {
public:
    explicit CGlyphToken(std::string character) : character(std::move(character)) {}
    ETextToken Kind() const override { return ETextToken::Glyph; }
    std::string character; // one single- or double-byte character
};

class CStyleToken : public CTextToken {
public:
    explicit CStyleToken(const CTextStyle& style) : style(style) {}
    ETextToken Kind() const override { return ETextToken::Style; }
    CTextStyle style;
};

class CWaitToken : public CTextToken {
public:
    explicit CWaitToken(int32_t milliseconds) : milliseconds(milliseconds) {}
    ETextToken Kind() const override { return ETextToken::Wait; }
    int32_t milliseconds; // never negative
};

class CLineBreakToken : public CTextToken {
public:
    ETextToken Kind() const override { return ETextToken::LineBreak; }
};

class CPictureToken : public CTextItemToken {
public:
    explicit CPictureToken(CPath path) : path(std::move(path)) {}
    ETextToken Kind() const override { return ETextToken::Picture; }
    CPath path;
    CImage picture; // loaded by the layout
};

class CSoundToken : public CTextToken {
public:
    explicit CSoundToken(CPath path) : path(std::move(path)) {}
    ETextToken Kind() const override { return ETextToken::Sound; }
    CPath path;
};

class CRubyBeginToken : public CTextToken {
public:
    explicit CRubyBeginToken(std::string reading) : reading(std::move(reading)) {}
    ETextToken Kind() const override { return ETextToken::RubyBegin; }
    std::string reading;
    std::string childName; // "RUBY000"...; given by the layout
    int32_t baseCount = 0; // glyphs and pictures under the reading
};

class CRubyEndToken : public CTextToken {
public:
    ETextToken Kind() const override { return ETextToken::RubyEnd; }
};

class CSpaceToken : public CTextToken {
public:
    explicit CSpaceToken(int32_t size) : size(size) {}
    ETextToken Kind() const override { return ETextToken::Space; }
    int32_t size;
};

using CTextTokenList = std::vector<std::unique_ptr<CTextToken>>;

inline bool IsTextItem(const CTextToken& token) {
    return token.Kind() == ETextToken::Glyph || token.Kind() == ETextToken::Picture;
}
