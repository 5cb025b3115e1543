/*
 * Checks the binary stream that saves are written to and read from, and the date record stored
 * through it. The same Transfer calls serve both directions: the constructor's flag picks writing
 * (true) or reading (false), so fields must be read in the order they were written. Reading past
 * the end of the buffer or of the current block throws CException_IO, and EndBlock then brings the
 * position back to a known place.
 */
#include "core/CBinaryStream.h"
#include "core/CDateTime.h"
#include "core/CException.h"

#include <gtest/gtest.h>

TEST(CBinaryStream, LittleEndianFieldsAndTexts) {
    CBinaryStream out(true);
    int32_t number = 0x01020304;
    int16_t small = -2;
    std::string text = "ab";
    std::string empty;
    out.Transfer(number).Transfer(small).TransferString(text).TransferString(empty);
    // The low byte comes first, and -2 is FE FF in 16 bits. A text has no length in front and ends
    // in a 0 byte, so an empty one still takes one byte.
    const std::vector<uint8_t> want = {4, 3, 2, 1, 0xFE, 0xFF, 'a', 'b', 0, 0};
    EXPECT_EQ(out.Buffer(), want);

    std::vector<uint8_t> bytes = out.Buffer();
    CBinaryStream in(false, &bytes);
    int32_t n2 = 0;
    int16_t s2 = 0;
    // Filled beforehand, to show that reading replaces the old text and does not append to it.
    std::string t2 = "junk", e2 = "junk";
    in.Transfer(n2).Transfer(s2).TransferString(t2).TransferString(e2);
    EXPECT_EQ(n2, number);
    EXPECT_EQ(s2, small);
    EXPECT_EQ(t2, "ab");
    EXPECT_EQ(e2, "");
    EXPECT_EQ(in.GetReadPosition(), bytes.size());
}

TEST(CBinaryStream, ReadingPastTheEndThrowsNamingTheFile) {
    std::vector<uint8_t> bytes = {1, 2, 3, 4};
    CBinaryStream in(false, &bytes);
    int32_t value = 0;
    in.Transfer(value);
    uint8_t one = 0;
    try {
        in.Transfer(one);
        FAIL() << "no exception";
    } catch (const CException_IO& e) {
        // Until SetPathText is called the message has "Unknown" in place of a path.
        EXPECT_NE(e.GetMessage().find("Unknown"), std::string::npos);
    }
    in.SetPathText("\\save\\a.dat");
    // Makes sure that the read throws at all, since the try below would pass silently if it did
    // not. A failed read can be repeated and fails again.
    EXPECT_THROW(in.Transfer(one), CException_IO);
    try {
        in.Transfer(one);
    } catch (const CException_IO& e) {
        EXPECT_NE(e.GetMessage().find("\\save\\a.dat"), std::string::npos);
    }
}

TEST(CBinaryStream, NestedBlocksReadAsWholeBuffers) {
    std::vector<uint8_t> bytes = {1, 0, 0, 0, 'a', 'b', 9, 9, 2, 0, 0, 0};
    CBinaryStream in(false, &bytes);
    int32_t value = 0;
    in.Transfer(value);
    // A block of four bytes: a text that ends in it, two bytes left unread.
    const size_t outer = in.BeginBlock(4);
    EXPECT_EQ(in.GetRemaining(), 4u);
    std::string text;
    EXPECT_THROW(in.TransferString(text), CException_IO); // no 0 byte before the block's end
    // All four bytes of the block were taken before the failure, and they stay in the text.
    EXPECT_EQ(text, "ab\x09\x09");
    EXPECT_EQ(in.GetRemaining(), 0u);
    // BeginBlock returned the former limit, and handing it back makes the bytes after the block
    // readable again.
    in.EndBlock(outer);
    EXPECT_EQ(in.GetReadPosition(), 8u);
    in.Transfer(value);
    EXPECT_EQ(value, 2);
    // A block never reaches past the buffer; a field past the block fails.
    CBinaryStream again(false, &bytes);
    again.Transfer(value);
    const size_t whole = again.BeginBlock(100);
    // The wish for 100 bytes is cut to the 8 that are left. EndBlock then moves to the end of the
    // block, although nothing in it was read.
    EXPECT_EQ(again.GetRemaining(), 8u);
    again.EndBlock(whole);
    EXPECT_EQ(again.GetRemaining(), 0u);
    CBinaryStream small(false, &bytes);
    const size_t end = small.BeginBlock(3);
    EXPECT_THROW(small.Transfer(value), CException_IO);
    small.EndBlock(end);
    small.Transfer(value);
    // EndBlock went to position 3 after the failed read, so the field takes bytes 3 to 6: 0, 'a'
    // (61), 'b' (62), 9. Low byte first that is 0x09626100.
    EXPECT_EQ(value, 0x09626100);
}

TEST(CBinaryStream, UnterminatedTextFailsAndKeepsWhatWasRead) {
    std::vector<uint8_t> bytes = {'x', 'y'};
    CBinaryStream in(false, &bytes);
    std::string text;
    EXPECT_THROW(in.TransferString(text), CException_IO);
    EXPECT_EQ(text, "xy");
}

TEST(CDateTime, StoredAsNineFieldsAndComparedBySeconds) {
    CDateTime a;
    a.SetNow();
    CBinaryStream out(true);
    a.Serialize(out);
    // Nine fields of four bytes each.
    EXPECT_EQ(out.Buffer().size(), 36u);

    CDateTime b = a;
    // Adding 3 modulo 7 gives another weekday whatever today is, so the equality below proves that
    // weekday and day of the year are not compared.
    b.dayOfWeek = (a.dayOfWeek + 3) % 7;
    b.dayOfYear = 0;
    EXPECT_TRUE(CDateTime::Equals(a, b));
    b.second += 1;
    EXPECT_FALSE(CDateTime::Equals(a, b));
    EXPECT_TRUE(CDateTime::Equals(a, a));
}
