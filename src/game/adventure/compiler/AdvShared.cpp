/*
 * Checks and formats for byte strings, used while script lines are compiled. Nothing here keeps
 * state, so the calls have no required order. Text is walked by whole characters where a
 * double-byte trail byte could pass for an ASCII sign.
 */
#include "game/adventure/compiler/AdvShared.h"

#include "core/SjisString.h"
#include "game/adventure/compiler/AdvCompileErrors.h"
#include "game/adventure/compiler/CAdvScript.h"
#include "platform/PlatformText.h"

#include <cstdio>

void CheckNodeName(const std::string& name) {
    constexpr int kUnit = AdvUnit::kInstructions;
    if (name.empty()) AdvSyntaxError(kUnit, 174, "a node name must not be empty");
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (IsSjisLeadByte(c)) {
            if (i + 1 >= name.size()) AdvSyntaxError(kUnit, 187, "the node name \"" + name + "\" ends in half a character");
            // Step over the trail byte unchecked: it may have the value of a forbidden sign such
            // as a backslash.
            ++i;
            continue;
        }
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '/' || c == '_')
            continue;
        const std::string where = "the node name \"" + name + "\" holds ";
        // The cases have no break: they rely on AdvSyntaxError not returning.
        switch (c) {
        case ',': AdvSyntaxError(kUnit, 198, where + "\",\"");
        case '*': AdvSyntaxError(kUnit, 202, where + "\"*\"");
        case ' ': AdvSyntaxError(kUnit, 206, where + "a blank");
        case '\t': AdvSyntaxError(kUnit, 210, where + "a tab");
        case '\r':
        case '\n': AdvSyntaxError(kUnit, 214, where + "a line end");
        default: {
            char code[8];
            std::snprintf(code, sizeof code, "%02X", c);
            AdvSyntaxError(kUnit, 218, where + "the byte " + code + " (letters, digits, \".\", \"/\", \"_\" and double-byte characters only)");
        }
        }
    }
}

int32_t ParseCount(const std::string& digits) {
    int64_t value = 0;
    // Stops at the first non-digit, so an empty text gives 0. Testing after each digit keeps the
    // 64-bit value far from overflow: "2147483648" returns 2147483647.
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

std::string FormatPadded(int32_t value, int width) {
    const bool negative = value < 0;
    // Widened before negating, because INT32_MIN has no positive 32-bit counterpart.
    std::string digits = std::to_string(negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
    // The sign takes one place: -7 at width 4 leaves room 3, giving "007" and then "-007". For a
    // negative value at width 0 the subtraction wraps, and the width tests below keep that result
    // unused.
    const size_t room = static_cast<size_t>(width > 0 ? width : 0) - (negative ? 1 : 0);
    if (width > 0 && static_cast<size_t>(width) > (negative ? 1 : 0) && digits.size() < room)
        digits.insert(0, room - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

std::string FieldPath(const std::string& name) { return name.empty() ? "Space/Field" : "Space/Field/" + name; }

bool NamesFile(const std::string& text) { return SjisFindChar(text, '.') != kSjisNotFound; }
