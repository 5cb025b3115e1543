#pragma once
#include "engine/CDialogModel.h"
#include "engine/CStageManager.h"
#include "graphics/image/CImage.h"
#include "stage/dialog/CDialogView.h"
#include "stage/dialog/DialogLayout.h"

#include <memory>
#include <string>
#include <vector>

class CDecor;
class CDecorEdit;
class CFocusTarget;
class CDecorSlider;
class CStage;

// A dialog built from the widgets on a stage of its own: buttons, check
// boxes, tab heads and spin arrows are Buttons, fields are Edits, labels and
// texts StaticTexts, the viewer's bar and the track bars Sliders, the frame
// Colors; the stage's focus manager moves the focus and its control groups
// switch the pages (one group per page, one per frame on it: the arrows
// move within a frame's group, Tab goes through all). What the widgets
// report becomes the dialog's messages (clicks as WM_COMMAND, the end of
// editing as EN_KILLFOCUS, the bar and the spins as WM_VSCROLL, track bars
// as WM_HSCROLL, tab heads as TCN_SELCHANGE), and what the procedure changes
// in the model is shown again. The tree lies at the stage's origin; the
// modal loop places the picture.
class CWidgetDialogView : public CDialogView {
public:
    // Whether the widgets show every control of the dialog.
    static bool CanShow(const CDialogModel& model);

    explicit CWidgetDialogView(CDialogModel& model);
    ~CWidgetDialogView() override;

    void Paint(CImage& target, int32_t x, int32_t y) override;
    void OnKey(int32_t key, bool shift, bool ctrl, bool alt) override;
    void OnKeyUp(int32_t key) override;
    void OnText(const std::string& text) override;
    void OnMouseDown(int32_t x, int32_t y) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnMouseUp(int32_t x, int32_t y) override;
    void OnWheel(int32_t notches) override;
    bool IsEditing() const override;
    bool Advance(uint32_t milliseconds) override;
    void FocusInitial() override;

    // The control that holds the focus (invalid for none), for the tests.
    CItemRef GetFocus() const;
    // The decor that shows a control (null for none), for the tests.
    CDecor* FindControlDecor(int32_t panel, int32_t id) const;
    // Where a control lies on the view's stage, for the tests.
    CIntRect StageRect(int32_t panel, int32_t id) const;

private:
    struct CShown;

    // The frame, caption and every control.
    void Build();
    // The controls of the body (0) or of a page.
    void BuildPanel(int32_t panel);
    void BuildControl(CShown& shown);
    // A control's look (its boxes and texts) made again from the model.
    void Relook(CShown& shown);
    // What the procedure changed in the model, shown.
    void Sync();
    // Sends a message to the stage, then shows what it changed.
    void Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    // The edit whose editing ended since the last look: the procedure reads it.
    void ReportEditing();
    void Click(CShown& shown);
    void ScrollView(CShown& shown, int32_t row);
    void PressDefault();
    // The focus to the next (+1) or previous (-1) control in Tab order.
    void StepFocus(int32_t step);
    // Combos: the selection (CBN_SELCHANGE when it changed) and the list.
    void StepCombo(CShown& shown, int32_t to);
    void OpenDrop(CShown& shown);
    void CloseDrop(bool take);
    void MoveDropHighlight(int32_t to);
    void BuildDrop();
    // The rows' light and texts drawn again (the row widgets stay).
    void LookRows();
    void RelookDrop();
    // The focus back on the control that last held it when the cursor took
    // it away.
    void KeepFocus();
    // A key while the list is open; false when it goes on (Tab).
    bool DropKey(int32_t key, bool alt);
    CShown* FindShown(CItemRef ref);
    CShown* FindShownById(int32_t panel, int32_t id);

