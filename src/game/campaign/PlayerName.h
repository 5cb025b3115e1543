#pragma once
#include <string>

// The checks of the hero's name the player types (CP932 bytes): at most
// eight characters, each a complete double-byte character or a printable
// one-byte one (half-width katakana included), not only blanks.
enum class EPlayerNameCheck { kValid, kEmpty, kIncomplete, kBadTrailByte, kUnprintable, kTooLong, kOnlyBlanks };

// The longest text the name field hands over, in bytes.
constexpr size_t kPlayerNameFieldBytes = 127;

// Checks the field's text (cut to kPlayerNameFieldBytes first); on success
// `name` gets it.
EPlayerNameCheck ValidatePlayerName(const std::string& typed, std::string& name);
// The text of the box that tells the player why; empty for kValid.
const char* PlayerNameMessage(EPlayerNameCheck check);
