/*
 * Translates between key names and virtual-key codes through one table, built on first use and
 * unchanged afterwards. Names are looked up directly, while codes need a scan of the table. An
 * unknown name is treated as an internal fault and aborts, but an unknown code just gives an empty
 * name.
 */
#include "core/KeyNames.h"

#include "core/ErrorBox.h"

#include <map>

namespace {
const std::map<std::string, int32_t>& KeyTable() {
    static const std::map<std::string, int32_t> table = [] {
        std::map<std::string, int32_t> t = {
            {"LButton", 1},      {"RButton", 2},     {"MButton", 4},     {"BackSpace", 8},
            {"Tab", 9},          {"Enter", 13},      {"Shift", 16},      {"Ctrl", 17},
            {"Alt", 18},         {"Pause", 19},      {"CapsLock", 20},   {"Kana", 21},
            {"Kanji", 25},       {"Esc", 27},        {"Convert", 28},    {"NonConvert", 29},
            {"Space", 32},       {"PageUp", 33},     {"PageDown", 34},   {"End", 35},
            {"Home", 36},        {"Left", 37},       {"Up", 38},         {"Right", 39},
            {"Down", 40},        {"PrintScreen", 44}, {"Insert", 45},    {"Delete", 46},
            {"LWin", 91},        {"RWin", 92},       {"Application", 93},
            {"NumPadMultiply", 106}, {"NumPadAdd", 107}, {"NumPadSeparator", 108},
            {"NumPadSub", 109},  {"NumPadDecimal", 110}, {"NumPadDivide", 111},
        };
        // Digits run from 48 to 57, and "NumPad0" to "NumPad9" from 96 to 105.
        for (int i = 0; i <= 9; ++i) {
            t[std::string(1, static_cast<char>('0' + i))] = 48 + i;
            t[std::string("NumPad").append(1, static_cast<char>('0' + i))] = 96 + i;
        }
        for (int i = 0; i < 26; ++i)
            t[std::string(1, static_cast<char>('A' + i))] = 65 + i;
        // "F1" is 112 and "F12" is 123.
        for (int i = 1; i <= 12; ++i)
            t[std::string("F").append(std::to_string(i))] = 111 + i;
        return t;
    }();
    return table;
}
} // namespace

int32_t KeyNameToCode(const std::string& name) {
    const auto& table = KeyTable();
    const auto found = table.find(name);
    // The match is case-sensitive, so "enter" ends here. ThrowFatalError never returns, which
    // keeps the end iterator from being dereferenced below.
    if (found == table.end())
        ThrowFatalError(20639, 169, 0, "Internal Error", "内部で不正な処理を行いました");
    return found->second;
}

std::string KeyCodeToName(int32_t code) {
    // Each code has one name now; if a second were added, the one sorting first would win.
    for (const auto& [name, value] : KeyTable())
        if (value == code)
            return name;
    return "";
}
