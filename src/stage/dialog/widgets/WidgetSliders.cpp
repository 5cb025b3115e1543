// Track bars: the Slider widget with its thumb as the Head; the groove and
// the ticks are drawn beside it. A drag of the thumb is the widget's own; a
// click on the groove beside the thumb pages towards it, the keys and the
// wheel step it, as track bars do.
#include "stage/dialog/widgets/CWidgetDialogView.h"
#include "stage/dialog/widgets/WidgetParts.h"
#include "stage/dialog/widgets/WidgetShown.h"

#include "decor/focus/CFocusManager.h"
#include "script/runtime/CoreBuiltins.h"
#include "script/value/CVariant.h"
#include "stage/CStage.h"
#include "stage/dialog/CDialogInput.h"
#include "stage/dialog/DialogActions.h"
#include "widget/CDecorSlider.h"

#include <algorithm>

using namespace DialogMetrics;
using namespace DialogColours;
using namespace DialogWidgets;

namespace {

constexpr int32_t kInset = 2; // the widget's left end inside the control

int32_t TrackLength(const CIntRect& rect) { return std::max(1, rect.right - rect.left - 2 * kInset - kThumbWidth); }
int32_t ThumbHeight(const CIntRect& rect) { return std::clamp(rect.bottom - rect.top - 8, 4, 16); }

// The thumb's left edge in the widget at a position.
int32_t ThumbOffset(const CDialogItem& item, int32_t length) {
    const int64_t span = static_cast<int64_t>(item.rangeMax) - item.rangeMin;
    if (span <= 0) return 0;
    const int64_t from = std::clamp<int64_t>(static_cast<int64_t>(item.position) - item.rangeMin, 0, span);
    return static_cast<int32_t>(from * length / span);
}

CDecorSlider::CRange RangeOf(const CDialogItem& item, const CIntRect& rect) {
    CDecorSlider::CRange range;
    range.min = item.rangeMin;
    range.max = std::max(item.rangeMin, item.rangeMax);
    range.init = std::clamp(item.position, range.min, range.max);
    range.pitch = 1;
    range.page = item.pageSize;
    range.length = TrackLength(rect);
    return range;
}

bool SameRange(const CDecorSlider::CRange& a, const CDecorSlider::CRange& b) {
    return a.min == b.min && a.max == b.max && a.page == b.page && a.length == b.length;
}

} // namespace

void CWidgetDialogView::BuildSlider(CShown& shown, const CIntRect& rect, int32_t tabOrder) {
    const CDialogItem& item = ItemOf(m_model, shown.ref);
    auto* slider = new CDecorSlider(2 + shown.ref.index, CPath(), CCommand(), true, tabOrder, MakeStringVariant("Sink"),
                                    RangeOf(item, rect), false, false);
    shown.node = shown.slider = slider;
}

void CWidgetDialogView::AttachSliderParts(CShown& shown) {
    const CIntRect rect = ItemRect(m_model, shown.ref);
    CDecorSlider& slider = *shown.slider;
    slider.SetPosition(rect.left + kInset, rect.top + kCaptionHeight);
    // The thumb is the widget's Head: what the cursor drags.
    slider.AddChild("Head", Box(0, 2, kThumbWidth, ThumbHeight(rect), 0xFF3C78C8, 10));
    slider.FindChild("Head")->Activate();
    slider.FindChild("Head")->Show();
    CShown* self = &shown;
    // A change the widget reports is told to the procedure after the
    // message that made it, outside the widget's own call.
    auto* sink = new CEventSink([this, self](const char*) { self->moved = true; });
    slider.AddChild("Sink", sink);
    sink->Activate();
    slider.SetRange(RangeOf(ItemOf(m_model, shown.ref), rect));
}

