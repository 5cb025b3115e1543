#pragma once
#include "core/Rect.h"
#include "engine/CDialogModel.h"

#include <cstdint>
#include <vector>

class CPlatformGlyphFace;

// Where the parts of the drawn controls lie, shared by the painter and the
// input so that what is hit is what is drawn. Coordinates are dialog body
// pixels; the caption bar lies above the body.

namespace DialogMetrics {
constexpr int32_t kCaptionHeight = 22;
constexpr int32_t kFontPixels = 12;
constexpr int32_t kRowHeight = 16;   // list rows, drop-list items, viewer lines
constexpr int32_t kHeaderHeight = 18; // list column heads
constexpr int32_t kTabHeight = 20;   // tab heads
constexpr int32_t kBarWidth = 14;    // scroll bars
constexpr int32_t kThumbWidth = 10;  // slider thumb
constexpr int32_t kDropRows = 10;    // drop-list items shown at once
constexpr int32_t kShadowOffset = 4; // the shadow lies this far right of and below the dialog
} // namespace DialogMetrics

// The colours of the drawn dialogs (both views).
namespace DialogColours {
constexpr uint32_t kFace = 0xFFF0F0F0;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kText = 0xFF000000;
constexpr uint32_t kGrayText = 0xFF8C8C8C;
constexpr uint32_t kBorder = 0xFF7A7A7A;
constexpr uint32_t kLight = 0xFFDADADA;
constexpr uint32_t kFocus = 0xFF2060C0;
constexpr uint32_t kHighlight = 0xFF3875D7;
constexpr uint32_t kCaption = 0xFF2B579A;
constexpr uint32_t kShadow = 0x60000000;
} // namespace DialogColours

// The face every dialog text is drawn with (a fixed-pitch Japanese gothic);
// null when the system has none.
const CPlatformGlyphFace* GetDialogFace();

// A control of a panel.
struct CItemRef {
    int32_t panel = -1;
    int32_t index = -1;
    bool IsValid() const { return panel >= 0 && index >= 0; }
    friend bool operator==(const CItemRef&, const CItemRef&) = default;
};

// The keyboard's state beside the model: focus, the open drop list and the
// caret.
struct CDialogViewState {
    CItemRef focus;
    CItemRef dropped;        // the combo whose list is open
    int32_t dropHighlight = -1;
    int32_t dropScroll = 0;
    size_t caret = 0;        // focused edit: byte index
};

bool IsFocusable(const CDialogItem& item);
// Controls that take the focus, in Tab order: the body's controls, with the
// shown pages' controls after the tab control.
std::vector<CItemRef> GetFocusOrder(const CDialogModel& model);
inline const CDialogItem& ItemOf(const CDialogModel& model, CItemRef ref) {
    return model.GetItems(ref.panel)[static_cast<size_t>(ref.index)];
}
inline CDialogItem& ItemOf(CDialogModel& model, CItemRef ref) {
    return model.GetItems(ref.panel)[static_cast<size_t>(ref.index)];
}
// The control's rectangle in body pixels (page controls are placed
// relative to their page's area).
CIntRect ItemRect(const CDialogModel& model, CItemRef ref);
bool Contains(const CIntRect& rect, int32_t x, int32_t y);

// Rows of a list or lines of a viewer that fit, and how many there are.
int32_t VisibleRows(const CDialogItem& item);
int32_t RowCount(const CDialogItem& item);
int32_t MaxScroll(const CDialogItem& item);
// The scroll bar of a list or viewer (empty when everything fits) and its thumb.
CIntRect ScrollBarRect(const CIntRect& rect, const CDialogItem& item);
CIntRect ScrollThumbRect(const CIntRect& rect, const CDialogItem& item);
// Tab heads.
CIntRect TabHeadRect(const CIntRect& rect, const CDialogItem& item, int32_t index);
// The open drop list under a combo.
CIntRect DropListRect(const CDialogModel& model, CItemRef combo);
// How far down the body a drawn dialog reaches: its height, or the lowest
// a combo's longest drop list can go below it.
int32_t DropListReach(const CDialogModel& model);
// Spin: the upper (true) and lower arrow.
CIntRect SpinHalf(const CIntRect& rect, bool upper);
