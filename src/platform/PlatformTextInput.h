#pragma once
#include "platform/WindowMessages.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Typed text. The desktop's input method delivers finished text as UTF-8;
// the engine hears it as the classic messages, in CP932: one printable
// single-byte character is WM_CHAR with the byte in wParam, anything else
// (Japanese, several characters at once) is WM_IME_COMPOSITION with
// GCS_RESULTSTR in lParam, whose text ReadImeResultString gives for the id
// in wParam. Characters without a CP932 form are dropped.
//
// Text arrives only while text input is on (an edit field is editing);
// the result-string path is open only while the program's input context is
// attached, so a field that does not want the input method takes
// single-byte characters only.

// Message ids and the result flag of the text messages.
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D;
constexpr LPARAM GCS_RESULTSTR = 0x0800;

// Text input on the desktop, counted: on at the first Begin, off at the
// matching last End. Off at start-up.
void BeginTextInput();
void EndTextInput();
bool IsTextInputOn();

// The input context of the program's window: detached at start-up and
// attached only while a field that uses the input method edits. Detaching
// or attaching twice changes nothing; the answer is whether it changed.
bool AttachInputContext();
bool DetachInputContext();
bool IsInputContextAttached();

// Where the desktop shows the input method's composition (window client
// pixels). Kept while text input is off, and given to the desktop when it
// comes on.
void SetTextInputRect(int32_t x, int32_t y, int32_t width, int32_t height);
struct CTextInputRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};
CTextInputRect GetTextInputRect();

// One message text input stands for.
struct CTextInputMessage {
    UINT message = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// What a piece of typed UTF-8 text becomes under the current input
// context: nothing (empty after dropping, or a result string while the
// context is detached), one WM_CHAR, or one WM_IME_COMPOSITION whose
// result string is kept for ReadImeResultString.
std::vector<CTextInputMessage> MapTextInput(std::string_view utf8);

// A composition started on the desktop (the first text being composed):
// WM_IME_STARTCOMPOSITION, only while the context is attached.
std::vector<CTextInputMessage> MapCompositionStart();

// The result string of a WM_IME_COMPOSITION message (its wParam); false
// when the id is unknown or too old (the last 16 results are kept).
bool ReadImeResultString(WPARAM id, std::string& cp932);

// UTF-8 to CP932 one character at a time, dropping characters that have
// no CP932 form and malformed sequences.
std::string Utf8ToCp932Dropping(std::string_view utf8);

// Tests: back to the start-up state (input off, context detached, no
// results kept).
void ResetTextInputForTests();
