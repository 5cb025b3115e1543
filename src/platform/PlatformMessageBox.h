#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Message boxes of the engine. Texts are CP932; the layer converts them.
enum class MessageBoxStyle {
    kYesNoError,   // a question with the error icon
    kOkError,      // a statement with the error icon
    kYesNoWarning, // a question with the warning icon
    kOkStop,       // a statement with the stop icon
    kOkWarning,    // a statement with the warning icon
    kOkInfo,       // a statement with the information icon
};

// Which button Return presses.
enum class MessageBoxDefault { kFirst, kSecond };

// The answers carry the numbers callers compare against.
enum MessageBoxAnswer : int {
    kAnswerNone = 0, // the box could not be shown, or was closed by the system
    kAnswerOk = 1,
    kAnswerYes = 6,
    kAnswerNo = 7,
    // Only from a test responder: the user has not answered yet; the box
    // stays open until a termination signal closes it.
    kAnswerPending = -1,
};

struct CMessageBoxRequest {
    std::string caption; // CP932
    std::string text;    // CP932
    MessageBoxStyle style = MessageBoxStyle::kOkError;
    MessageBoxDefault defaultButton = MessageBoxDefault::kFirst;
};

struct CMessageBoxButton {
    int answer = kAnswerNone;
    std::string label; // CP932
    bool returnKey = false; // Return presses it
    bool escapeKey = false; // Escape presses it
    uint32_t mnemonic = 0;  // the virtual key that presses it, 0 for none
};

// The box's buttons from left to right: はい/いいえ for questions (Y and N
// press them), OK for statements; Escape answers "No" to a question.
std::vector<CMessageBoxButton> GetMessageBoxButtons(const CMessageBoxRequest& request);

// What a key pressed in an open box does: the focus starts on the Return
// button; Tab and Shift+Tab, and the arrow keys, move it between the buttons
// (wrapping); Return and Space press the focused button, Escape the Escape
// button, a mnemonic its button. `answer` is kAnswerNone while the box stays
// open.
struct CMessageBoxKeyResult {
    size_t focus = 0;
    int answer = kAnswerNone;
};
CMessageBoxKeyResult PressMessageBoxKey(const std::vector<CMessageBoxButton>& buttons, size_t focus,
                                        uint32_t virtualKey, bool shift);
// The button Return presses at first (the focus when the box opens).
size_t GetMessageBoxFirstFocus(const std::vector<CMessageBoxButton>& buttons);

using MessageBoxResponder = std::function<int(const CMessageBoxRequest&)>;

// Shows a box and waits for the answer. Headless, it never blocks: the box
// is printed to standard error and the responder answers (by default "No"
// for questions and "OK" for statements).
//
// A termination signal closes an open box at once (answer kAnswerNone), and
// once one has arrived no box waits any more, so the program's close that
// does not ask can run. Mouse and key input that reached the program's
// windows while the box was open is dropped, never replayed after it.
int ShowPlatformMessageBox(const std::string& caption, const std::string& text, MessageBoxStyle style,
                           MessageBoxDefault defaultButton = MessageBoxDefault::kFirst);

// Installs the responder that answers boxes while headless; an empty one
// restores the default. Returns the previous responder.
MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder);

// True when no display may be used: QM_HEADLESS is set, SDL is told to use
// its dummy video driver, or no display server is reachable.
bool IsHeadless();

// Quiet boxes are answered by the responder without being printed, for
// command-line tools that report failures in their own words.
void SetMessageBoxesQuiet(bool quiet);

// Called with every box that is not quiet, before it is shown (the layer
// above writes the author's cause line beside it); null for none. Returns
// the previous listener.
using MessageBoxListener = void (*)(const CMessageBoxRequest& request);
MessageBoxListener SetMessageBoxListener(MessageBoxListener listener);

// Forces headless mode on or off for the rest of the run (after a display
// failed to open, for example).
void SetHeadless(bool headless);
