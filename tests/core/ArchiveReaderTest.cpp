/*
 * Checks the archive reader against archives that BuildArchive makes in memory: their byte layout,
 * lookup by name, scrambling, and the code that each kind of damage gives. A test builds or alters
 * the bytes, puts them into the temporary base folder with WriteArchive and reads members back
 * through Read. The reader remembers an archive once it has opened it, so ForgetArchives must run
 * before a file of the same name is replaced. In the cases here Read gives 3 or 6 for a fault of
 * one member and 100 plus a code for a fault of the whole archive.
 */
#include "TempFolder.h"

#include "ArchivePacker.h"
#include "core/ArchiveReader.h"
#include "core/CFile.h"
#include "core/Md5.h"
#include "core/NativePath.h"
#include "core/PathText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ArchiveReaderTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        // Without this, an archive remembered from an earlier test would answer for the new
        // Data.dat of this one.
        ForgetArchives();
    }
    void TearDown() override {
        ForgetArchives();
        CTempFolderTest::TearDown();
    }

    static std::vector<uint8_t> Bytes(const std::string& text) {
        return std::vector<uint8_t>(text.begin(), text.end());
    }

    void WriteArchive(const std::string& name, const std::vector<uint8_t>& bytes) {
        WriteNative(name, std::string(bytes.begin(), bytes.end()));
    }

    // Reads a member whole; its text, or "#code" on failure.
    static std::string Read(const std::string& name) {
        std::unique_ptr<uint8_t[]> image;
        uint32_t size = 0;
        const int code = OpenArchiveMember(CPath(name), image, size);
        if (code != 0) {
            // A failed open must leave the caller's pointer null, so that nobody uses a
            // half-filled image.
            EXPECT_EQ(image, nullptr);
            return "#" + std::to_string(code);
        }
        // The image holds one 0 byte more than the reported size, so text members can be used as C
        // strings.
        EXPECT_EQ(image[size], 0);
        return std::string(reinterpret_cast<const char*>(image.get()), size);
    }
};

std::string Repeat(const std::string& unit, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += unit;
    return out;
}

} // namespace

TEST_F(ArchiveReaderTest, ByteLayout) {
    const std::vector<uint8_t> bytes = BuildArchive("Data.dat", {{"A.txt", Bytes("hello")}});
    // Magic, version, name length, the name "Data.dat", entry count, one entry of 32 bytes and 5
    // bytes of data: 65 in all. The data therefore start at 60, which is the offset expected
    // below.
    ASSERT_EQ(bytes.size(), 8 + 4 + 4 + 8 + 4 + 32 + 5u);
    EXPECT_EQ(std::memcmp(bytes.data(), "TuvoPack", 8), 0);
    EXPECT_EQ(ReadLe32(bytes.data() + 8), 5u);
    EXPECT_EQ(ReadLe32(bytes.data() + 12), 8u);
    std::string name(bytes.begin() + 16, bytes.begin() + 24);
    EXPECT_NE(name, "Data.dat"); // scrambled
    // The same call scrambles and restores: applied to the stored bytes it gives the plain name
    // back. withEntry further down relies on the same property of ScrambleArchiveEntry.
    ScrambleArchiveName(reinterpret_cast<uint8_t*>(name.data()), name.size());
    EXPECT_EQ(name, "Data.dat");
    EXPECT_EQ(ReadLe32(bytes.data() + 24), 1u);
    uint8_t raw[32];
    std::memcpy(raw, bytes.data() + 28, 32);
    ScrambleArchiveEntry(raw);
    const CArchiveEntry entry = DecodeArchiveEntry(raw);
    EXPECT_EQ(entry.digest, CMd5::Of(std::string("a.txt")));
    EXPECT_EQ(entry.offset, 60u);
    EXPECT_EQ(entry.storedSize, 5u);
    EXPECT_EQ(entry.unpackedSize, 5u);
    // The key drops the folder and the case: "x\A.TXT" and "a.txt" give the same digest, so an
    // entry holds no trace of its folder.
    EXPECT_EQ(MemberKey(CPath("x\\A.TXT")), Md5Hex(CMd5::Of(std::string("a.txt"))));
}

