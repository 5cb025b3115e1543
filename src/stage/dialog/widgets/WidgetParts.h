#pragma once
// The pieces the widget dialog view is built of, shared by its files.
#include "stage/dialog/widgets/CWidgetDialogView.h"

#include "core/Rect.h"
#include "decor/CDecorNode.h"
#include "graphics/text/CTextStyle.h"
#include "script/value/CCommand.h"
#include "widget/CDecorButton.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDecorStaticText;

namespace WidgetParts {

// The face every dialog text is set in.
CFontStyle DialogFont(uint32_t colour);
int32_t LineHeight();
// Pixels a text of `bytes` CP932 bytes takes (the face is fixed-pitch).
int32_t TextWidth(const std::string& text);

// A plain box; `hit` when it takes the cursor (a Button's face does, a
// picture beside a widget does not).
CDecor* Box(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour, int32_t depth, bool hit = true);
void AttachBox(CDecor& parent, const std::string& name, const CIntRect& r, uint32_t colour, int32_t depth,
               bool hit = true);
// A frame of four boxes.
void AttachFrame(CDecor& parent, const std::string& name, const CIntRect& r, uint32_t colour, int32_t thickness,
                 int32_t depth, bool hit = true);
// A small arrow pointing down (or up), centred on (cx, cy).
void AttachArrow(CDecor& parent, int32_t cx, int32_t cy, uint32_t colour, bool up = false);
// A new plain node under `parent`, shown.
CDecor* AttachNode(CDecor& parent, const std::string& name, int32_t x, int32_t y, int32_t depth);

std::vector<std::string> SplitLines(const std::string& text);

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

// A push button, check box, tab strip or spin arrow: the Button widget,
// whose events go to the view instead of a script class.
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

bool IsButtonKind(EDialogControl kind);

} // namespace WidgetParts

// One control as shown: its node in the tree, the widget that takes its
// input, and the model's values it shows.
struct CWidgetDialogView::CShown {
    CItemRef ref;
    std::string name;          // the node's name below the root
    CDecor* node = nullptr;    // the widget itself, or a plain node
    CDecorEdit* edit = nullptr;
    CDecorSlider* bar = nullptr;    // a viewer's scroll bar
    CDecorSlider* slider = nullptr; // a track bar
    int32_t tabOrder = 0;
    bool wasEditing = false;
    std::string reportedText; // a field's text as the procedure last read it
    bool moved = false; // the track bar's thumb moved by the mouse, not told yet
    bool dragging = false;
    // What the look shows.
    std::string text;
    size_t textSize = 0;
    bool enabled = true;
    bool checked = false;
    bool focused = false;
    bool pressed = false;
    bool editing = false;
    int32_t scroll = -1;
    int32_t selection = -1;
    int32_t position = INT32_MIN;
    size_t lines = 0;
};
