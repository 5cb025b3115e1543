/*
 * Draws a whole dialog into an image from the model and the view state, changing neither.
 * PaintDialog works from back to front: shadow, caption, body, the controls of the shown panels,
 * then an open drop list and the outer border. Everything goes through CCanvas, which moves dialog
 * coordinates to the dialog's place in the image and clips them there. DrawItem takes its
 * rectangles from the layout functions, so what is drawn agrees with what those functions report
 * to others.
 */
#include "stage/dialog/DialogPainter.h"

#include "engine/CDialogModel.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformGlyphs.h"

#include <algorithm>
#include <string_view>

using namespace DialogMetrics;
using namespace DialogColours;

namespace {

// Draws into a rectangle of the target, translated by the dialog's corner
// and clipped to both.
class CCanvas {
public:
    // Keeps a reference to the target, which must outlive the canvas. The offset may be negative
    // when the dialog hangs over the left or top edge.
    CCanvas(CImage& target, int32_t x, int32_t y) : m_target(target), m_x(x), m_y(y) {}

    void Fill(const CIntRect& r, uint32_t colour) {
        const CIntRect c = Clip(r);
        if (c.IsEmpty()) return;
        for (int32_t y = c.top; y < c.bottom; ++y) {
            uint32_t* row = m_target.GetRow(y);
            // An opaque colour overwrites the pixels; any other alpha is mixed with what is
            // already there, so the order of fills matters.
            if ((colour >> 24) == 0xFF) {
                std::fill(row + c.left, row + c.right, colour);
            } else {
                const uint32_t a = colour >> 24;
                for (int32_t x = c.left; x < c.right; ++x) row[x] = Blend(row[x], colour, a);
            }
        }
    }
    // The lines lie inside the rectangle. They overlap at the corners, so a translucent colour
    // would be blended twice there; the callers here pass opaque ones.
    void Frame(const CIntRect& r, uint32_t colour, int32_t thickness = 1) {
        Fill({r.left, r.top, r.right, r.top + thickness}, colour);
        Fill({r.left, r.bottom - thickness, r.right, r.bottom}, colour);
        Fill({r.left, r.top, r.left + thickness, r.bottom}, colour);
        Fill({r.right - thickness, r.top, r.right, r.bottom}, colour);
    }
    // Text with its cell's top at `top`, clipped to `clip`.
    void Text(std::string_view text, int32_t left, int32_t top, uint32_t colour, const CIntRect& clip) {
        const CPlatformGlyphFace* face = GetDialogFace();
        const CIntRect c = Clip(clip);
        if (!face || c.IsEmpty() || text.empty()) return;
        // The face gets the clipped area as its own small picture, so the pen position is counted
        // from that area's corner. With an offset of -10 and text at 3, the area starts at 0 and
        // the pen at -7, which cuts off the part left of the image. The ascent turns the cell's
        // top into the baseline.
        uint32_t* origin = m_target.GetRow(c.top) + c.left;
        face->DrawText(std::string(text), colour, origin, c.right - c.left, c.bottom - c.top, m_target.GetWidth(),
                       left + m_x - c.left, top + m_y - c.top + face->GetAscent());
    }

private:
    static uint32_t Blend(uint32_t d, uint32_t s, uint32_t a) {
        uint32_t out = 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t dc = (d >> shift) & 0xFF, sc = (s >> shift) & 0xFF;
            // The 127 rounds to the nearest value instead of down. A channel of 240 under black at
            // alpha 96 gives (240 * 159 + 127) / 255 = 150. The result is opaque whatever alpha
            // the target had.
            out |= ((dc * (255 - a) + sc * a + 127) / 255) << shift;
        }
        return out;
    }
    // A rectangle wholly outside the image comes back with its edges crossed, so the result must
    // be tested with IsEmpty before a row is fetched, as Fill and Text do.
    CIntRect Clip(const CIntRect& r) const {
        CIntRect c{r.left + m_x, r.top + m_y, r.right + m_x, r.bottom + m_y};
        c.left = std::max(c.left, 0);
        c.top = std::max(c.top, 0);
        c.right = std::min(c.right, m_target.GetWidth());
        c.bottom = std::min(c.bottom, m_target.GetHeight());
        return c;
    }
    CImage& m_target;
    int32_t m_x, m_y;
};

