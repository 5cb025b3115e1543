/*
 * Makes the simple nodes that dialog widgets are drawn from: boxes, frames, arrows, text lines,
 * pages and scroll bars. The Attach functions keep one order: the node is added to its parent
 * under a name, then activated and shown. CTextLines gathers its lines first and enters them into
 * its text node when attached. CDialogPage passes the frame steps on to its subtree only while it
 * is visible. A scroll bar is made once by AttachScrollBar, after which LookScrollBar rebuilds its
 * track and thumb from the item whenever its look changes.
 */
#include "stage/dialog/widgets/WidgetParts.h"

#include "decor/DecorTypes.h"
#include "decor/kinds/CDecorColor.h"
#include "script/runtime/CoreBuiltins.h"
#include "script/value/CVariant.h"
#include "stage/dialog/DialogLayout.h"
#include "text/static/CDecorStaticText.h"
#include "widget/CDecorSlider.h"

#include <algorithm>

using namespace DialogMetrics;

namespace DialogWidgets {

namespace {

// The face every dialog text is set in: the system's Japanese fixed-pitch
// gothic, by its own name (the "G" alias sets Latin letters in the serif).
const char* const kDialogFace = "IPAGothic";

} // namespace

CFontStyle DialogFont(uint32_t colour) { return CFontStyle(kFontPixels, colour, kDialogFace); }

int32_t LineHeight() { return kFontPixels + 2; }

// Each byte counts as half the font size, so a two-byte character takes a full cell. With a 12
// pixel font, 5 bytes measure 30 pixels. The cap of 4096 bytes keeps the product small for a
// runaway text.
int32_t TextWidth(const std::string& text) {
    return static_cast<int32_t>(std::min<size_t>(text.size(), 4096)) * kFontPixels / 2;
}

// The box is not yet in the tree: the caller adds, activates and shows it. Negative sizes become
// 0, and without `hit` the box takes no part in hit tests.
CDecor* Box(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour, int32_t depth, bool hit) {
    auto* box = new CDecorColor(x, y, depth, std::max(width, 0), std::max(height, 0), colour, kComposeNormal);
    box->SetHitMode(hit ? kHitRect : kHitNone);
    return box;
}

CTextLines::CTextLines(int32_t width, int32_t height, uint32_t colour) {
    // The text node exists from here on but joins the tree in Attach, which is therefore called
    // once for each object.
    m_text = new CDecorStaticText(0, 0, 1, std::max(width, 1), std::max(height, 1));
    m_text->styles[0] = DialogFont(colour);
}

void CTextLines::Add(int32_t x, int32_t y, const std::string& line) {
    // Lines carry their own positions, so leaving out an empty one moves none of the others.
    if (line.empty()) return;
    m_lines.push_back({x, y, EscapePunctuation(line)});
}

void CTextLines::Attach(CDecor& parent, const std::string& name, int32_t x, int32_t y) {
    m_text->SetPosition(x, y);
    parent.AddChild(name, m_text);
    m_text->Activate();
    m_text->Show();
    // Entries are made from the lines gathered so far; an Add after this call would not show.
    for (const CLine& line : m_lines) m_text->AddTextEntry(line.x, line.y, line.markup, nullptr, 0, 0, 0, 0);
}

void AttachBox(CDecor& parent, const std::string& name, const CIntRect& r, uint32_t colour, int32_t depth, bool hit) {
    CDecor* box = Box(r.left, r.top, r.right - r.left, r.bottom - r.top, colour, depth, hit);
    parent.AddChild(name, box);
    box->Activate();
    box->Show();
}

void AttachFrame(CDecor& parent, const std::string& name, const CIntRect& r, uint32_t colour, int32_t thickness,
                 int32_t depth, bool hit) {
    // The four edges lie inside the rectangle and overlap at the corners. No node is called `name`
    // itself: a frame "Frame" consists of FrameT, FrameB, FrameL and FrameR, and removing it takes
    // all four names.
    AttachBox(parent, name + "T", {r.left, r.top, r.right, r.top + thickness}, colour, depth, hit);
    AttachBox(parent, name + "B", {r.left, r.bottom - thickness, r.right, r.bottom}, colour, depth, hit);
    AttachBox(parent, name + "L", {r.left, r.top, r.left + thickness, r.bottom}, colour, depth, hit);
    AttachBox(parent, name + "R", {r.right - thickness, r.top, r.right, r.bottom}, colour, depth, hit);
}

void AttachArrow(CDecor& parent, int32_t cx, int32_t cy, uint32_t colour, bool up) {
    // Four one-pixel rows, 7, 5, 3 and 1 pixels wide, centred on cx. Pointing down, the widest row
    // is at the top (cy - 2); pointing up, the order is turned round and the widest lies at cy +
    // 1.
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t row = up ? 3 - i : i;
        AttachBox(parent, "Arrow" + std::to_string(i), {cx - 3 + i, cy - 2 + row, cx + 4 - i, cy - 1 + row}, colour, 5);
    }
}

