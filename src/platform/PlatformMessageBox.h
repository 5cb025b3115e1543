#pragma once
#include <functional>
#include <string>

// Message boxes of the engine. Texts are CP932; the layer converts them.
enum class MessageBoxStyle {
    kYesNoError,   // a question with the error icon
    kOkError,      // a statement with the error icon
    kYesNoWarning, // a question with the warning icon
    kOkStop,       // a statement with the stop icon
    kOkWarning,    // a statement with the warning icon
    kOkInfo,       // a statement with the information icon
};

// The answers carry the numbers callers compare against.
enum MessageBoxAnswer : int {
    kAnswerNone = 0, // the box could not be shown
    kAnswerOk = 1,
    kAnswerYes = 6,
    kAnswerNo = 7,
};

struct CMessageBoxRequest {
    std::string caption; // CP932
    std::string text;    // CP932
    MessageBoxStyle style = MessageBoxStyle::kOkError;
};

using MessageBoxResponder = std::function<int(const CMessageBoxRequest&)>;

// Shows a box and waits for the answer. Headless, it never blocks: the box
// is printed to standard error and the responder answers (by default "No"
// for questions and "OK" for statements).
int ShowPlatformMessageBox(const std::string& caption, const std::string& text,
                           MessageBoxStyle style);

// Installs the responder that answers boxes while headless; an empty one
// restores the default. Returns the previous responder.
MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder);

// True when no display may be used: QM_HEADLESS is set, SDL is told to use
// its dummy video driver, or no display server is reachable.
bool IsHeadless();

// Quiet boxes are answered by the responder without being printed, for
// command-line tools that report failures in their own words.
void SetMessageBoxesQuiet(bool quiet);

// Forces headless mode on or off for the rest of the run (after a display
// failed to open, for example).
void SetHeadless(bool headless);
