/*
 * Computes where controls and their parts lie, which of them take the focus and how far lists
 * scroll. The functions keep no state apart from the one shared font face; each result is worked
 * out anew from the model or item. ItemRect brings a control into body pixels, and the functions
 * for scroll bars, tab heads and spin halves then divide that rectangle. Scrolling builds up in
 * steps: VisibleRows and RowCount give MaxScroll, which decides whether there is a bar and where
 * its thumb stands.
 */
#include "stage/dialog/DialogLayout.h"

#include "platform/PlatformGlyphs.h"

#include <algorithm>
#include <memory>

using namespace DialogMetrics;

const CPlatformGlyphFace* GetDialogFace() {
    // Opened on the first call and kept until the program ends. A failed open is kept too, so
    // callers must be ready for null on every call.
    static const std::unique_ptr<CPlatformGlyphFace> face = CPlatformGlyphFace::Open("IPAGothic", kFontPixels);
    return face.get();
}

bool IsFocusable(const CDialogItem& item) {
    if (!item.enabled) return false;
    switch (item.kind) {
    case EDialogControl::kButton:
    case EDialogControl::kDefaultButton:
    case EDialogControl::kCheck:
    case EDialogControl::kCombo:
    case EDialogControl::kSlider:
    case EDialogControl::kList:
    case EDialogControl::kTab:
    case EDialogControl::kTextView: return true;
    // A read-only edit is passed over by the focus, unlike a text view, which needs it for
    // scrolling by keyboard.
    case EDialogControl::kEdit: return !item.readOnly;
    default: return false;
    }
}

std::vector<CItemRef> GetFocusOrder(const CDialogModel& model) {
    std::vector<CItemRef> order;
    auto addPanel = [&](int32_t panel) {
        const std::vector<CDialogItem>& items = model.GetItems(panel);
        for (size_t i = 0; i < items.size(); ++i) {
            if (IsFocusable(items[i])) order.push_back({panel, static_cast<int32_t>(i)});
            // Tested apart from IsFocusable, so a disabled tab control still brings in its page's
            // controls. A body of button, tab, button with page 1 shown gives button, tab, the
            // page's controls, button.
            if (panel == 0 && items[i].kind == EDialogControl::kTab) {
                for (int32_t page = 1; page < model.GetPanelCount(); ++page) {
                    if (model.IsPanelShown(page)) {
                        const std::vector<CDialogItem>& pageItems = model.GetItems(page);
                        for (size_t j = 0; j < pageItems.size(); ++j) {
                            if (IsFocusable(pageItems[j])) order.push_back({page, static_cast<int32_t>(j)});
                        }
                    }
                }
            }
        }
    };
    addPanel(0);
    return order;
}