CDecor* AttachNode(CDecor& parent, const std::string& name, int32_t x, int32_t y, int32_t depth) {
    auto* node = new CDecorNode(x, y, depth);
    parent.AddChild(name, node);
    node->Activate();
    node->Show();
    return node;
}

void CDialogPage::BeginFrame() {
    if (IsVisible()) CDecorNode::BeginFrame();
    else DeleteRemovedChildren();
}

void CDialogPage::Update(uint32_t milliseconds) {
    // Time does not pass for the children of a hidden page; they go on from where they stopped.
    if (IsVisible()) CDecorNode::Update(milliseconds);
}

void CDialogPage::PrepareDraw(const CDrawState& state) {
    if (IsVisible()) CDecorNode::PrepareDraw(state);
}

void CDialogPage::MarkChildrenDirtyTiles(CTileGrid& grid, const CDrawState& state, const CIntRect* clip,
                                         bool markCover) {
    if (IsVisible()) CDecorNode::MarkChildrenDirtyTiles(grid, state, clip, markCover);
}

void CDialogPage::CommitDirty() {
    // Hidden, the subtree keeps its marks until it is shown again.
    if (IsVisible()) CDecorNode::CommitDirty();
    else CommitOwnDirty();
}

CDialogPage* AttachPage(CDecor& parent, const std::string& name, int32_t depth) {
    auto* page = new CDialogPage(0, 0, depth);
    parent.AddChild(name, page);
    page->Activate();
    page->Show();
    return page;
}

CDecorSlider* AttachScrollBar(CDecor& parent, const std::string& name, int32_t x, int32_t y, int32_t depth,
                              bool tabStop, int32_t tabOrder, WidgetEvent report) {
    CDecorSlider::CRange range;
    // Only the step is set here; the limits and the thumb's travel come with the first
    // LookScrollBar.
    range.pitch = 1;
    auto* bar = new CDecorSlider(depth, CPath(), CCommand(), tabStop, tabOrder, MakeStringVariant("Sink"), range, true, false);
    bar->SetPosition(x, y);
    parent.AddChild(name, bar);
    bar->Activate();
    bar->Show();
    auto* sink = new CEventSink(std::move(report));
    // The child's name must match the "Sink" given to the slider above, which is where its reports
    // are sent.
    bar->AddChild("Sink", sink);
    sink->Activate();
    return bar;
}

void LookScrollBar(CDecorSlider& bar, const CIntRect& rect, const CDialogItem& item) {
    bar.DestroyByPath("Head");
    bar.DestroyByPath("Bar");
    // When all rows fit, the old parts are already gone and the bar stays in the tree with nothing
    // drawn.
    if (MaxScroll(item) <= 0) return;
    const CIntRect track = ScrollBarRect(rect, item);
    const CIntRect thumb = ScrollThumbRect(rect, item);
    const int32_t span = track.bottom - track.top, thumbHeight = thumb.bottom - thumb.top;
    CDecorSlider::CRange range;
    range.min = 0;
    range.max = MaxScroll(item);
    range.init = item.scroll;
    // A page is one row less than the view, so a row of the old view stays in sight: 8 visible
    // rows page by 7.
    range.page = std::max(1, VisibleRows(item) - 1);
    // The length is the way the thumb can travel, not the track's height: a track of 100 with a
    // thumb of 30 gives 70. It is kept at 1 or more even when the thumb fills the track.
    range.length = std::max(1, span - thumbHeight);
    bar.SetRange(range);
    // The whole bar is the track the user clicks; the Head moves along it.
    CDecor* back = Box(0, 0, kBarWidth, span, DialogColours::kLight, 0);
    bar.AddChild("Bar", back);
    back->Activate();
    back->Show();
    CDecor* head = Box(0, 0, kBarWidth, thumbHeight, 0xFFA0A0A0, 1);
    bar.AddChild("Head", head);
    head->Activate();
    head->Show();
    // The value is set last, when the new range and the new Head are both in place.
    bar.SetValue(item.scroll, true);
}

bool IsButtonKind(EDialogControl kind) {
    return kind == EDialogControl::kButton || kind == EDialogControl::kDefaultButton || kind == EDialogControl::kCheck;
}

} // namespace DialogWidgets