    // Tab heads and pages (WidgetTabs.cpp).
    void LookTabs(CShown& shown, CDecor& look, int32_t width, int32_t height);
    // The head under the cursor selected.
    void ClickTab(CShown& shown);
    // The tab `tab` (wrapping) selected by the user: the field being edited
    // is read first, the tab control takes the focus.
    void SelectPage(CShown& tabs, int32_t tab);
    // The pages the model shows, shown, and their control groups switched on.
    void ShowPages();
    // Track bars (WidgetSliders.cpp).
    void BuildSlider(CShown& shown, const CIntRect& rect, int32_t tabOrder);
    void LookSlider(CShown& shown, CDecor& look, int32_t width, int32_t height);
    bool SliderKey(CShown& shown, int32_t key);
    // A click on the track beside the thumb pages towards it; true when
    // the point lies on the track.
    bool ClickTrack(CShown& shown, int32_t x, int32_t y);
    // What a dragged thumb moved, and the drag's end, told to the procedure.
    void ReportSliders();
    // The thumb and the procedure's sink, once the track bar is in the tree.
    void AttachSliderParts(CShown& shown);
    // Spins (WidgetSpins.cpp).
    void BuildSpin(CShown& shown, const CIntRect& rect);
    void LookSpin(CShown& shown);
    void Spin(CShown& spin, bool up);
    // Up and Down in a field with a spin; false when the field has none.
    bool SpinKey(CShown& edit, int32_t key);
    // Fields (WidgetFields.cpp): the caret follows a text the procedure put
    // in; keys and typed text edit at it; where it is drawn and where a
    // click puts it; the text scrolls to keep it in sight.
    // The field's widget within a window that cuts its text at the box.
    void AttachField(CShown& field, const CIntRect& rect, int32_t depth);
    void FollowText(CShown& field);
    bool FieldKey(CShown& field, int32_t key);
    void SelectWholeField(CShown& field);
    void TypeInto(CShown& field, const std::string& text);
    int32_t CaretX(CShown& field) const;
    // The text scrolled so that the caret shows; the caret's x in the box's
    // text area.
    int32_t ScrollField(CShown& field);
    // The caret over the text at `x` while the field edits.
    void LookCaret(CShown& field, int32_t x);
    // The desktop's composition of typed text at the editing field's caret,
    // with the dialog painted at (left, top) of the frame.
    void PlaceComposition(int32_t left, int32_t top);
    void PlaceCaret(CShown& field, int32_t x);
    // Focus groups (WidgetFocusGroups.cpp).
    std::string GroupsOf(CItemRef ref) const;
    std::string ActiveGroups() const;
    // An arrow key moves the focus within the focused control's frame.
    void ArrowInGroup(int32_t key);
    CShown* FocusedShown() const;
    CShown* ShownAt(int32_t x, int32_t y);
    void Draw();

    CDialogModel& m_model;
    CStageManager m_manager;
    std::unique_ptr<CStage> m_stage;
    std::vector<std::unique_ptr<CShown>> m_shown;
    CImage m_canvas;
    int32_t m_height = 0; // caption and body
    int32_t m_mouseX = -1, m_mouseY = -1;
    CShown* m_dropped = nullptr; // the combo whose list is open
    int32_t m_dropHighlight = -1, m_dropScroll = 0;
    bool m_dropRelook = false;
    int32_t m_dropPick = -1; // the row released, taken after the message
    CFocusTarget* m_lastFocus = nullptr;
    mutable CShown* m_focusedMemo = nullptr; // the control last found holding the focus
    std::vector<bool> m_pagesShown; // per panel, as the tree shows them
    std::vector<bool> m_pagesBuilt; // per panel, whether its controls are in the tree
    bool m_groupsSet = false;
    bool m_changed = true;
    int32_t m_idleFrames = 0; // frames advanced since the last input or change
    // The last press: where, and the milliseconds advanced since (capped),
    // so that a press soon after it at the same place is a double click.
    int32_t m_pressX = -1;
    int32_t m_pressY = -1;
    uint32_t m_sincePress = UINT32_MAX;
};
