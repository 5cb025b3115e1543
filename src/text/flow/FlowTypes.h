#pragma once
// The line flow shared by the text decors that break lines by the Japanese
// rules (appended message text and long logs): what an element of the flow
// looks like to the engine, the line records, the flow state and the
// settings with the small policy in which the two decors differ.
#include "core/Rect.h"

#include <cstdint>
#include <set>
#include <string>

// What the flow does with one element of a decor's element list.
enum class EFlowKind : int32_t {
    Item = 1,      // a character, picture or embedded decor: takes a place in a line
    LineBreak = 2, // ends the line (a paragraph)
    Space = 3,     // advances the pen
    RubyBegin = 4,
    RubyEnd = 5,
    Style = 6,     // changes the style in force (the source tracks it)
    Mark = 7,      // a position the decor wants to know after alignment
    Other = 8,     // nothing for the flow
};

// The layout fields of a placed item. Width and height are what the flow
// advances by (the glyph for appended text, the cell for log entries).
struct CFlowItem {
    int32_t width = 0;
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    CIntRect flowBox;  // as the flow placed it
    CIntRect lineBox;  // after alignment across its line
    CIntRect finalBox; // after alignment of the line in the box (and mirroring)
};

// A position behind the items before it: where the pen stood, and where that
// point lies after alignment.
struct CFlowMark {
    int32_t x = 0;
    int32_t y = 0;
    int32_t laidX = 0;
    int32_t laidY = 0;
};

// One line. Width is the advance along a horizontal line or the widest item
// of a vertical one; height the tallest item of a horizontal line or the
// advance along a vertical one.
struct CFlowLine {
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t firstToken = 0;
    int32_t endToken = 0; // exclusive
    int32_t maxAscent = 0;
    int32_t maxDescent = 0;
    int32_t items = 0;
    CIntRect box;
};

// Where the flow stands between passes; one per decor (or per log entry).
struct CFlowState {
    int32_t index = 0;
    int32_t penX = 0;
    int32_t penY = 0;
    CIntRect total; // the union of all line boxes
    CFlowLine line; // the open line
    int32_t hangCount = 0;
    int32_t autoIndent = 0;
};

// A class of characters with a rule: the decor's own set, optionally a set
// shared by every decor of the kind, and how many the rule may take at once.
struct CFlowCharClass {
    const std::set<std::string>* own = nullptr;
    const std::set<std::string>* shared = nullptr;
    int32_t max = 1;

    bool HasMembers() const { return (own && !own->empty()) || (shared && !shared->empty()); }
    // The rule runs only with members and a limit above 0.
    bool Active() const { return HasMembers() && max > 0; }
    bool Contains(const std::string& character) const {
        return (own && own->count(character)) || (shared && shared->count(character));
    }
};

// A fatal fault of the layout: the source number and line of its box.
struct CFlowFault {
    int32_t source = 0;
    int32_t line = 0;
};

// Where the two decors' flows differ.
struct CFlowPolicy {
    // A character alignment code outside 1..4 is a fault (else the items
    // stay where the flow put them).
    bool strictCharAlign = true;
    // A line record's box includes the line rectangle (start, advance and
    // cross size), not only its aligned items.
    bool recordBoxHasLineRect = true;
    // Added to the indent of every line a break starts.
    int32_t breakIndentExtra = 0;
    CFlowFault headMode{20043, 570};
    CFlowFault breakSearch{20043, 1015};
    CFlowFault nestedRuby{20043, 1045};
    CFlowFault unopenedRubyEnd{20043, 1058};
    CFlowFault charAlignV{20045, 119};
    CFlowFault charAlignH{20045, 323};
};

enum : int32_t { kForbidHeadHang = 1, kForbidHeadPack = 2, kForbidHeadEvict = 3 };
enum : int32_t { kLineAlignDefault = 1, kLineAlignStart = 2, kLineAlignCenter = 3, kLineAlignEnd = 4, kLineAlignJustFit = 5 };
enum : int32_t { kCharAlignStart = 1, kCharAlignCenter = 2, kCharAlignEnd = 3, kCharAlignBaseLine = 4 };

// Everything the flow reads of its decor. The box is the wrap extent (and
// the box of line alignment and mirroring).
struct CFlowSettings {
    bool horizontal = true;
    bool wrap = true;
    int32_t boxWidth = 0;
    int32_t boxHeight = 0;
    int32_t lineSpace = 8;
    int32_t lineMin = 0;
    int32_t charSpace = 0;
    int32_t indentHead = 0;
    int32_t indentNext = 0;
    int32_t indentAll = 0;
    CFlowCharClass indentAuto;
    CFlowCharClass forbidHead;
    CFlowCharClass forbidTail;
    CFlowCharClass forbidHang;
    int32_t forbidHeadMode = kForbidHeadHang;
    int32_t breakSearch = 1;
    bool rubyBreak = false;
    int32_t version = 604;
    int32_t lineAlignH = kLineAlignDefault;
    int32_t lineAlignV = kLineAlignDefault;
    int32_t charAlignH = kCharAlignBaseLine;
    int32_t charAlignV = kCharAlignBaseLine;
    bool alignToBox = true;
    CFlowPolicy policy;
};

// The element list as the flow sees it. Indices are positions in the list.
class IFlowSource {
public:
    virtual ~IFlowSource() = default;
    virtual int32_t Count() const = 0;
    virtual EFlowKind Kind(int32_t index) const = 0;
    // The layout fields of an item; null for other kinds.
    virtual CFlowItem* Item(int32_t index) = 0;
    // The character of a character item; null for pictures, decors and
    // other kinds.
    virtual const std::string* Character(int32_t index) const = 0;
    virtual int32_t SpaceSize(int32_t index) const {
        (void)index;
        return 0;
    }
    // The base count of a ruby begin (the items its reading covers).
    virtual int32_t* RubyBaseCount(int32_t index) = 0;
    virtual CFlowMark* Mark(int32_t index) {
        (void)index;
        return nullptr;
    }
    // Called before an item is placed, also when a break moves it to the
    // next line: a source measuring during the flow measures here, one with
    // embedded decors moves them to the pen.
    virtual void BeforePlace(int32_t index, int32_t penX, int32_t penY) {
        (void)index;
        (void)penX;
        (void)penY;
    }
    // A style element met by the flow (also when it is placed again).
    virtual void ApplyStyle(int32_t index) { (void)index; }
    // Items from `index` on are about to be placed again: the style in force
    // at `index` becomes current.
    virtual void RestoreStyleAt(int32_t index) { (void)index; }
};