void CWidgetDialogView::LookSlider(CShown& shown, CDecor& look, int32_t width, int32_t height) {
    const CDialogItem& item = ItemOf(m_model, shown.ref);
    const CIntRect rect = ItemRect(m_model, shown.ref);
    CDecorSlider& slider = *shown.slider;
    const CDecorSlider::CRange range = RangeOf(item, rect);
    if (!SameRange(range, slider.GetRange())) slider.SetRange(range);
    const int32_t length = range.length, thumb = ThumbHeight(rect);
    // The look lies under the thumb and takes no clicks: the view pages on
    // a click beside the thumb.
    look.SetPosition(-kInset, 0);
    const int32_t grooveTop = 2 + thumb / 2 - 2;
    const int32_t left = kInset + kThumbWidth / 2, right = left + length;
    AttachBox(look, "Groove", {left, grooveTop, right, grooveTop + 4}, 0xFFE7EAEA, 0, false);
    AttachFrame(look, "GrooveEdge", {left, grooveTop, right, grooveTop + 4}, 0xFFB0B0B0, 1, 1, false);
    const int64_t span = static_cast<int64_t>(range.max) - range.min;
    if (item.tickStep > 0 && span > 0) {
        // Ticks at both ends and at every multiple of the step between them.
        const int32_t tickTop = 2 + thumb + 2;
        std::vector<int64_t> ticks{range.min};
        const int64_t first = (static_cast<int64_t>(range.min) / item.tickStep + 1) * item.tickStep;
        for (int64_t t = first; t < range.max && ticks.size() < 200; t += item.tickStep) ticks.push_back(t);
        ticks.push_back(range.max);
        for (size_t i = 0; i < ticks.size(); ++i) {
            const int32_t x = left + static_cast<int32_t>((ticks[i] - range.min) * length / span);
            AttachBox(look, "Tick" + std::to_string(i), {x, tickTop, x + 1, std::min(tickTop + 4, height)}, kText, 0,
                      false);
        }
    }
    if (!item.enabled) {
        // A disabled bar's thumb is greyed.
        const int32_t x = kInset + ThumbOffset(item, length);
        AttachBox(look, "Grey", {x, 2, x + kThumbWidth, 2 + thumb}, 0xFFC8C8C8, 20, false);
    }
    if (shown.focused) AttachFrame(look, "Focus", {0, 0, width, height}, kFocus, 1, 2, false);
}

bool CWidgetDialogView::SliderKey(CShown& shown, int32_t key) {
    using namespace DialogKey;
    int32_t code = -1;
    switch (key) {
    case kLeft:
    case kUp: code = SB_LINEUP; break;
    case kRight:
    case kDown: code = SB_LINEDOWN; break;
    case kPageUp: code = SB_PAGEUP; break;
    case kPageDown: code = SB_PAGEDOWN; break;
    case kHome: code = SB_TOP; break;
    case kEnd: code = SB_BOTTOM; break;
    default: return false;
    }
    if (ItemOf(m_model, shown.ref).enabled) StepSlider(m_model, shown.ref, code);
    if (!m_model.IsEnded()) Sync();
    return true;
}

bool CWidgetDialogView::ClickTrack(CShown& shown, int32_t x, int32_t y) {
    const CDialogItem& item = ItemOf(m_model, shown.ref);
    const CIntRect rect = ItemRect(m_model, shown.ref);
    const int32_t bodyY = y - kCaptionHeight;
    if (!Contains(rect, x, bodyY)) return false;
    if (!item.enabled) return true;
    // A pressed track bar takes the focus, the thumb as well as the track.
    if (CFocusManager* focus = m_stage->GetFocusKeyDispatcher(); focus && shown.slider->CanTakeFocus())
        focus->FocusControl(shown.slider);
    const int32_t thumbLeft = rect.left + kInset + ThumbOffset(item, TrackLength(rect));
    // The thumb itself is the widget's to drag.
    if (x >= thumbLeft && x < thumbLeft + kThumbWidth && bodyY >= rect.top + 2 && bodyY < rect.top + 2 + ThumbHeight(rect))
        return false;
    StepSlider(m_model, shown.ref, x < thumbLeft ? SB_PAGEUP : SB_PAGEDOWN);
    if (!m_model.IsEnded()) Sync();
    return true;
}

void CWidgetDialogView::ReportSliders() {
    for (const std::unique_ptr<CShown>& owned : m_shown) {
        CShown& shown = *owned;
        if (!shown.slider || m_model.IsEnded()) continue;
        if (shown.moved) {
            shown.moved = false;
            SetSliderPosition(m_model, shown.ref, shown.slider->GetValue(), SB_THUMBTRACK);
        }
        const bool dragging = shown.slider->IsHeadDragging();
        if (shown.dragging && !dragging && !m_model.IsEnded())
            SetSliderPosition(m_model, shown.ref, ItemOf(m_model, shown.ref).position, SB_ENDSCROLL);
        shown.dragging = dragging;
    }
}
