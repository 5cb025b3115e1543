/*
 * Translates SDL scancodes and mouse buttons to virtual-key codes and answers whether a code is
 * held. One table serves both directions: an array built from it gives the code of a scancode,
 * while a held-key query scans it for the scancodes that share a code. Modifier queries can also
 * be answered from the state noted with the last key message, which works only if each message
 * taken is passed to NotePlatformMessageTaken first.
 */
#include "platform/PlatformKeys.h"

#include "platform/PlatformWindowInternal.h"

#include <SDL.h>

#include <SDL_mouse.h>
#include <SDL_scancode.h>

#include <array>

namespace {
// Left and right modifier keys share one code, as do both Enter keys. Keys
// of Japanese keyboards: 変換 Convert, 無変換 NonConvert, カタカナ/ひらがな
// Kana, 半角/全角 Kanji, the ろ key and the yen key.
const CScancodeMapping kTable[] = {
    {SDL_SCANCODE_A, 'A'}, {SDL_SCANCODE_B, 'B'}, {SDL_SCANCODE_C, 'C'}, {SDL_SCANCODE_D, 'D'},
    {SDL_SCANCODE_E, 'E'}, {SDL_SCANCODE_F, 'F'}, {SDL_SCANCODE_G, 'G'}, {SDL_SCANCODE_H, 'H'},
    {SDL_SCANCODE_I, 'I'}, {SDL_SCANCODE_J, 'J'}, {SDL_SCANCODE_K, 'K'}, {SDL_SCANCODE_L, 'L'},
    {SDL_SCANCODE_M, 'M'}, {SDL_SCANCODE_N, 'N'}, {SDL_SCANCODE_O, 'O'}, {SDL_SCANCODE_P, 'P'},
    {SDL_SCANCODE_Q, 'Q'}, {SDL_SCANCODE_R, 'R'}, {SDL_SCANCODE_S, 'S'}, {SDL_SCANCODE_T, 'T'},
    {SDL_SCANCODE_U, 'U'}, {SDL_SCANCODE_V, 'V'}, {SDL_SCANCODE_W, 'W'}, {SDL_SCANCODE_X, 'X'},
    {SDL_SCANCODE_Y, 'Y'}, {SDL_SCANCODE_Z, 'Z'},
    {SDL_SCANCODE_1, '1'}, {SDL_SCANCODE_2, '2'}, {SDL_SCANCODE_3, '3'}, {SDL_SCANCODE_4, '4'},
    {SDL_SCANCODE_5, '5'}, {SDL_SCANCODE_6, '6'}, {SDL_SCANCODE_7, '7'}, {SDL_SCANCODE_8, '8'},
    {SDL_SCANCODE_9, '9'}, {SDL_SCANCODE_0, '0'},
    {SDL_SCANCODE_RETURN, 13}, {SDL_SCANCODE_KP_ENTER, 13}, {SDL_SCANCODE_ESCAPE, 27},
    {SDL_SCANCODE_BACKSPACE, 8}, {SDL_SCANCODE_TAB, 9}, {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_MINUS, 0xBD}, {SDL_SCANCODE_EQUALS, 0xBB}, {SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD}, {SDL_SCANCODE_BACKSLASH, 0xDC}, {SDL_SCANCODE_NONUSHASH, 0xDD},
    {SDL_SCANCODE_SEMICOLON, 0xBA}, {SDL_SCANCODE_APOSTROPHE, 0xDE}, {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_COMMA, 0xBC}, {SDL_SCANCODE_PERIOD, 0xBE}, {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2}, {SDL_SCANCODE_INTERNATIONAL1, 0xE2},
    {SDL_SCANCODE_INTERNATIONAL3, 0xDC},
    {SDL_SCANCODE_CAPSLOCK, 20},
    {SDL_SCANCODE_F1, 112}, {SDL_SCANCODE_F2, 113}, {SDL_SCANCODE_F3, 114}, {SDL_SCANCODE_F4, 115},
    {SDL_SCANCODE_F5, 116}, {SDL_SCANCODE_F6, 117}, {SDL_SCANCODE_F7, 118}, {SDL_SCANCODE_F8, 119},
    {SDL_SCANCODE_F9, 120}, {SDL_SCANCODE_F10, 121}, {SDL_SCANCODE_F11, 122}, {SDL_SCANCODE_F12, 123},
    {SDL_SCANCODE_F13, 124}, {SDL_SCANCODE_F14, 125}, {SDL_SCANCODE_F15, 126}, {SDL_SCANCODE_F16, 127},
    {SDL_SCANCODE_PRINTSCREEN, 44}, {SDL_SCANCODE_SCROLLLOCK, 0x91}, {SDL_SCANCODE_PAUSE, 19},
    {SDL_SCANCODE_INSERT, 45}, {SDL_SCANCODE_HOME, 36}, {SDL_SCANCODE_PAGEUP, 33},
    {SDL_SCANCODE_DELETE, 46}, {SDL_SCANCODE_END, 35}, {SDL_SCANCODE_PAGEDOWN, 34},
    {SDL_SCANCODE_RIGHT, 39}, {SDL_SCANCODE_LEFT, 37}, {SDL_SCANCODE_DOWN, 40}, {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
    {SDL_SCANCODE_KP_DIVIDE, 111}, {SDL_SCANCODE_KP_MULTIPLY, 106}, {SDL_SCANCODE_KP_MINUS, 109},
    {SDL_SCANCODE_KP_PLUS, 107}, {SDL_SCANCODE_KP_PERIOD, 110}, {SDL_SCANCODE_KP_COMMA, 108},
    {SDL_SCANCODE_KP_0, 96}, {SDL_SCANCODE_KP_1, 97}, {SDL_SCANCODE_KP_2, 98}, {SDL_SCANCODE_KP_3, 99},
    {SDL_SCANCODE_KP_4, 100}, {SDL_SCANCODE_KP_5, 101}, {SDL_SCANCODE_KP_6, 102}, {SDL_SCANCODE_KP_7, 103},
    {SDL_SCANCODE_KP_8, 104}, {SDL_SCANCODE_KP_9, 105},
    {SDL_SCANCODE_APPLICATION, 93},
    {SDL_SCANCODE_LCTRL, 17}, {SDL_SCANCODE_RCTRL, 17}, {SDL_SCANCODE_LSHIFT, 16},
    {SDL_SCANCODE_RSHIFT, 16}, {SDL_SCANCODE_LALT, 18}, {SDL_SCANCODE_RALT, 18},
    {SDL_SCANCODE_LGUI, 91}, {SDL_SCANCODE_RGUI, 92},
    {SDL_SCANCODE_INTERNATIONAL2, 21}, {SDL_SCANCODE_LANG3, 21}, {SDL_SCANCODE_LANG4, 21},
    {SDL_SCANCODE_LANG5, 25}, {SDL_SCANCODE_INTERNATIONAL4, 28}, {SDL_SCANCODE_INTERNATIONAL5, 29},
};

const std::array<int32_t, SDL_NUM_SCANCODES>& Lookup() {
    // Built on the first call and kept. Scancodes that the table doesn't list stay 0, which
    // callers read as no code.
    static const std::array<int32_t, SDL_NUM_SCANCODES> lookup = [] {
        std::array<int32_t, SDL_NUM_SCANCODES> t{};
        // Each scancode is used as an index without a check, so table entries must stay below
        // SDL_NUM_SCANCODES. If one were listed twice, the later entry would win.
        for (const CScancodeMapping& m : kTable)
            t[m.scancode] = m.virtualKey;
        return t;
    }();
    return lookup;
}
} // namespace

int32_t ScancodeToVirtualKey(int32_t scancode) {
    // The check comes before the array access because the argument is a plain integer that may lie
    // outside SDL's range.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return 0;
    return Lookup()[scancode];
}

// The span looks into the static table, so it stays valid for the whole run and must not be
// treated as a copy.
std::span<const CScancodeMapping> GetScancodeTable() { return kTable; }

bool PlatformIsVirtualKeyDown(int32_t virtualKey) {
    // Code 0 means no key, so it can never be held. The video check avoids asking SDL for input
    // state before its video part runs.
    if (virtualKey <= 0 || SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    for (int button : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE}) {
        // Codes 1, 2 and 4 belong to the mouse and don't occur in the key table, so a match
        // settles the answer here.
        if (MouseButtonToVirtualKey(button) == virtualKey) return (buttons & SDL_BUTTON(button)) != 0;
    }
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    // Several keys may share a code (left and right Shift): any of them counts.
    for (const CScancodeMapping& m : kTable) {
        // For code 16 both Shift entries match, and one held key is enough. The count test keeps
        // the index inside SDL's state array.
        if (m.virtualKey == virtualKey && m.scancode < count && keys[m.scancode]) return true;
    }
    return false;
}

namespace {
// The modifiers of the key message taken last; -1 before any, and once the
// keyboard left the program.
int32_t g_messageModifiers = -1;
} // namespace

void NotePlatformMessageTaken(const CPlatformMessage& message) {
    // A negative value marks a message without modifier state; it leaves the last noted state in
    // place.
    if (message.keyModifiers >= 0) g_messageModifiers = message.keyModifiers;
    // This comes second so that losing activation clears the state even if the same message
    // carried modifiers. Later queries then use the live keyboard.
    if (message.message == WM_ACTIVATEAPP && message.wParam == 0) g_messageModifiers = -1;
}

bool PlatformIsVirtualKeyDownAtMessage(int32_t virtualKey) {
    // These bits must match the layout of keyModifiers. A stored 5 means Shift and Alt, so a query
    // for 17 gives false even if Ctrl is down by now.
    int32_t bit = 0;
    switch (virtualKey) {
    case 16: bit = 1; break; // Shift
    case 17: bit = 2; break; // Ctrl
    case 18: bit = 4; break; // Alt
    default: break;
    }
    // Other keys have no stored bit, and without a noted message there is nothing to test, so both
    // cases ask for the present state.
    if (bit == 0 || g_messageModifiers < 0) return PlatformIsVirtualKeyDown(virtualKey);
    return (g_messageModifiers & bit) != 0;
}

// SDL numbers the middle button 2 and the right one 3, while the virtual keys are 4 and 2, so the
// number can't be passed through. Other buttons give 0.
int32_t MouseButtonToVirtualKey(int32_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 1;
    case SDL_BUTTON_RIGHT:
        return 2;
    case SDL_BUTTON_MIDDLE:
        return 4;
    default:
        return 0;
    }
}
