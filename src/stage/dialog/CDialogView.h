#pragma once
#include <cstdint>
#include <memory>
#include <string>

class CDialogModel;
class CImage;

// What the modal loop sees of a dialog on the screen: it is drawn, takes
// the user's keys and mouse, and lets time pass. Mouse positions are in
// dialog body pixels (the caption bar lies above the body). The view built
// from the widgets stands behind it.
class CDialogView {
public:
    virtual ~CDialogView() = default;

    // The dialog, caption included, with its top-left corner at (x, y) of
    // `target`, clipped to it.
    virtual void Paint(CImage& target, int32_t x, int32_t y) = 0;
    virtual void OnKey(int32_t key, bool shift, bool ctrl, bool alt) = 0;
    virtual void OnKeyUp(int32_t key) { (void)key; }
    // Typed CP932 text for the focused field.
    virtual void OnText(const std::string& text) = 0;
    virtual void OnMouseDown(int32_t x, int32_t y) = 0;
    virtual void OnMouseMove(int32_t x, int32_t y) = 0;
    virtual void OnMouseUp(int32_t x, int32_t y) = 0;
    // Notches away from the user are positive.
    virtual void OnWheel(int32_t notches) = 0;
    // Whether the focus is in a field that takes typed text.
    virtual bool IsEditing() const = 0;
    // Time passes for what moves by itself; true when the dialog looks
    // different since it was last painted.
    virtual bool Advance(uint32_t milliseconds) {
        (void)milliseconds;
        return false;
    }
    // The focus where the dialog asks for it (else on the first control).
    virtual void FocusInitial() = 0;
};

// The view a dialog is shown in: the installed factory's; null when none
// is installed (the dialog cannot be shown).
std::unique_ptr<CDialogView> MakeDialogView(CDialogModel& model);
// Installed by the layer that builds dialogs from the widgets; answers the
// previous factory.
using DialogViewFactory = std::unique_ptr<CDialogView> (*)(CDialogModel& model);
DialogViewFactory SetDialogViewFactory(DialogViewFactory factory);
