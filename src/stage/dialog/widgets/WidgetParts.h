#pragma once
#include "core/Rect.h"
#include "decor/CDecorNode.h"
#include "engine/CDialogModel.h"
#include "graphics/text/CTextStyle.h"
#include "script/value/CCommand.h"
#include "widget/CDecorButton.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDecor;
class CDecorSlider;
class CDecorStaticText;
class CTileGrid;

// The pieces the widget dialogs are built of: plain boxes, lines of text,
// and the Button and event sink whose events go to the view instead of a
// script class. Shared by the view and the controls kept in files of their
// own.
namespace DialogWidgets {

CFontStyle DialogFont(uint32_t colour);
int32_t LineHeight();
// Pixels a text takes (the face is fixed-pitch: a byte is half a square).
int32_t TextWidth(const std::string& text);

// A plain box; it takes the cursor unless `hit` is false (a picture beside
// a widget, which must not take its clicks).
CDecor* Box(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour, int32_t depth, bool hit = true);
void AttachBox(CDecor& parent, const std::string& name, const CIntRect& r, uint32_t colour, int32_t depth,
               bool hit = true);
// A frame of four boxes.
void AttachFrame(CDecor& parent, const std::string& name, const CIntRect& r, uint32_t colour, int32_t thickness,
                 int32_t depth, bool hit = true);
// A small arrow pointing down (or up), centred on (cx, cy).
void AttachArrow(CDecor& parent, int32_t cx, int32_t cy, uint32_t colour, bool up = false);
// A plain node under `parent`, shown.
CDecor* AttachNode(CDecor& parent, const std::string& name, int32_t x, int32_t y, int32_t depth);

// Text lines, each at its own top, in one StaticText.
class CTextLines {
public:
    CTextLines(int32_t width, int32_t height, uint32_t colour);
    void Add(int32_t x, int32_t y, const std::string& line);
    // Placed under `parent` as `name` at (x, y); entries are laid out once
    // the decor is in the tree.
    void Attach(CDecor& parent, const std::string& name, int32_t x, int32_t y);

private:
    struct CLine {
        int32_t x, y;
        std::string markup;
    };
    CDecorStaticText* m_text;
    std::vector<CLine> m_lines;
};

// What a widget reports, passed to the view.
using WidgetEvent = std::function<void(const char* event)>;

// A push button, check box, combo, list, tab strip or spin arrow: the Button widget, whose events
// go to the view ("Up" for a release on it, "Look" when its look changes).
class CDialogButton : public CDecorButton {
public:
    CDialogButton(int32_t tabOrder, WidgetEvent report)
        : CDecorButton(2, CPath(), CCommand(), true, tabOrder, 0, 0), m_report(std::move(report)) {}
    CDecor* Clone() const override { return new CDialogButton(*this); }

protected:
    void RaiseFocus() override { m_report("Look"); }
    void RaiseUnFocus() override { m_report("Look"); }
    void RaiseDown() override { m_report("Look"); }
    void RaiseEnable() override { m_report("Look"); }
    void NotifyDisable() override { m_report("Look"); }
    void RaiseUp() override { m_report("Up"); }

private:
    WidgetEvent m_report;
};

// Takes the commands a slider sends to its notify target.
class CEventSink : public CDecorNode {
public:
    explicit CEventSink(WidgetEvent report) : m_report(std::move(report)) {}
    CDecor* Clone() const override { return new CEventSink(*this); }
    void Command(const CCommand& command) override {
        if (command.GetName() == "OnSlider_Changed") m_report("Changed");
    }

private:
    WidgetEvent m_report;
};

// A tab's page. While it is hidden its subtree stays out of the frame's
// walks (time, layout, dirty marking): a dialog of many pages costs what
// its shown page costs. Hiding it handed the subtree's shown areas to the
// page already; shown again, every decor on it is marked changed and the
// next frame lays it out and paints it whole.
class CDialogPage : public CDecorNode {
public:
    using CDecorNode::CDecorNode;
    CDecor* Clone() const override { return new CDialogPage(*this); }
    void BeginFrame() override;
    void Update(uint32_t milliseconds) override;
    void PrepareDraw(const CDrawState& state) override;
    void MarkChildrenDirtyTiles(CTileGrid& grid, const CDrawState& state, const CIntRect* clip,
                                bool markCover) override;
    void CommitDirty() override;
};
// A page under `parent`, shown.
CDialogPage* AttachPage(CDecor& parent, const std::string& name, int32_t depth);

// A vertical scroll bar of a list or viewer: a Slider whose notify target
// is its child "Sink" (reporting to `report`), placed at (x, y) of `parent`.
CDecorSlider* AttachScrollBar(CDecor& parent, const std::string& name, int32_t x, int32_t y, int32_t depth,
                              bool tabStop, int32_t tabOrder, WidgetEvent report);
// The bar's track and thumb for the rows `item` shows in `rect` (the
// control's own rectangle at the origin); none when every row fits.
void LookScrollBar(CDecorSlider& bar, const CIntRect& rect, const CDialogItem& item);

bool IsButtonKind(EDialogControl kind);

} // namespace DialogWidgets
