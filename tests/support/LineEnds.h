#pragma once
#include <string>

// The text with every LF turned into CR LF, as scripts and data files end
// their lines.
inline std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}
