#pragma once
#include "stage/dialog/DialogLayout.h"

#include <cstdint>
#include <string>

class CDialogModel;

// Virtual keys the dialogs answer to.
namespace DialogKey {
constexpr int32_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kEscape = 0x1B, kSpace = 0x20;
constexpr int32_t kPageUp = 0x21, kPageDown = 0x22, kEnd = 0x23, kHome = 0x24;
constexpr int32_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kDelete = 0x2E, kF4 = 0x73;
} // namespace DialogKey

// The user's keys on a dialog model, as the widget view answers them: moves
// the focus, changes what the controls show and sends the dialog's
// messages for it. Scripted runs drive dialogs by it without a window.
class CDialogInput {
public:
    explicit CDialogInput(CDialogModel& model) : m_model(model) {}

    // The focus on the control `id` of the panel (the first control that
    // takes it when that cannot).
    void SetFocus(int32_t panel, int32_t id);
    void FocusFirst();

    void OnKey(int32_t key, bool shift, bool ctrl, bool alt);
    // Typed CP932 text for the focused edit.
    void OnText(const std::string& text);

    const CDialogViewState& GetState() const { return m_state; }
    // Whether the focus is in a field that takes typed text.
    bool IsEditing() const;

private:
    void MoveFocus(CItemRef to);
    void StepFocus(int32_t step);
    // Ends the focused edit's editing: the procedure reads the field.
    void LeaveFocus();
    void Click(CItemRef ref);
    void StepCombo(CItemRef ref, int32_t step, bool absolute);
    void CloseDrop(bool take);
    void StepList(CItemRef ref, int32_t row);
    void ScrollTo(CItemRef ref, int32_t row);
    void SelectTab(CItemRef ref, int32_t tab);
    void Spin(CItemRef spin, bool up);
    void EditKey(CItemRef ref, int32_t key);
    bool IsFocusValid() const;

    CDialogModel& m_model;
    CDialogViewState m_state;
};
