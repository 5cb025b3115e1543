#pragma once
#include "core/CPath.h"

#include <cstdint>
#include <string>

class CDialogModel;

// Shows a text file read-only in a modal dialog: CP932 text with CR LF or
// LF line ends, in a fixed-pitch face, scrolled by keys, wheel and bar.
// Only the first kShownBytes of a larger file are read, and the dialog says
// so in its last line.
class CTextFileDialog {
public:
    static constexpr uint32_t kShownBytes = 16u << 20;
    static constexpr int32_t kTextId = 1525;

    virtual ~CTextFileDialog() = default;

    // 1 when closed; -1 when the dialog cannot be made (after saying so).
    // A file that cannot be opened shows an empty page.
    int32_t Run(const std::string& title, const CPath& file);

    // The text shown for a file: its first bytes, NUL shown as blanks, and
    // the note on a cut when there is more. Empty when it cannot be opened.
    static std::string ReadShownText(const CPath& file);
    // Builds the dialog (tests look at it without running it).
    static void Build(CDialogModel& dialog);
};
