#pragma once
#include "engine/CDialogModel.h"

#include <string>

// The dialog in which the player types the hero's name: a line of text, the
// name field, a button that puts the default name back and OK. Escape puts
// the default back too, and with the default already in the field cancels
// the dialog (the name is left as it was). OK closes it only with a valid
// name; a refused one is kept in the field with a box that says why.
class CPlayerNameDialog : public CDialogSink {
public:
    static constexpr int32_t kNameField = 1556;
    // The button that puts the default name back (Escape is the cancel id).
    static constexpr int32_t kRestoreButton = 1557;
    // The dialog's body in pixels.
    static constexpr int32_t kWidth = 300, kHeight = 118;

    CPlayerNameDialog(std::string defaultName, std::string name)
        : m_defaultName(std::move(defaultName)), m_name(std::move(name)) {}

    // The dialog's controls.
    static void Build(CDialogModel& dialog);
    // Shows it with the runner of the program: 1 with a valid name, 2 when
    // the player cancelled or the run was broken off, -1 when no dialog can
    // be shown.
    int32_t Run();
    bool OnDialogMessage(CDialogModel& dialog, int32_t panel, UINT message, WPARAM wParam, LPARAM lParam) override;
    const std::string& GetName() const { return m_name; }

private:
    std::string m_defaultName;
    std::string m_name;
};
