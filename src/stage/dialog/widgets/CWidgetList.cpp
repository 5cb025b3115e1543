/*
 * Shows a dialog list with column heads, a scroll bar and one selected row, and turns keys,
 * presses and the wheel into changes of the model's item. The model holds the selection and the
 * scroll row; the object itself keeps just a copy of what it last drew. Input goes through Select
 * and ScrollTo, which write to the model and draw nothing. IsStale then finds the difference
 * between model and copy, and Look draws the widgets and renews the copy. The bar reports back
 * through the callback given at construction, which also hears the button.
 */
#include "stage/dialog/widgets/CWidgetList.h"

#include "stage/dialog/CDialogInput.h"
#include "stage/dialog/widgets/WidgetParts.h"
#include "widget/CDecorSlider.h"

#include <algorithm>

using namespace DialogMetrics;
using namespace DialogColours;
using namespace DialogWidgets;

namespace {

// The first row's top below the heads, inside the frame.
constexpr int32_t kRowsTop = 2 + kHeaderHeight;

} // namespace

// The button and the bar are siblings under the parent. Both callbacks capture this, so the object
// must stay at its address and outlive any call of them.
CWidgetList::CWidgetList(CDialogModel& model, CItemRef ref, CDecor& parent, const std::string& name, int32_t x,
                         int32_t y, int32_t depth, int32_t tabOrder, std::function<void()> changed)
    : m_model(model), m_ref(ref), m_changed(std::move(changed)) {
    // The Button's own release does nothing here: a press selects.
    m_button = new CDialogButton(tabOrder, [this](const char*) { m_changed(); });
    m_button->SetPosition(x, y);
    parent.AddChild(name, m_button);
    m_button->Activate();
    m_button->Show();
    const CIntRect r = ItemRect(m_model, m_ref);
    // The bar beside the button, not in it: its press is its own. The list
    // takes the keys, so the bar stays out of the Tab order.
    m_bar = AttachScrollBar(parent, name + "Bar", x + (r.right - r.left) - 1 - kBarWidth, y + 1 + kHeaderHeight,
                            depth + 1, false, 0, [this](const char*) {
                                // A report of the row the model already shows ends here, so the
                                // owner is told only of a real move.
                                if (m_bar->GetValue() == Item().scroll) return;
                                ScrollTo(m_bar->GetValue());
                                m_changed();
                            });
}

// Each row becomes one string, its first text followed by its cells. The NUL before each cell
// keeps the borders apart: "ab", "c" and "a", "bc" would otherwise compare equal.
std::vector<std::string> CWidgetList::RowsInSight() const {
    const CDialogItem& item = Item();
    std::vector<std::string> rows;
    const auto count = static_cast<int32_t>(item.itemTexts.size());
    for (int32_t i = 0; i < VisibleRows(item) && item.scroll + i < count; ++i) {
        const auto row = static_cast<size_t>(item.scroll + i);
        std::string line = item.itemTexts[row];
        if (row < item.cells.size()) {
            for (const std::string& cell : item.cells[row]) line += '\0' + cell;
        }
        rows.push_back(std::move(line));
    }
    return rows;
}

// The cheap comparisons come first, so the row strings are built only when scroll, selection and
// count all agree. That last step catches a text replaced in place.
bool CWidgetList::IsStale() const {
    const CDialogItem& item = Item();
    return item.scroll != m_shownScroll || item.selection != m_shownSelection ||
           item.itemTexts.size() != m_shownCount || RowsInSight() != m_shownRows;
}

