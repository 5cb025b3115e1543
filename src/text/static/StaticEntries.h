#pragma once
#include "core/CPath.h"
#include "core/Rect.h"
#include "script/value/CVariant.h"
#include "graphics/text/CTextStyle.h"
#include "text/flow/FlowTypes.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CImage;

// ---- Elements of a text entry ------------------------------------------------------

enum class EStaticElement : int32_t { Character = 1, Picture = 2, LineBreak = 3, Style = 4, RubyBegin = 5, RubyEnd = 6 };

class CStaticElement {
public:
    virtual ~CStaticElement() = default;
    virtual EStaticElement Kind() const = 0;
};

// A character or a picture: what the flow places, by its cell. The box is
// the cell as finally aligned, relative to the entry's position.
class CStaticItemElement : public CStaticElement {
public:
    CIntRect box;
    CFlowItem flow; // size, ascent and descent as measured, and the flow's boxes
};

class CStaticCharElement final : public CStaticItemElement {
public:
    explicit CStaticCharElement(std::string c) : character(std::move(c)) {}
    EStaticElement Kind() const override { return EStaticElement::Character; }
    std::string character; // one byte, or both bytes of a double-byte character
};

// The picture is taken from the picture cache on first use and given back
// when the element goes.
class CStaticPictureElement final : public CStaticItemElement {
public:
    explicit CStaticPictureElement(CPath p) : path(std::move(p)) {}
    ~CStaticPictureElement() override;
    EStaticElement Kind() const override { return EStaticElement::Picture; }
    // The picture, acquired once; null when it cannot be loaded.
    CImage* Acquire();
    CPath path;

private:
    CImage* m_picture = nullptr;
    bool m_tried = false;
};

class CStaticLineBreakElement final : public CStaticElement {
public:
    EStaticElement Kind() const override { return EStaticElement::LineBreak; }
};

class CStaticStyleElement final : public CStaticElement {
public:
    explicit CStaticStyleElement(const CFontStyle& s) : style(s) {}
    EStaticElement Kind() const override { return EStaticElement::Style; }
    CFontStyle style;
};

class CStaticRubyBeginElement final : public CStaticElement {
public:
    CStaticRubyBeginElement(std::string r, std::string name) : reading(std::move(r)), childName(std::move(name)) {}
    EStaticElement Kind() const override { return EStaticElement::RubyBegin; }
    std::string reading;
    std::string childName; // "RUBY%03d"
    int32_t baseCount = 0; // characters and pictures under the reading, set by the layout
};

class CStaticRubyEndElement final : public CStaticElement {
public:
    EStaticElement Kind() const override { return EStaticElement::RubyEnd; }
};

using CStaticElementList = std::vector<std::unique_ptr<CStaticElement>>;

inline bool IsStaticItem(const CStaticElement& element) {
    return element.Kind() == EStaticElement::Character || element.Kind() == EStaticElement::Picture;
}

// ---- Entries ----------------------------------------------------------------------------

// An entry of a StaticText page, placed at its anchor in the decor's local
// space. The rectangle is in local coordinates; `position` is the anchor
// minus the origin offset.
class CStaticEntry {
public:
    virtual ~CStaticEntry() = default;
    virtual int32_t Kind() const = 0; // 1 text, 2 picture

    uint32_t id = 0;
    int32_t anchorX = 0;
    int32_t anchorY = 0;
    bool built = false;
    int32_t positionX = 0;
    int32_t positionY = 0;
    CIntRect rect;
    CVariant originX;
    CVariant originY;
};

class CStaticTextEntry final : public CStaticEntry {
public:
    int32_t Kind() const override { return 1; }
    int32_t styleKey = 0;
    std::string markup;
    CStaticElementList elements;
    std::vector<CFlowLine> lines;
    int32_t data = 0;
    int32_t wrapWidth = 0;
    int32_t wrapHeight = 0;
};

class CStaticImageEntry final : public CStaticEntry {
public:
    ~CStaticImageEntry() override;
    int32_t Kind() const override { return 2; }
    CPath path;
    CImage* picture = nullptr; // held with the keep flag while the entry lives
};

// The records a caller fills to add or measure an entry; the entry copies them.
struct CStaticTextEntryParams {
    CStaticTextEntryParams();
    int32_t anchorX = 0;
    int32_t anchorY = 0;
    CVariant originX;
    CVariant originY;
    std::string markup;
    int32_t wrapWidth = 0;
    int32_t wrapHeight = 0;
    int32_t styleKey = 0;
    int32_t data = 0;
};

struct CStaticImageEntryParams {
    CStaticImageEntryParams();
    int32_t anchorX = 0;
    int32_t anchorY = 0;
    CVariant originX;
    CVariant originY;
    CPath path;
};

// What MeasureText lays out on a temporary decor. Shared sets stay null
// unless the caller has some.
struct CStaticMeasureRequest {
    CStaticMeasureRequest();
    int32_t anchorX = 0;
    int32_t anchorY = 0;
    CVariant originX;
    CVariant originY;
    int32_t wrapWidth = 0;
    int32_t wrapHeight = 0;
    std::string markup;
    CFontStyle style;
    int32_t rubySize = 8;
    int32_t rubyOffset = 0;
    bool rubyBreak = false;
    int32_t indentNext = 0;
    int32_t indentNextExtra = 0;
    int32_t forbidHeadMode = 1;
    int32_t forbidHeadMax = 1;
    int32_t forbidTailMax = 1;
    int32_t forbidHangMax = 1;
    const std::set<std::string>* sharedIndentAuto = nullptr;
    const std::set<std::string>* sharedForbidHead = nullptr;
    const std::set<std::string>* sharedForbidTail = nullptr;
    const std::set<std::string>* sharedForbidHang = nullptr;
    int32_t version = 604;
};
