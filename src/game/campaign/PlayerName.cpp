/*
 * Walks a typed name as Shift-JIS bytes and counts its characters and blanks. The first byte that
 * breaks a rule ends the walk and decides the answer; length and blankness are judged only once
 * the whole text is well formed. The caller's `name` is written on success alone, so a refused
 * text leaves the old name standing, and the answer can then be turned into the player's message.
 */
#include "game/campaign/PlayerName.h"

#include <cstdint>

namespace {
// The gap from 0xA0 to 0xDF holds the one-byte katakana, so the first byte alone tells how wide a
// character is.
bool IsLeadByte(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }
bool IsTrailByte(uint8_t byte) { return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC); }
bool IsOneByteShown(uint8_t byte) { return (byte >= 0x20 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xDF); }
bool IsOneByteBlank(uint8_t byte) { return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D); }
} // namespace

EPlayerNameCheck ValidatePlayerName(const std::string& typed, std::string& name) {
    // The cut counts bytes and may split a double-byte character, which then ends as kIncomplete.
    const std::string text = typed.substr(0, kPlayerNameFieldBytes);
    if (text.empty()) return EPlayerNameCheck::kEmpty;
    size_t characters = 0;
    size_t blanks = 0;
    // `characters` grows in the loop header, so the `continue` of a double-byte character counts
    // it once as well.
    for (size_t i = 0; i < text.size(); ++characters) {
        const auto byte = static_cast<uint8_t>(text[i]);
        if (IsLeadByte(byte)) {
            if (i + 1 == text.size()) return EPlayerNameCheck::kIncomplete;
            const auto trail = static_cast<uint8_t>(text[i + 1]);
            if (!IsTrailByte(trail)) return EPlayerNameCheck::kBadTrailByte;
            if (byte == 0x81 && trail == 0x40) ++blanks; // the full-width space
            i += 2;
            continue;
        }
        // Control bytes and the bytes no character starts with are refused;
        // the blanks among the control bytes are counted before that.
        if (IsOneByteBlank(byte)) ++blanks;
        if (!IsOneByteShown(byte)) return EPlayerNameCheck::kUnprintable;
        ++i;
    }
    // Characters count here, not bytes: eight double-byte ones take 16 bytes and pass.
    if (characters > 8) return EPlayerNameCheck::kTooLong;
    // The text is not empty, so there is at least one character and equality means that all of
    // them are blanks.
    if (characters == blanks) return EPlayerNameCheck::kOnlyBlanks;
    name = text;
    return EPlayerNameCheck::kValid;
}

const char* PlayerNameMessage(EPlayerNameCheck check) {
    switch (check) {
    case EPlayerNameCheck::kValid: return "";
    case EPlayerNameCheck::kEmpty: return "名前が入力されていません。";
    case EPlayerNameCheck::kIncomplete:
        return "不完全な文字があります。\nShift-JISでない文字が含まれている可能性があります。";
    case EPlayerNameCheck::kBadTrailByte:
        return "異常なコードの文字があります。\nShift-JISでない文字が含まれている可能性があります。";
    case EPlayerNameCheck::kUnprintable: return "表示できない文字が含まれています";
    case EPlayerNameCheck::kTooLong: return "8文字を超えています。入力し直してください";
    case EPlayerNameCheck::kOnlyBlanks: return "名前を空白だけにはできません";
    }
    return "";
}