TEST_F(ArchiveReaderTest, MembersAreFoundByLowerCasedName) {
    const std::string big = Repeat("pattern ", 500); // packs well
    WriteArchive("Data.dat", BuildArchive("Data.dat", {{"Pic.PNG", Bytes("png")},
                                                        {"big.txt", Bytes(big)},
                                                        {"empty", {}}}));
    EXPECT_EQ(Read("data\\pic.png"), "png");
    EXPECT_EQ(Read("Data\\PIC.png"), "png");
    EXPECT_EQ(Read("data\\big.txt"), big);
    EXPECT_EQ(Read("data\\empty"), "");
    EXPECT_EQ(Read("data\\none"), "#3");
    // The two calls report a missing member differently: Read gives 3, FindArchiveEntry gives 768,
    // which is 3 * 256.
    EXPECT_EQ(FindArchiveEntry(CPath("data\\none")), 768);
    CArchiveEntry entry;
    ASSERT_EQ(FindArchiveEntry(CPath("data\\big.txt"), &entry), 0);
    EXPECT_TRUE(entry.IsPacked());
    EXPECT_TRUE(ExistsInArchive(CPath("data\\pic.png")));
    // A file of a subfolder belongs to the subfolder's own archive.
    EXPECT_EQ(Read("data\\sub\\pic.png"), "#101");
}

TEST_F(ArchiveReaderTest, ScramblingCoversTheFirst1024StoredBytes) {
    // The sizes sit around the limit of 1024: no plain byte after it, exactly one, and 1976.
    for (size_t size : {1024u, 1025u, 3000u}) {
        std::string noise(size, '\0');
        uint32_t x = static_cast<uint32_t>(size);
        // Noise does not shrink, so the packer stores it as it is and the stored bytes can be
        // compared with the source directly. The assertion on IsPacked below guards this.
        for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 23);
        const std::vector<uint8_t> bytes = BuildArchive("Data.dat", {{"n.bin", Bytes(noise)}});
        uint8_t raw[32];
        std::memcpy(raw, bytes.data() + 28, 32);
        ScrambleArchiveEntry(raw);
        const CArchiveEntry entry = DecodeArchiveEntry(raw);
        ASSERT_FALSE(entry.IsPacked());
        const uint8_t* stored = bytes.data() + entry.offset;
        // Plain from position 1024 on, scrambled before it.
        EXPECT_EQ(std::memcmp(stored + 1024, noise.data() + 1024, size - 1024), 0) << size;
        EXPECT_NE(std::memcmp(stored, noise.data(), 1024), 0) << size;
        // The previous round has left its Data.dat remembered, with another size of member.
        ForgetArchives();
        WriteArchive("Data.dat", bytes);
        EXPECT_EQ(Read("data\\n.bin"), noise) << size;
    }
}