int32_t TextWidth(std::string_view text) {
    const CPlatformGlyphFace* face = GetDialogFace();
    // Without a face nothing is written, but frames and carets still need a width, so each byte
    // counts as 6 pixels.
    return face ? face->MeasureText(std::string(text)) : static_cast<int32_t>(text.size()) * 6;
}

int32_t LineHeight() {
    const CPlatformGlyphFace* face = GetDialogFace();
    return face ? face->GetLineHeight() : kFontPixels + 2;
}

// For a rectangle lower than a line this lies above its top, and the clip passed to Text cuts the
// overhang.
int32_t CentredTop(const CIntRect& r) { return (r.top + r.bottom - LineHeight()) / 2; }

// The label's lines ("\n" breaks them).
void DrawLines(CCanvas& canvas, const std::string& text, const CIntRect& r, uint32_t colour) {
    int32_t top = r.top;
    size_t start = 0;
    // The test includes the end itself, so that a text ending in a break closes with one empty
    // line; the loop leaves once no further break is found.
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        const std::string_view line(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
        canvas.Text(line, r.left, top, colour, r);
        top += LineHeight() + 2;
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

void Arrow(CCanvas& canvas, int32_t cx, int32_t cy, bool down, uint32_t colour) {
    for (int32_t i = 0; i < 4; ++i) {
        // Four rows, 7, 5, 3 and 1 pixels wide. Pointing down, the widest row is the top one at cy
        // - 2; pointing up, it is the bottom one at cy + 1.
        const int32_t y = down ? cy - 2 + i : cy + 1 - i;
        canvas.Fill({cx - 3 + i, y, cx + 4 - i, y + 1}, colour);
    }
}

void DrawScrollBar(CCanvas& canvas, const CIntRect& rect, const CDialogItem& item) {
    const CIntRect bar = ScrollBarRect(rect, item);
    if (bar.IsEmpty()) return;
    canvas.Fill(bar, kLight);
    canvas.Fill(ScrollThumbRect(rect, item), 0xFFA0A0A0);
}

void DrawItem(CCanvas& canvas, const CDialogModel& model, const CDialogViewState& state, CItemRef ref) {
    const CDialogItem& item = ItemOf(model, ref);
    const CIntRect r = ItemRect(model, ref);
    const bool focused = state.focus == ref;
    const uint32_t text = item.enabled ? kText : kGrayText;
    switch (item.kind) {
    case EDialogControl::kLabel: DrawLines(canvas, item.text, r, text); return;
    case EDialogControl::kGroup:
        // The frame starts half a line down so that the title sits across its upper edge.
        canvas.Frame({r.left, r.top + LineHeight() / 2, r.right, r.bottom}, kLight);
        // Blanks the frame line behind the title, with 2 pixels to spare on either side of the
        // text drawn at left + 8. It has to come between the frame and the text.
        canvas.Fill({r.left + 6, r.top, r.left + 10 + TextWidth(item.text), r.top + LineHeight()}, kFace);
        canvas.Text(item.text, r.left + 8, r.top, text, r);
        return;
    case EDialogControl::kButton:
    case EDialogControl::kDefaultButton: {
        const bool pressed = state.pressed == ref;
        canvas.Fill(r, pressed ? 0xFFCCE4F7 : 0xFFE1E1E1);
        const bool strong = focused || item.kind == EDialogControl::kDefaultButton;
        // Focus outranks the default button's colour, so that colour shows only while the default
        // button is not focused.
        canvas.Frame(r, focused ? kFocus : strong ? 0xFF0078D7 : 0xFFADADAD, focused ? 2 : 1);
        canvas.Text(item.text, (r.left + r.right - TextWidth(item.text)) / 2, CentredTop(r), text, r);
        return;
    }
    case EDialogControl::kCheck: {
        const int32_t top = CentredTop(r) + 1;
        // The box keeps a fixed size of 13 pixels, whatever the control's height.
        const CIntRect box{r.left, top, r.left + 13, top + 13};
        canvas.Fill(box, item.enabled ? kWhite : kFace);
        canvas.Frame(box, item.enabled ? 0xFF333333 : kGrayText);
        if (item.checked) {
            // A tick of two strokes.
            for (int32_t i = 0; i < 3; ++i) canvas.Fill({box.left + 3 + i, box.top + 6 + i, box.left + 5 + i, box.top + 8 + i}, text);
            // The long stroke goes on from the short one, whose last dot lies at 5, 8 in the box:
            // it climbs from 6, 7 to 10, 3. Each dot is 2 by 2 pixels.
            for (int32_t i = 0; i < 5; ++i) canvas.Fill({box.left + 6 + i, box.top + 7 - i, box.left + 8 + i, box.top + 9 - i}, text);
        }
        const CIntRect label{r.left + 18, r.top, r.right, r.bottom};
        // CentredTop places a single line; a label with a break starts half a line higher, which
        // roughly centres two lines.
        DrawLines(canvas, item.text, {label.left, CentredTop(r) - (item.text.find('\n') != std::string::npos ? LineHeight() / 2 : 0), label.right, r.bottom}, text);
        if (focused) canvas.Frame({label.left - 2, r.top, std::min(r.right, label.left + TextWidth(item.text) + 2), r.bottom}, kFocus);
        return;
    }
    case EDialogControl::kEdit: {
        canvas.Fill(r, item.readOnly || !item.enabled ? kFace : kWhite);
        canvas.Frame(r, focused ? kFocus : kBorder);
        // Text that is too long is cut here, before it reaches the frame.
        const CIntRect inner{r.left + 3, r.top + 1, r.right - 3, r.bottom - 1};
        canvas.Text(item.text, inner.left, CentredTop(r), text, inner);
        if (focused) {
            // The caret stands after the measured width of the bytes before it, so it must lie on
            // a character boundary. A caret past the end of the text is shown at the end.
            const int32_t x = inner.left + TextWidth(std::string_view(item.text).substr(0, std::min(state.caret, item.text.size())));
            canvas.Fill({x, r.top + 3, x + 1, r.bottom - 3}, kText);
        }
        return;
    }
    case EDialogControl::kSpin:
        for (bool upper : {true, false}) {
            const CIntRect half = SpinHalf(r, upper);
            canvas.Fill(half, 0xFFE1E1E1);
            canvas.Frame(half, 0xFFADADAD);
            Arrow(canvas, (half.left + half.right) / 2, (half.top + half.bottom) / 2, !upper, text);
        }
        return;
    case EDialogControl::kCombo: {
        canvas.Fill(r, item.enabled ? kWhite : kFace);
        canvas.Frame(r, focused ? kFocus : kBorder);
        const CIntRect button{r.right - 17, r.top + 1, r.right - 1, r.bottom - 1};
        canvas.Fill(button, 0xFFE1E1E1);
        Arrow(canvas, (button.left + button.right) / 2, (button.top + button.bottom) / 2, true, text);
        // A combo with no selection, or one out of range, is drawn with an empty field.
        if (item.selection >= 0 && item.selection < static_cast<int32_t>(item.itemTexts.size())) {
            const CIntRect inner{r.left + 3, r.top, button.left - 2, r.bottom};
            canvas.Text(item.itemTexts[static_cast<size_t>(item.selection)], inner.left, CentredTop(r), text, inner);
        }
        return;
    }
    case EDialogControl::kSlider: {
        const int32_t mid = r.top + 12;
        const int32_t left = SliderX(r, item, item.rangeMin), right = SliderX(r, item, item.rangeMax);
        // The right edge is exclusive, so the 1 added keeps the column of the highest position
        // inside the groove.
        canvas.Fill({left, mid - 2, right + 1, mid + 2}, 0xFFD6D6D6);
        canvas.Frame({left, mid - 2, right + 1, mid + 2}, 0xFFB0B0B0);
        // A step of zero would divide by zero and never advance, so ticks are drawn only for a
        // positive one.
        if (item.tickStep > 0) {
            // Taken in 64 bits, since a range from -2000000000 to 2000000000 spans more than 32
            // bits hold.
            const int64_t span = static_cast<int64_t>(item.rangeMax) - item.rangeMin;
            // Stops after 1000 ticks, so a tiny step in a huge range cannot hold up the painting.
            for (int64_t p = 0; p <= span && p / item.tickStep < 1000; p += item.tickStep)
                canvas.Fill({SliderX(r, item, item.rangeMin + static_cast<int32_t>(p)), r.top + 24,
                             SliderX(r, item, item.rangeMin + static_cast<int32_t>(p)) + 1, r.top + 28}, kBorder);
            // The end of the range gets its own tick, as the steps may miss it: 0 to 10 by 4 marks
            // 0, 4 and 8, and this adds 10.
            canvas.Fill({right, r.top + 24, right + 1, r.top + 28}, kBorder);
        }
        const CIntRect thumb = SliderThumbRect(r, item);
        canvas.Fill(thumb, !item.enabled ? kLight : focused ? kFocus : 0xFF007AD9);
        return;
    }
    case EDialogControl::kList: {
        canvas.Fill(r, kWhite);
        canvas.Frame(r, focused ? kFocus : kBorder);
        int32_t x = r.left + 1;
        const CIntRect head{r.left + 1, r.top + 1, r.right - 1, r.top + 1 + kHeaderHeight};
        canvas.Fill(head, kFace);
        // The left edge of each column, noted while the heads are drawn so that the cells below
        // line up with them.
        std::vector<int32_t> lefts;
        for (const CDialogColumn& column : item.columns) {
            lefts.push_back(x);
            canvas.Text(column.title, x + 4, head.top + 2, text, {x, head.top, std::min(x + column.width, head.right), head.bottom});
            x += column.width;
            canvas.Fill({x - 1, head.top, x, head.bottom}, kLight);
        }
        const int32_t rows = VisibleRows(item);
        for (int32_t i = 0; i < rows; ++i) {
            const int32_t row = item.scroll + i;
            // The list may have fewer rows than fit; the rest stays white.
            if (row >= static_cast<int32_t>(item.itemTexts.size())) break;
            const int32_t top = head.bottom + 1 + i * kRowHeight;
            const bool selected = row == item.selection;
            const CIntRect line{r.left + 1, top, r.right - 1, top + kRowHeight};
            if (selected) canvas.Fill(line, focused ? kHighlight : kLight);
            // White text belongs to the dark highlight only; a selected row in an unfocused list
            // has a light ground and keeps the normal colour.
            const uint32_t colour = selected && focused ? kWhite : text;
            for (size_t c = 0; c < lefts.size(); ++c) {
                // The first column comes from itemTexts and column c from cells[c - 1]; a row with
                // too few cells leaves the others blank. The row is looked up for the first column
                // too, so cells needs an entry for each row of itemTexts once the list has a
                // column.
                const std::vector<std::string>& cells = item.cells[static_cast<size_t>(row)];
                const std::string& cell = c == 0 ? item.itemTexts[static_cast<size_t>(row)]
                                                 : c - 1 < cells.size() ? cells[c - 1] : std::string();
                canvas.Text(cell, lefts[c] + 4, top + 1, colour,
                            {lefts[c], top, std::min(lefts[c] + item.columns[c].width, line.right), top + kRowHeight});
            }
        }
        DrawScrollBar(canvas, r, item);
        return;
    }
    case EDialogControl::kTab: {
        // The page's frame runs along the last pixel row of the heads, so the two share one line.
        canvas.Frame({r.left, r.top + kTabHeight - 1, r.right, r.bottom}, kBorder);
        for (int32_t i = 0; i < static_cast<int32_t>(item.itemTexts.size()); ++i) {
            CIntRect head = TabHeadRect(r, item, i);
            const bool selected = i == item.selection;
            // Heads that are not selected start 2 pixels lower, which lets the selected one stand
            // out.
            if (!selected) head.top += 2;
            canvas.Fill(head, selected ? kFace : 0xFFE6E6E6);
            canvas.Frame({head.left, head.top, head.right, head.bottom + (selected ? 1 : 0)}, kBorder);
            // Wipes out the page's frame line and the head's own lower edge between its sides, so
            // that the selected head opens into the page.
            if (selected) canvas.Fill({head.left + 1, head.bottom - 1, head.right - 1, head.bottom + 1}, kFace);
            canvas.Text(item.itemTexts[static_cast<size_t>(i)], head.left + 8, head.top + 3, text, head);
            if (selected && focused) canvas.Frame({head.left + 3, head.top + 2, head.right - 3, head.bottom - 2}, kFocus);
        }
        return;
    }
    case EDialogControl::kTextView: {
        canvas.Fill(r, kWhite);
        canvas.Frame(r, focused ? kFocus : kBorder);
        const CIntRect bar = ScrollBarRect(r, item);
        // The text gives way to the scroll bar only when there is one.
        const CIntRect inner{r.left + 3, r.top + 2, (bar.IsEmpty() ? r.right - 1 : bar.left) - 1, r.bottom - 2};
        const int32_t rows = VisibleRows(item);
        const int32_t count = static_cast<int32_t>(item.lineStarts.size());
        for (int32_t i = 0; i < rows && item.scroll + i < count; ++i) {
            const size_t start = item.lineStarts[static_cast<size_t>(item.scroll + i)];
            // A line ends one byte before the next begins, which leaves out the "\n"; the check
            // below drops a "\r" as well. In "ab\r\ncd" the lines start at 0 and 4, so the first
            // ends at 3, then at 2, and "ab" is drawn.
            size_t end = item.scroll + i + 1 < count ? item.lineStarts[static_cast<size_t>(item.scroll + i + 1)] - 1
                                                     : item.text.size();
            if (end > start && item.text[end - 1] == '\r') --end;
            // Only what can be seen of a long line is handed to the face.
            const size_t shown = std::min<size_t>(end - start, 512);
            canvas.Text(std::string_view(item.text).substr(start, shown), inner.left, inner.top + i * kRowHeight, text,
                        inner);
        }
        DrawScrollBar(canvas, r, item);
        return;
    }
    }
}

} // namespace

// Expects the picture to be restored under the dialog before each call: the shadow is blended, so
// painting twice over the same pixels would darken it. CCoveredFrame does this for RunDrawnDialog.
void PaintDialog(const CDialogModel& model, const CDialogViewState& state, CImage& target, int32_t x, int32_t y) {
    if (!target.HasPixels()) return;
    const int32_t width = model.GetWidth();
    const int32_t height = model.GetHeight() + kCaptionHeight;
    CCanvas frame(target, x, y);
    // Drawn first and at full size; the opaque caption and body then cover all but the strips to
    // the right and below.
    frame.Fill({kShadowOffset, kShadowOffset, width + kShadowOffset, height + kShadowOffset}, kShadow);
    frame.Fill({0, 0, width, kCaptionHeight}, kCaption);
    frame.Text(model.GetTitle(), 8, (kCaptionHeight - LineHeight()) / 2, kWhite, {0, 0, width, kCaptionHeight});
    // A second canvas, set lower by the caption, lets the controls use the model's body
    // coordinates unchanged.
    CCanvas body(target, x, y + kCaptionHeight);
    body.Fill({0, 0, width, model.GetHeight()}, kFace);
    // The body is panel 0 and comes first, so the pages' controls are drawn over the tab control's
    // frame.
    for (int32_t panel = 0; panel < model.GetPanelCount(); ++panel) {
        if (!model.IsPanelShown(panel)) continue;
        const std::vector<CDialogItem>& items = model.GetItems(panel);
        for (size_t i = 0; i < items.size(); ++i) DrawItem(body, model, state, {panel, static_cast<int32_t>(i)});
    }
    // Comes after all panels so that the list covers the controls beneath it. IsValid only rules
    // out negative numbers; the reference must still name an existing combo.
    if (state.dropped.IsValid()) {
        const CDialogItem& combo = ItemOf(model, state.dropped);
        const CIntRect list = DropListRect(model, state.dropped);
        body.Fill(list, kWhite);
        body.Frame(list, kBorder);
        for (int32_t i = 0; i < kDropRows; ++i) {
            const int32_t index = state.dropScroll + i;
            if (index >= static_cast<int32_t>(combo.itemTexts.size())) break;
            // Rows start one pixel inside the frame, which matches the 2 extra pixels of height in
            // DropListRect.
            const CIntRect row{list.left + 1, list.top + 1 + i * kRowHeight, list.right - 1, list.top + 1 + (i + 1) * kRowHeight};
            const bool lit = index == state.dropHighlight;
            if (lit) body.Fill(row, kHighlight);
            body.Text(combo.itemTexts[static_cast<size_t>(index)], row.left + 3, row.top + 1, lit ? kWhite : kText, row);
        }
    }
    // The border comes last, since the caption and body fills reach to the dialog's edges and
    // would paint over it.
    frame.Frame({0, 0, width, height}, kBorder);
}
