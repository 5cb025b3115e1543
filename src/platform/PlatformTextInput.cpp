/*
 * Turns SDL text events into queued window messages while at least one caller has text input on.
 * Finished text goes through TranslateTextInputEvent to MapTextInput, which converts it to CP932
 * and either yields the byte itself or stores the string under an id that ReadImeResultString
 * looks up later. The begin count and the attached flag are separate switches: the first gates all
 * events, the second the composition messages and stored results.
 */
#include "platform/PlatformTextInput.h"

#include "platform/PlatformText.h"
#include "platform/PlatformTextInputInternal.h"

#include <SDL.h>

#include <array>

namespace {

int32_t g_inputCount = 0;
bool g_contextAttached = false;
CTextInputRect g_rect;

// Result strings by id; a message names its text by id because it is
// queued, and later text must not replace what it carries.
constexpr size_t kKeptResults = 16;
struct CResult {
    WPARAM id = 0;
    std::string text;
};
// Used as a ring indexed by id modulo 16, so id 17 overwrites id 1.
std::array<CResult, kKeptResults> g_results;
// Starts at 1 because id 0 marks an unused slot. ResetTextInputForTests does not rewind it.
WPARAM g_nextId = 1;
// Text is being composed on the desktop (between the first editing text
// and the result).
bool g_composing = false;

bool DesktopOpen() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

void GiveRectToDesktop() {
    if (!DesktopOpen()) return;
    SDL_Rect rect{g_rect.x, g_rect.y, g_rect.width, g_rect.height};
    SDL_SetTextInputRect(&rect);
}

// Length of the UTF-8 sequence led by `lead`, 0 for a byte no character
// starts with.
size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

} // namespace

void BeginTextInput() {
    if (++g_inputCount == 1) ApplyTextInputToDesktop();
}

void EndTextInput() {
    // An unmatched End is ignored; a negative count would make the next Begin miss the step to 1.
    if (g_inputCount <= 0) return;
    if (--g_inputCount == 0) ApplyTextInputToDesktop();
}

bool IsTextInputOn() { return g_inputCount > 0; }

bool AttachInputContext() {
    if (g_contextAttached) return false;
    g_contextAttached = true;
    return true;
}

bool DetachInputContext() {
    if (!g_contextAttached) return false;
    g_contextAttached = false;
    return true;
}

bool IsInputContextAttached() { return g_contextAttached; }

void SetTextInputRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    g_rect = {x, y, width, height};
    if (g_inputCount > 0) GiveRectToDesktop();
}

CTextInputRect GetTextInputRect() { return g_rect; }

void ApplyTextInputToDesktop() {
    if (!DesktopOpen()) return;
    if (g_inputCount > 0) {
        GiveRectToDesktop();
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

std::string Utf8ToCp932Dropping(std::string_view utf8) {
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const size_t length = SequenceLength(static_cast<unsigned char>(utf8[i]));
        // Skipping one byte rather than the claimed length keeps what follows: E3 41 drops E3 and
        // still yields "A".
        if (length == 0 || i + length > utf8.size()) {
            ++i;
            continue;
        }
        bool wellFormed = true;
        for (size_t k = 1; k < length; ++k) {
            wellFormed = wellFormed && (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        }
        if (!wellFormed) {
            ++i;
            continue;
        }
        // Control characters are keys, not text.
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::string converted;
        // Each character is converted alone, so the "?" of a failed conversion stays in
        // `converted` and never reaches the output.
        if (!(length == 1 && (lead < 0x20 || lead == 0x7F)) &&
            TryUtf8ToCp932(utf8.substr(i, length), converted)) {
            out += converted;
        }
        i += length;
    }
    return out;
}

std::vector<CTextInputMessage> MapTextInput(std::string_view utf8) {
    std::vector<CTextInputMessage> messages;
    const std::string text = Utf8ToCp932Dropping(utf8);
    if (text.empty()) return messages;
    const auto first = static_cast<unsigned char>(text[0]);
    // The test is on CP932 bytes: "a" passes as 0x61, while "ab" or a single-byte katakana such as
    // 0xB1 needs the result path.
    if (text.size() == 1 && first >= 0x20 && first <= 0x7E) {
        messages.push_back({WM_CHAR, first, 0});
        return messages;
    }
    if (!g_contextAttached) return messages;
    const WPARAM id = g_nextId++;
    g_results[id % kKeptResults] = {id, text};
    messages.push_back({WM_IME_COMPOSITION, id, GCS_RESULTSTR});
    return messages;
}

std::vector<CTextInputMessage> MapCompositionStart() {
    std::vector<CTextInputMessage> messages;
    if (g_contextAttached) messages.push_back({WM_IME_STARTCOMPOSITION, 0, 0});
    return messages;
}

bool ReadImeResultString(WPARAM id, std::string& cp932) {
    const CResult& result = g_results[id % kKeptResults];
    // Comparing the full id detects a reused slot: once 17 is stored, asking for 1 fails. Id 0 is
    // refused apart, since it would match the untouched slot 0.
    if (id == 0 || result.id != id) return false;
    cp932 = result.text;
    return true;
}

void TranslateTextInputEvent(CPlatformWindow* window, const SDL_Event& event) {
    // Text is the field's only while it edits; the desktop may still send
    // some after text input went off.
    if (g_inputCount <= 0) return;
    std::vector<CTextInputMessage> messages;
    if (event.type == SDL_TEXTINPUT) {
        g_composing = false;
        messages = MapTextInput(event.text.text);
    } else if (event.type == SDL_TEXTEDITING) {
        const bool composing = event.edit.text[0] != '\0';
        // Going from empty to non-empty text posts the start, so "k" then "ka" gives one message.
        // The flag is tracked even while detached, so attaching midway posts none.
        if (composing && !g_composing) messages = MapCompositionStart();
        g_composing = composing;
    }
    for (const CTextInputMessage& m : messages) PostPlatformMessage(window, m.message, m.wParam, m.lParam);
}

void ResetTextInputForTests() {
    g_composing = false;
    g_inputCount = 0;
    g_contextAttached = false;
    g_rect = {};
    g_results = {};
    ApplyTextInputToDesktop();
}