TEST_F(ArchiveReaderTest, DamagedArchivesGiveCodesNotCrashes) {
    const std::vector<uint8_t> good = BuildArchive(
        "Data.dat", {{"a.txt", Bytes(Repeat("abc", 300))}, {"b.txt", Bytes("plain")}});
    // Overwrites one little-endian word of the header in a copy: 8 is the version, 12 the name
    // length, 24 the entry count.
    auto withWord = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        WriteLe32(bytes.data() + at, value);
        return bytes;
    };
    // An entry rewritten (and scrambled again) with the given fields.
    auto withEntry = [&](uint32_t offset, uint32_t stored, uint32_t unpacked) {
        std::vector<uint8_t> bytes = good;
        uint8_t* raw = bytes.data() + 28;
        // The entry has to be unscrambled before its fields can be changed and scrambled again
        // after, or the reader would decode garbage instead of the wanted values.
        ScrambleArchiveEntry(raw);
        CArchiveEntry entry = DecodeArchiveEntry(raw);
        entry.offset = offset;
        entry.storedSize = stored;
        entry.unpackedSize = unpacked;
        EncodeArchiveEntry(entry, raw);
        ScrambleArchiveEntry(raw);
        return bytes;
    };
    auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'X';
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int code;
    };
    // Each code names the first check that fails, so the cases follow the order of the header.
    // With two entries the index ends at 28 + 2 * 32 = 92, which makes 92 the lowest valid offset
    // and lets the last two cases fail on their sizes alone. The big values probe overflow: 16 +
    // 0xFFFFFFF0 wraps to 0 in 32 bits, and 0x7FFFFFFF entries of 32 bytes do not fit 32 bits
    // either.
    const Case cases[] = {
        {"empty file", {}, 2},
        {"cut in magic", cut(5), 2},
        {"bad magic", badMagic, 3},
        {"cut in version", cut(10), 4},
        {"version 4", withWord(8, 4), 5},
        {"cut in name length", cut(14), 6},
        {"name length beyond the file", withWord(12, 0xFFFFFFF0u), 7},
        {"name of other length", withWord(12, 7), 8},
        {"cut in count", cut(26), 9},
        {"huge count", withWord(24, 0x7FFFFFFFu), 10},
        {"count one too many", withWord(24, 3), 11}, // the third entry is member data
        {"cut in entries", cut(28 + 40), 10},
        {"offset beyond the file", withEntry(0xFFFFFF00u, 10, 10), 11},
        {"offset inside the index", withEntry(0, 10, 10), 11},
        {"huge unpacked size", withEntry(92, 10, 0xFFFFFFF0u), 11},
        {"packed but empty", withEntry(92, 0, 10), 11},
    };
    for (const Case& c : cases) {
        ForgetArchives();
        WriteArchive("Data.dat", c.bytes);
        // Read adds 100 to the archive's code and FindArchiveEntry adds 256, so "version 4" gives
        // "#105" and 261. The second call shows that the code stays the same when the archive is
        // asked again.
        EXPECT_EQ(Read("data\\b.txt"), "#" + std::to_string(100 + c.code)) << c.what;
        EXPECT_EQ(FindArchiveEntry(CPath("data\\a.txt")), 256 + c.code) << c.what;
        // Marked damaged as a whole: no member of it is served.
        EXPECT_FALSE(ExistsInArchive(CPath("data\\b.txt"))) << c.what;
    }
    // The same archive under another file name is refused.
    ForgetArchives();
    // The name stored inside is still "Data.dat", so this is code 8 again, as for the name of
    // another length.
    WriteArchive("Other.dat", good);
    EXPECT_EQ(Read("other\\b.txt"), "#108");
}

TEST_F(ArchiveReaderTest, DamagedPackedDataAndMissingArchives) {
    const std::string text = Repeat("abcabcabd", 200);
    std::vector<uint8_t> bytes = BuildArchive("Data.dat", {{"a.txt", Bytes(text)}});
    uint8_t raw[32];
    std::memcpy(raw, bytes.data() + 28, 32);
    ScrambleArchiveEntry(raw);
    CArchiveEntry entry = DecodeArchiveEntry(raw);
    ASSERT_TRUE(entry.IsPacked());
    // Claim a few bytes more than the stream unpacks to.
    entry.unpackedSize += 10;
    // Encoding writes the plain form over the scrambled entry, so the scrambling has to follow.
    EncodeArchiveEntry(entry, bytes.data() + 28);
    ScrambleArchiveEntry(bytes.data() + 28);
    WriteArchive("Data.dat", bytes);
    // The index is sound here, since the larger size is only a claim. The fault shows when the
    // 1800 bytes unpack short of 1810, and the code is the member's own, without the 100.
    EXPECT_EQ(Read("data\\a.txt"), "#6");

    // A missing archive is not registered: once it appears it is read.
    EXPECT_EQ(Read("late\\x.txt"), "#101");
    EXPECT_EQ(FindArchiveEntry(CPath("late\\x.txt")), 257);
    // No ForgetArchives before this: the failed tries above must not stop the reader from finding
    // the new file.
    WriteArchive("Late.dat", BuildArchive("Late.dat", {{"x.txt", Bytes("here")}}));
    EXPECT_EQ(Read("late\\x.txt"), "here");
}

TEST_F(ArchiveReaderTest, FilesOfTheBaseFolderItselfComeFromTheArchiveBesideIt) {
    const std::string base = Base();
    // Base() ends in a separator, which has to go before the last folder name can be taken. That
    // name is also the archive's name, so it must be the one passed to BuildArchive.
    const std::string title = GetFileNamePart(base.substr(0, base.size() - 1));
    WriteArchive("..\\" + title + ".dat", BuildArchive(title + ".dat", {{"top.txt", Bytes("top")}}));
    EXPECT_EQ(Read("TOP.txt"), "top");
    // Only that one file beside the base folder is readable.
    std::string native;
    EXPECT_FALSE(GetNativePath(CPath("..\\" + title + ".txt"), PathAccess::kRead, native));
    // This archive lies beside the base folder and not in it, so the test removes it itself.
    std::filesystem::remove(Native("..\\" + title + ".dat"));
}
