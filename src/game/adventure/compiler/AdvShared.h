#pragma once
// Small rules the line routines share.
#include <cstdint>
#include <string>

class CExtendedLexer;

// Skips empty lines; true when the next line is a "-" line (of the block
// being read), left unread.
bool AtBlockLine(CExtendedLexer& lexer);

// A node name: not empty; ASCII letters, digits, ".", "/", "_" and whole
// double-byte characters. Every other byte is a Sintax Error naming it.
void CheckNodeName(const std::string& name);

// Decimal digits as a count, saturating at INT32_MAX.
int32_t ParseCount(const std::string& digits);

// The value in decimal, zero-padded to `width` characters as "%0*d" pads
// (a sign stays in front); a longer number is not cut.
std::string FormatPadded(int32_t value, int width);

// Widest field a voice template may ask for: wider fields are refused.
constexpr int kMaxTemplateWidth = 16;

// "Space/Field" for an empty name, else "Space/Field/" and the name.
std::string FieldPath(const std::string& name);

// The text holds "." (found stepping over double-byte characters): it
// names a file rather than a class or an effect.
bool NamesFile(const std::string& text);
