#pragma once
#include "engine/CDialogModel.h"
#include "stage/dialog/DialogLayout.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDecor;
class CDecorButton;
class CDecorSlider;

// A list of rows under column heads, built from the widgets: a Button
// takes the focus, the keys and the clicks; Colors and StaticTexts show the
// heads and the rows in sight; a vertical Slider is its bar. A new selected
// row is offered to the procedure first (WM_NOTIFY LVN_ITEMCHANGING); when
// the procedure refuses it, the selection and the rows in sight stay.
class CWidgetList {
public:
    // Placed on `parent` as `name` at (x, y); `changed` is told when the
    // widgets' own look changed (hover, press, the bar moved).
    CWidgetList(CDialogModel& model, CItemRef ref, CDecor& parent, const std::string& name, int32_t x, int32_t y,
                int32_t depth, int32_t tabOrder, std::function<void()> changed);

    // The widget that takes the focus.
    CDecorButton* GetButton() const { return m_button; }
    // The heads, rows and bar made again from the model, under `look`.
    void Look(CDecor& look, bool focused);
    // Whether the model holds rows, a selection or a scroll the last look
    // did not show.
    bool IsStale() const;

    // Up, Down, PageUp, PageDown, Home, End; false for other keys.
    bool OnKey(int32_t key);
    // A press at (x, y) in body pixels: the row under it is selected (the
    // heads, the bar and the room below the last row take none).
    void OnMouseDown(int32_t x, int32_t y);
    // Notches away from the user scroll up, three rows each.
    void OnWheel(int32_t notches);
    // The selection to `row` (clamped), offered to the procedure, and
    // scrolled into sight unless refused.
    void Select(int32_t row);
    void ScrollTo(int32_t row);

private:
    CDialogItem& Item() const { return ItemOf(m_model, m_ref); }
    // The rows in sight, cells joined, as the look shows them.
    std::vector<std::string> RowsInSight() const;

    CDialogModel& m_model;
    CItemRef m_ref;
    CDecorButton* m_button = nullptr;
    CDecorSlider* m_bar = nullptr;
    std::function<void()> m_changed;
    // What the last look showed.
    int32_t m_shownScroll = -1, m_shownSelection = -1;
    size_t m_shownCount = 0;
    std::vector<std::string> m_shownRows;
};