bool Contains(const CIntRect& rect, int32_t x, int32_t y) {
    // Right and bottom edges are outside, so two rectangles that share an edge never both contain
    // a point.
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

CIntRect ItemRect(const CDialogModel& model, CItemRef ref) {
    CIntRect rect = ItemOf(model, ref).rect;
    if (ref.panel > 0) {
        const CIntRect& area = model.GetPanelArea(ref.panel);
        rect.left += area.left;
        rect.right += area.left;
        rect.top += area.top;
        rect.bottom += area.top;
    }
    return rect;
}

int32_t VisibleRows(const CDialogItem& item) {
    // A list 102 pixels high leaves 98 here and 80 below the heads, which is 5 rows. The result is
    // never below 1, however small the control.
    const int32_t height = item.rect.bottom - item.rect.top - 4;
    const int32_t header = item.kind == EDialogControl::kList ? kHeaderHeight : 0;
    return std::max(1, (height - header) / kRowHeight);
}

int32_t RowCount(const CDialogItem& item) {
    return item.kind == EDialogControl::kTextView ? static_cast<int32_t>(item.lineStarts.size())
                                                  : static_cast<int32_t>(item.itemTexts.size());
}

int32_t MaxScroll(const CDialogItem& item) { return std::max(0, RowCount(item) - VisibleRows(item)); }

CIntRect ScrollBarRect(const CIntRect& rect, const CDialogItem& item) {
    if (MaxScroll(item) == 0) return {};
    const int32_t header = item.kind == EDialogControl::kList ? kHeaderHeight : 0;
    // Lies inside the control's one-pixel frame and, for a list, below the column heads.
    return {rect.right - 1 - kBarWidth, rect.top + 1 + header, rect.right - 1, rect.bottom - 1};
}

CIntRect ScrollThumbRect(const CIntRect& rect, const CDialogItem& item) {
    const CIntRect bar = ScrollBarRect(rect, item);
    if (bar.IsEmpty()) return {};
    const int64_t total = RowCount(item);
    const int64_t span = bar.bottom - bar.top;
    // The thumb takes the share of the bar that the visible rows have of all rows, but at least 12
    // pixels. With a bar of 82 pixels and 5 of 20 rows visible it is 20 high and travels 62; at
    // the last scroll position, 15, it ends exactly at the bar's bottom.
    const int32_t thumb = static_cast<int32_t>(std::max<int64_t>(12, span * VisibleRows(item) / std::max<int64_t>(total, 1)));
    const int64_t travel = std::max<int64_t>(span - thumb, 0);
    const int32_t top = bar.top + static_cast<int32_t>(travel * item.scroll / std::max(MaxScroll(item), 1));
    return {bar.left, top, bar.right, std::min(top + thumb, bar.bottom)};
}

CIntRect TabHeadRect(const CIntRect& rect, const CDialogItem& item, int32_t index) {
    const CPlatformGlyphFace* face = GetDialogFace();
    int32_t x = rect.left + 2;
    for (int32_t i = 0; i < static_cast<int32_t>(item.itemTexts.size()); ++i) {
        // Heads stand side by side, so a head's place depends on the widths of all before it. The
        // 16 is 8 pixels on either side of the text; 60 stands in when there is no face.
        const int32_t width = (face ? face->MeasureText(item.itemTexts[static_cast<size_t>(i)]) : 60) + 16;
        if (i == index) return {x, rect.top, x + width, rect.top + kTabHeight};
        x += width;
    }
    return {};
}

CIntRect DropListRect(const CDialogModel& model, CItemRef combo) {
    const CIntRect rect = ItemRect(model, combo);
    const CDialogItem& item = ItemOf(model, combo);
    // An empty combo still opens one row high. The 2 added below is the list's frame: three items
    // make 3 * 16 + 2 = 50 pixels.
    const int32_t rows = std::clamp(static_cast<int32_t>(item.itemTexts.size()), 1, kDropRows);
    return {rect.left, rect.bottom, rect.right, rect.bottom + rows * kRowHeight + 2};
}

int32_t DropListReach(const CDialogModel& model) {
    int32_t reach = model.GetHeight();
    for (int32_t panel = 0; panel < model.GetPanelCount(); ++panel) {
        const std::vector<CDialogItem>& items = model.GetItems(panel);
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].kind != EDialogControl::kCombo) continue;
            // Counts the full kDropRows whatever the combo holds, and pages not shown as well,
            // because RunDrawnDialog sizes its saved area once, before items or pages can change.
            reach = std::max(reach, ItemRect(model, {panel, static_cast<int32_t>(i)}).bottom + kDropRows * kRowHeight + 2);
        }
    }
    return reach;
}

CIntRect SpinHalf(const CIntRect& rect, bool upper) {
    // With an odd height the lower half gets the extra pixel: 0 to 21 splits into 10 and 11.
    const int32_t middle = (rect.top + rect.bottom) / 2;
    return upper ? CIntRect{rect.left, rect.top, rect.right, middle} : CIntRect{rect.left, middle, rect.right, rect.bottom};
}
