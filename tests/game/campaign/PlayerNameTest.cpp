// The checks of a typed player name over CP932 bytes.
#include "game/campaign/PlayerName.h"

#include <gtest/gtest.h>

namespace {

struct CNameRow {
    std::string typed;
    EPlayerNameCheck want;
};

TEST(PlayerNameTest, ChecksFollowTheTable) {
    using E = EPlayerNameCheck;
    const CNameRow rows[] = {
        {"", E::kEmpty},
        {"あいうえおかきく", E::kValid},           // eight full-width characters, 16 bytes
        {"あいうえおかきくけ", E::kTooLong},       // nine
        {"abcdefgh", E::kValid},
        {"abcdefghi", E::kTooLong},
        {"ｱｲｳｴｵｶｷｸ", E::kValid},                   // half-width katakana count one each
        {"ｱｲｳｴｵｶｷｸｹ", E::kTooLong},
        {"　　　", E::kOnlyBlanks},                 // full-width spaces
        {"   ", E::kOnlyBlanks},
        {" 太郎　", E::kValid},
        {"ab\x82", E::kIncomplete},                // a lone lead byte at the end
        {"\x82\x20" "a", E::kBadTrailByte},
        {"\xE0\xFD", E::kBadTrailByte},
        {"a\tb", E::kUnprintable},
        {"\t", E::kUnprintable},
        {"a\x7F", E::kUnprintable},
        {"\x80", E::kUnprintable},
        {"\xA0", E::kUnprintable},
        {"\xFD", E::kUnprintable},
        {std::string("a\0b", 3), E::kUnprintable},
        // The field hands over 127 bytes: a long text is too long, and a
        // double-byte character cut by the limit is incomplete.
        {std::string(300, 'a'), E::kTooLong},
        {std::string(126, 'a') + "あ", E::kIncomplete},
    };
    for (const CNameRow& row : rows) {
        std::string name = "before";
        EXPECT_EQ(ValidatePlayerName(row.typed, name), row.want) << row.typed;
        EXPECT_EQ(name, row.want == E::kValid ? row.typed : "before") << row.typed;
        EXPECT_EQ(std::string(PlayerNameMessage(row.want)).empty(), row.want == E::kValid);
    }
}

} // namespace