// The copy for IsStale is taken before drawing, and the row count below comes from it.
void CWidgetList::Look(CDecor& look, bool focused) {
    const CDialogItem& item = Item();
    m_shownScroll = item.scroll;
    m_shownSelection = item.selection;
    m_shownCount = item.itemTexts.size();
    m_shownRows = RowsInSight();
    const CIntRect r = ItemRect(m_model, m_ref);
    const int32_t width = r.right - r.left, height = r.bottom - r.top;
    const uint32_t ink = item.enabled ? kText : kGrayText;
    // The back takes the cursor for the Button.
    AttachBox(look, "Back", {0, 0, width, height}, item.enabled ? kWhite : kFace, 0);
    AttachFrame(look, "Frame", {0, 0, width, height}, focused ? kFocus : kBorder, 1, 3);
    AttachBox(look, "Heads", {1, 1, width - 1, 1 + kHeaderHeight}, kFace, 1);
    const int32_t right = width - 1 - (MaxScroll(item) > 0 ? kBarWidth : 0);
    const int32_t rows = static_cast<int32_t>(m_shownRows.size());
    // The selection counted from the first row in sight: selection 7 with scroll 5 gives 2. A row
    // scrolled out above gives a negative number, and no light is drawn.
    const int32_t selected = item.selection - item.scroll;
    const bool lit = selected >= 0 && selected < rows;
    if (lit) {
        AttachBox(look, "Selected", {1, kRowsTop + selected * kRowHeight, right, kRowsTop + (selected + 1) * kRowHeight},
                  focused ? kHighlight : kLight, 1);
    }
    int32_t left = 1;
    for (size_t c = 0; c < item.columns.size() && left < right; ++c) {
        const CDialogColumn& column = item.columns[c];
        // The last column is cut at the right edge: with right at 150, a second column of 100
        // starting at 101 gets 49.
        const int32_t cellWidth = std::min(column.width, right - left);
        const std::string index = std::to_string(c);
        CTextLines head(cellWidth - 6, kHeaderHeight, ink);
        head.Add(0, 2, column.title);
        head.Attach(look, "Head" + index, left + 4, 1);
        AttachBox(look, "Edge" + index, {left + cellWidth - 1, 1, left + cellWidth, 1 + kHeaderHeight}, kLight, 2);
        // The selected row's cells in white on the light of the focus.
        CTextLines cells(cellWidth - 6, rows * kRowHeight, ink);
        CTextLines chosen(cellWidth - 6, rows * kRowHeight, focused ? kWhite : ink);
        for (int32_t i = 0; i < rows; ++i) {
            const auto row = static_cast<size_t>(item.scroll + i);
            const std::string* text = &item.itemTexts[row];
            if (c > 0) {
                // Column 0 shows the row's own text and column c its cell c - 1. A row may have
                // fewer cells than there are columns; the rest stay blank.
                if (row >= item.cells.size() || c - 1 >= item.cells[row].size()) continue;
                text = &item.cells[row][c - 1];
            }
            (i == selected ? chosen : cells).Add(0, i * kRowHeight + 1, *text);
        }
        cells.Attach(look, "Cells" + index, left + 4, kRowsTop);
        chosen.Attach(look, "Chosen" + index, left + 4, kRowsTop);
        left += column.width;
    }
    LookScrollBar(*m_bar, {0, 0, width, height}, item);
}

// Targets may lie outside the list, as Select clamps them. A listed key counts as handled even
// when nothing moves.
bool CWidgetList::OnKey(int32_t key) {
    const CDialogItem& item = Item();
    const int32_t row = item.selection, page = VisibleRows(item);
    switch (key) {
    case DialogKey::kUp: Select(row - 1); return true;
    case DialogKey::kDown: Select(row + 1); return true;
    case DialogKey::kPageUp: Select(row - page); return true;
    case DialogKey::kPageDown: Select(row + page); return true;
    case DialogKey::kHome: Select(0); return true;
    case DialogKey::kEnd: Select(static_cast<int32_t>(item.itemTexts.size()) - 1); return true;
    default: return false;
    }
}

void CWidgetList::OnMouseDown(int32_t x, int32_t y) {
    const CDialogItem& item = Item();
    const CIntRect r = ItemRect(m_model, m_ref);
    if (!item.enabled || !Contains(r, x, y) || Contains(ScrollBarRect(r, item), x, y)) return;
    const int32_t top = r.top + kRowsTop;
    // Presses on the heads or on the bottom frame line select nothing.
    if (y < top || y >= r.bottom - 1) return;
    const int32_t row = item.scroll + (y - top) / kRowHeight;
    if (row < static_cast<int32_t>(item.itemTexts.size())) Select(row);
}

void CWidgetList::OnWheel(int32_t notches) {
    // Three rows a notch, positive notches going up: from scroll 10, 2 notches lead to 4. Limiting
    // the notches and counting in 64 bits keeps the product from overflowing.
    const int64_t to = static_cast<int64_t>(Item().scroll) - static_cast<int64_t>(std::clamp(notches, -100000, 100000)) * 3;
    ScrollTo(static_cast<int32_t>(std::clamp<int64_t>(to, 0, INT32_MAX)));
}

void CWidgetList::Select(int32_t row) {
    const auto count = static_cast<int32_t>(Item().itemTexts.size());
    if (count == 0) return;
    row = std::clamp(row, 0, count - 1);
    if (row != Item().selection) {
        // A nonzero answer from the procedure refuses the change, and selection and scroll stay as
        // they were.
        if (m_model.SendNotify(m_ref.panel, Item().id, LVN_ITEMCHANGING, row)) return;
        // The procedure may have filled the list anew.
        if (m_model.IsEnded() || row >= static_cast<int32_t>(Item().itemTexts.size())) return;
        Item().selection = row;
    }
    // Fetched only after the notification, and reached for an unchanged selection too, so choosing
    // the selected row again brings it back into sight.
    CDialogItem& item = Item();
    const int32_t rows = VisibleRows(item);
    if (row < item.scroll) ScrollTo(row);
    else if (row >= item.scroll + rows) ScrollTo(row - rows + 1);
}

void CWidgetList::ScrollTo(int32_t row) {
    CDialogItem& item = Item();
    item.scroll = std::clamp(row, 0, MaxScroll(item));
}
