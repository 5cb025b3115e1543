/*
 * Checks the file layer that stands above the disk and the archives: reading, writing, saving by
 * way of a temporary file, and the copy, rename, delete and folder helpers. Each test works in a
 * temporary base folder, where WriteNative and ReadNative go to the disk directly and so check the
 * code under test from outside. SaveFileSafely writes to "<name>.tmp" and then renames it over the
 * target, and several tests break in at different points of that sequence. Remembered archives and
 * the flag IsSaveErrorQuiet outlive a single test, so the fixture resets both before and after.
 */
#include "TempFolder.h"

#include "ArchivePacker.h"
#include "core/ArchiveReader.h"
#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "core/CFile.h"
#include "core/CSystemConfig.h"
#include "core/ErrorCause.h"
#include "core/ErrorBox.h"
#include "platform/PlatformForkChild.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <random>

namespace {

class CFileTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        ForgetArchives();
        // A test below sets this flag, which turns off the error boxes that other tests count.
        IsSaveErrorQuiet = false;
    }
    void TearDown() override {
        ForgetArchives();
        IsSaveErrorQuiet = false;
        CTempFolderTest::TearDown();
    }

    // Packs members into "<folder>.dat" in the base folder.
    void Pack(const std::string& folder, const std::vector<CPackMember>& members) {
        // The archive stores its own file name and is refused under another, so both names are
        // made from the same folder text.
        const std::vector<uint8_t> bytes = BuildArchive(folder + ".dat", members);
        WriteNative(folder + ".dat", std::string(bytes.begin(), bytes.end()));
    }

    static CPackMember Member(const std::string& name, const std::string& text) {
        return {name, std::vector<uint8_t>(text.begin(), text.end())};
    }
};

// Takes the length from GetSize and not from the closing 0 byte, so contents with zeros in them
// compare whole.
std::string Text(const CFile& file) {
    return std::string(reinterpret_cast<const char*>(file.GetImage()), file.GetSize());
}

} // namespace

TEST_F(CFileTest, DiskFirstOnlyWhenAsked) {
    // "both.txt" exists loose and packed with different texts, so the text that comes back tells
    // which source was used.
    Pack("Data", {Member("both.txt", "packed"), Member("only.txt", "archive")});
    WriteNative("Data\\both.txt", "loose");
    CFile file;
    ASSERT_EQ(file.OpenRead(CPath("data\\both.txt"), true), 0);
    EXPECT_EQ(Text(file), "loose");
    EXPECT_EQ(file.GetSource(), CFile::Source::kDisk);
    EXPECT_EQ(file.GetImage()[file.GetSize()], 0); // terminated image
    ASSERT_EQ(file.OpenRead(CPath("data\\BOTH.TXT"), false), 0);
    EXPECT_EQ(Text(file), "packed");
    EXPECT_EQ(file.GetSource(), CFile::Source::kArchive);
    // OpenRead adds 1000 to the archive reader's code: 3 for a member that is not there gives
    // 1003, and 101 for a missing archive gives 1101.
    EXPECT_EQ(file.OpenRead(CPath("data\\none.txt"), true), 1003);
    EXPECT_EQ(file.OpenRead(CPath("other\\none.txt"), true), 1101);
    // The last open failed, so there is nothing to write to.
    EXPECT_EQ(file.WriteText("x"), 100);
    // The whole-file reader: the same choice, and a buffer that changes
    // only when a read succeeds.
    std::vector<uint8_t> bytes = {7};
    // Captures by reference, so each call shows the buffer as it is at that moment.
    const auto text = [&] { return std::string(bytes.begin(), bytes.end()); };
    ASSERT_EQ(LoadFileToBuffer(bytes, CPath("data\\both.txt"), true), 0);
    EXPECT_EQ(text(), "loose");
    ASSERT_EQ(LoadFileToBuffer(bytes, CPath("data\\only.txt"), true), 0);
    EXPECT_EQ(text(), "archive");
    ASSERT_EQ(LoadFileToBuffer(bytes, CPath("data\\both.txt"), false), 0);
    EXPECT_EQ(text(), "packed");
    EXPECT_EQ(LoadFileToBuffer(bytes, CPath("data\\none.txt"), true), 1003);
    EXPECT_EQ(text(), "packed");
    WriteNative("Data\\empty.txt", "");
    // An empty file is a success with an empty buffer, which callers can tell from a failure only
    // by the code.
    ASSERT_EQ(LoadFileToBuffer(bytes, CPath("data\\empty.txt"), true), 0);
    EXPECT_TRUE(bytes.empty());
}

// A FIFO (or any entry that is not a regular file) where a settings or
// data file belongs is refused at once instead of blocking the start for
// ever; a file larger than its kind allows is refused with its name.
TEST_F(CFileTest, ReadsRefuseFifosAndFilesTooLargeForTheirKind) {
    std::filesystem::create_directories(Native("save"));
    // Opening a FIFO for reading normally waits until somebody opens it for writing. Nobody does
    // here, so a reader without the check would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(Native("save\\Config.ini").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(Native("save\\Share.dat").c_str(), 0600), 0);
    std::vector<uint8_t> bytes;
    EXPECT_NE(LoadFileToBuffer(bytes, CPath("save\\Share.dat"), true), 0);
    CFile file;
    EXPECT_NE(file.OpenRead(CPath("save\\Share.dat"), true), 0);
    EXPECT_NE(file.OpenStdio(CPath("save\\Share.dat"), "rb", true), 0);
    CSystemSettings settings;
    EXPECT_EQ(CSystemConfig::Load(settings, "save\\Config.ini"), 1);

    // The FIFO must go first, since writing to it would wait for a reader.
    std::filesystem::remove(Native("save\\Config.ini"));
    // One byte above the limit, the smallest size that has to be refused.
    WriteNative("save\\Config.ini", std::string(kMaxSettingsFileBytes + 1, ';'));
    // Cleared so that the name and size found below can come only from this load.
    SetErrorCause("");
    EXPECT_EQ(CSystemConfig::Load(settings, "save\\Config.ini"), 1);
    EXPECT_NE(GetErrorCause().find("Config.ini"), std::string::npos) << GetErrorCause();
    EXPECT_NE(GetErrorCause().find(std::to_string(kMaxSettingsFileBytes + 1)), std::string::npos) << GetErrorCause();
    // The same size is no fault where the kind allows it.
    EXPECT_EQ(LoadFileToBuffer(bytes, CPath("save\\Config.ini"), true), 0);
    EXPECT_EQ(bytes.size(), kMaxSettingsFileBytes + 1);
}

// The disk reader of plain system calls against the C stream route over
// random files: sizes 0, 1, around the stream's and the save page's buffer
// sizes, and large; read whole and in random pieces, under the name as
// spelt and in another case. What is not a regular file on the disk does
// not open.
TEST_F(CFileTest, DiskFileReadsAsTheStreamDoes) {
    // A fixed seed gives the same contents and pieces on each run, so a failure can be repeated.
    std::mt19937 random(96);
    const size_t sizes[] = {0,     1,     2,     19,    20,    21,    4095,  4096,  4097,   32767,
                            32768, 32769, 40402, 40403, 40404, 65535, 65537, 1 << 20, (1 << 20) + 13};
    std::filesystem::create_directories(Native("save"));
    for (const size_t size : sizes) {
        std::string content(size, '\0');
        for (char& c : content) c = static_cast<char>(random());
        WriteNative("save\Part.dat", content);
        for (const char* name : {"save\Part.dat", "SAVE\part.DAT"}) {
            const CPath path(name);
            // Starts with foreign bytes, to show that loading replaces the buffer and does not
            // append to it.
            std::vector<uint8_t> whole = {1, 2};
            ASSERT_EQ(LoadFileToBuffer(whole, path, true), 0) << size << name;
            EXPECT_EQ(std::string(whole.begin(), whole.end()), content) << size << name;
            CDiskFile disk;
            CFile stream;
            ASSERT_TRUE(disk.Open(path)) << size << name;
            ASSERT_EQ(stream.OpenStdio(path, "rb", true), 0) << size << name;
            ASSERT_EQ(disk.GetSize(), size);
            ASSERT_EQ(stream.GetSize(), size);
            size_t at = 0;
            while (at < size) {
                // Half of the pieces are 1 to 64 bytes and the rest up to 50000, cut to what is
                // left. So small reads inside a buffer and large ones across its edges both occur,
                // at shifting positions.
                const size_t piece = std::min<size_t>(size - at, 1 + random() % (random() % 2 ? 64 : 50000));
                std::vector<uint8_t> a(piece), b(piece);
                ASSERT_TRUE(disk.Read(a.data(), piece)) << size << " at " << at;
                ASSERT_EQ(stream.ReadStdio(b.data(), piece), piece) << size << " at " << at;
                ASSERT_EQ(a, b) << size << " at " << at;
                ASSERT_EQ(std::memcmp(a.data(), content.data() + at, piece), 0) << size << " at " << at;
                at += piece;
            }
            // Past the end: nothing, as the stream gives nothing.
            uint8_t more = 0;
            EXPECT_FALSE(disk.Read(&more, 1)) << size;
            EXPECT_EQ(stream.ReadStdio(&more, 1), 0U) << size;
            // Asking for no bytes succeeds even at the end, while asking for one fails.
            EXPECT_TRUE(disk.Read(&more, 0));
            EXPECT_TRUE(disk.Close());
        }
    }
    CDiskFile disk;
    EXPECT_FALSE(disk.Open(CPath("save\none.dat")));
    EXPECT_FALSE(disk.Open(CPath("save")));
    ASSERT_EQ(mkfifo(Native("save\Pipe.dat").c_str(), 0600), 0);
    EXPECT_FALSE(disk.Open(CPath("save\Pipe.dat")));
    EXPECT_FALSE(disk.Open(CPath("..\outside.dat")));
    uint8_t byte = 0;
    // None of the opens above succeeded, so the object has nothing to read from and must say so.
    EXPECT_FALSE(disk.Read(&byte, 1));
}

TEST_F(CFileTest, StdioReadsAreCutAtTheEndAndUnscrambled) {
    // 1500 bytes of noise stay unpacked, so the stream serves them in place
    // and must unscramble the first 1024 as they are read.
    std::string noise(1500, '\0');
    uint32_t x = 7;
    for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    Pack("Data", {Member("noise.bin", noise), Member("text.txt", std::string(3000, 'z'))});
    WriteNative("Data\\loose.txt", "abcdef");

    for (const char* name : {"data\\noise.bin", "data\\text.txt"}) {
        CFile file;
        ASSERT_EQ(file.OpenStdio(CPath(name), "rb", false), 0) << name;
        std::string got;
        // With 1000 bytes a call, the limit of 1024 falls inside the second read of the noise: its
        // first 24 bytes need unscrambling and the other 476 do not. The packed text comes in
        // three full reads, and a read of 0 bytes ends either loop.
        char buffer[1000];
        while (size_t n = file.ReadStdio(buffer, sizeof(buffer))) got.append(buffer, n);
        EXPECT_EQ(got, std::string(name) == "data\\noise.bin" ? noise : std::string(3000, 'z'));
        // The position counts bytes as delivered, so it is 3000 for the packed text, however few
        // bytes the archive stores for it.
        EXPECT_EQ(file.Tell(), static_cast<int64_t>(got.size()));
    }
    CFile file;
    ASSERT_EQ(file.OpenStdio(CPath("data\\loose.txt"), "rb", true), 0);
    char buffer[10];
    EXPECT_EQ(file.ReadStdio(buffer, 4), 4u);
    // Only two of the six bytes are left. A short read is no error, and the next one gives 0.
    EXPECT_EQ(file.ReadStdio(buffer, 10), 2u);
    EXPECT_EQ(file.ReadStdio(buffer, 10), 0u);

    // The object still has the loose file open and is opened again without a Close between.
    ASSERT_EQ(file.OpenStdio(CPath("save\\log.txt"), "wt", false), 0);
    EXPECT_EQ(file.WriteText("line\n"), 0);
    // Closing hands buffered text to the system, so it has to come before the check on the disk.
    file.Close();
    EXPECT_EQ(ReadNative("save\\log.txt"), "line\n");
    EXPECT_EQ(file.OpenStdio(CPath("log.txt"), "wt", false), 1); // outside the user-data folder
}

TEST_F(CFileTest, SaveFileSafelyReplacesTheOldFile) {
    WriteNative("save\\slot.dat", "old");
    CBinaryStream stream(true);
    std::string text = "new data";
    stream.TransferString(text);
    ASSERT_EQ(SaveFileSafely(CPath("save\\Slot.dat"), stream), 0);
    // Nine bytes: the eight letters and the 0 that TransferString adds. The length is given
    // because a plain literal would stop at that 0.
    EXPECT_EQ(ReadNative("save\\slot.dat"), std::string("new data\0", 9));
    EXPECT_FALSE(std::filesystem::exists(Native("save\\slot.dat.tmp")));
    EXPECT_FALSE(std::filesystem::exists(Native("save\\Slot.dat"))); // found in its own case
    // The stream now names the file in read failures.
    try {
        stream.ThrowReadError();
    } catch (const CException_IO& e) {
        // The message has the full path, with the file name as the caller spelt it and not as it
        // stands on the disk.
        EXPECT_NE(e.GetMessage().find(Base() + "save\\Slot.dat"), std::string::npos);
    }
}

TEST_F(CFileTest, SaveNeverWritesThroughAPlantedLink) {
    // A link (or a stale file) under the temporary name must not receive
    // the data: the link is replaced, its target left as it was.
    WriteNative("victim.txt", "untouched");
    // Longer than the new data on purpose: if the stale file were reused without being cut, its
    // tail would show up in the saved file.
    WriteNative("save\\stale.dat.tmp", "left over from a crash, much longer than the new data");
    std::filesystem::create_symlink(Native("victim.txt"), Native("save\\slot.dat.tmp"));
    for (const char* name : {"save\\slot.dat", "save\\stale.dat"}) {
        CBinaryStream stream(true);
        stream.WriteBytes("new", 3);
        ASSERT_EQ(SaveFileSafely(CPath(name), stream), 0) << name;
        EXPECT_EQ(ReadNative(name), "new") << name;
        // symlink_status looks at the link itself. A plain exists() follows it and would report a
        // link without a target as gone.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Native(std::string(name) + ".tmp"))));
    }
    EXPECT_EQ(ReadNative("victim.txt"), "untouched");
    EXPECT_FALSE(std::filesystem::is_symlink(Native("save\\slot.dat")));
}

TEST_F(CFileTest, FailedSavesSayWhyAndKeepTheOldFile) {
    // Answers the message boxes and records them, so the test can check captions and texts without
    // anybody at the screen.
    CMessageBoxScript boxes;
    CBinaryStream stream(true);
    stream.WriteBytes("abc", 3);
    // A folder in the way of the rename: the new data stay in ".tmp".
    std::filesystem::create_directories(Native("save\\busy\\inner"));
    EXPECT_EQ(SaveFileSafely(CPath("save\\busy"), stream), 4);
    // When only the rename fails, the finished temporary file is kept, as it is the sole copy of
    // the new data.
    EXPECT_EQ(ReadNative("save\\busy.tmp"), "abc");
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Shown().back().caption, "File Rename Error");
    // Outside the user-data folders nothing is written.
    EXPECT_EQ(SaveFileSafely(CPath("slot.dat"), stream), 1);
    // Refused before anything is created, which is why the check below finds no temporary file
    // either.
    EXPECT_EQ(boxes.Shown().back().caption, "File Save Error");
    EXPECT_FALSE(std::filesystem::exists(Native("slot.dat.tmp")));
    // The boxes show each path as the system writes it.
    for (const CMessageBoxRequest& box : boxes.Shown()) {
        const std::string root = Native("").string();
        EXPECT_NE(box.text.find(root), std::string::npos) << box.text;
        // A backslash before the temporary folder's name would mean that the program's own path
        // form had reached the user.
        EXPECT_EQ(box.text.find("\\qm-core-"), std::string::npos) << box.text;
    }
}

TEST_F(CFileTest, SaveKilledAtAnyStepLosesNothing) {
    // Different letters and lengths make a mixture of old and new, or a cut file, differ from
    // both.
    const std::string oldData(5000, 'o');
    const std::string newData(7000, 'n');
    const SaveStep steps[] = {SaveStep::kTemporaryCreated, SaveStep::kTemporaryHalfWritten,
                              SaveStep::kTemporaryWritten, SaveStep::kRenamed, SaveStep::kDone};
    for (SaveStep step : steps) {
        WriteNative("save\\slot.dat", oldData);
        // Static so that the hook's lambda can read it without a capture. The value is assigned
        // separately because a static initialiser would run in the first round only.
        static SaveStep s_killAt;
        s_killAt = step;
        // The kill must hit a child process, since it would otherwise end the test itself. The
        // disk is shared, so the parent sees exactly what the child left behind.
        const ChildOutcome outcome = RunInChildProcess([&] {
            SetSaveStepHook([](SaveStep reached) {
                if (reached == s_killAt) KillCurrentProcess();
            });
            CBinaryStream stream(true);
            stream.WriteBytes(newData.data(), static_cast<int64_t>(newData.size()));
            (void)SaveFileSafely(CPath("save\\slot.dat"), stream);
        });
        // Being killed also proves that the step was reached, because a save that skipped it would
        // have run to its end.
        ASSERT_EQ(outcome, ChildOutcome::kKilled) << static_cast<int>(step);
        const std::string now = ReadNative("save\\slot.dat");
        // The rename is the turning point: before it the old file must be whole, after it the new
        // one. At no step may the file be missing or half written.
        const bool renamed = step == SaveStep::kRenamed || step == SaveStep::kDone;
        EXPECT_EQ(now, renamed ? newData : oldData) << static_cast<int>(step);
        // Left behind by a kill before the rename. After the rename there is none, and remove()
        // then just returns false.
        std::filesystem::remove(Native("save\\slot.dat.tmp"));
    }
}

TEST_F(CFileTest, RetryBoxesRetryUntilNo) {
    // Yes means try again and No means give up, so the two answers make two attempts and two
    // boxes.
    CMessageBoxScript boxes({kAnswerYes, kAnswerNo});
    EXPECT_EQ(DeleteFileWithRetry(CPath("save\\none.txt")), 2);
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].caption, "File Delete Error");
    // An empty path fails at once without a box, so the count stays at 2.
    EXPECT_EQ(DeleteFileWithRetry(CPath()), 1);
    EXPECT_EQ(boxes.Shown().size(), 2u);
    IsSaveErrorQuiet = true;
    // In quiet mode the failure comes back as a code and nobody is asked, so it cannot be retried.
    EXPECT_EQ(RenameFileWithRetry(CPath("save\\a"), CPath("save\\b")), 1);
    EXPECT_EQ(boxes.Shown().size(), 2u);

    WriteNative("save\\a.txt", "copy me");
    EXPECT_EQ(CopyFileWithRetry(CPath("save\\a.txt"), CPath("save\\b.txt"), true), 0);
    EXPECT_EQ(ReadNative("save\\b.txt"), "copy me");
    // The last argument forbids overwriting: the copy that worked a moment ago now fails because
    // its target exists.
    EXPECT_EQ(CopyFileWithRetry(CPath("save\\a.txt"), CPath("save\\b.txt"), true), 1);
    EXPECT_EQ(DeleteFileWithRetry(CPath("save\\B.TXT")), 0);
    EXPECT_FALSE(std::filesystem::exists(Native("save\\b.txt")));
}

TEST_F(CFileTest, Folders) {
    // Creates all three missing levels in one call, and a closing backslash is allowed.
    EXPECT_EQ(CreateFolder(CPath("save\\a\\b\\c\\")), 0);
    EXPECT_TRUE(std::filesystem::is_directory(Native("save\\a\\b\\c")));
    // A folder that already exists counts as success, also when it is spelt in another case. A
    // file in its place, as below, does not.
    EXPECT_EQ(CreateFolder(CPath("save\\A\\b")), 0);
    EXPECT_TRUE(FolderExists(CPath("save\\a\\b\\")));
    WriteNative("save\\file", "x");
    EXPECT_EQ(CreateFolder(CPath("save\\file")), 1);
    EXPECT_EQ(CreateFolder(CPath("C:\\")), 5);
    EXPECT_EQ(CreateFolder(CPath("elsewhere")), 1);

    struct Case {
        const char* text;
        int code;
        const char* want;
    };
    // A closing backslash is ignored, so "C:\a\b" and "C:\a\b\" both lose "b". A root cannot be
    // shortened and gives 5, and a bare name gets a backslash instead of losing anything. The last
    // two cases concern two-byte characters: 0x95 alone is half a character and gives 4, whereas
    // in 0x95 0x5C the second byte belongs to the character, although it has the code of a
    // backslash.
    const Case cases[] = {
        {"", 1, ""},
        {"C:\\a\\b", 0, "C:\\a\\"},
        {"C:\\a\\b\\", 0, "C:\\a\\"},
        {"C:\\", 5, "C:\\"},
        {"abc", 0, "abc\\"},
        {"\\\\srv", 2, "\\\\srv"},
        {"\\\\srv\\share", 0, "\\\\srv\\"},
        {"\\\\srv\\", 5, "\\\\srv\\"},
        {"C:\\\x95", 4, "C:\\\x95"},
        {"C:\\a\\\x95\x5C", 0, "C:\\a\\"},
    };
    for (const Case& c : cases) {
        // The function edits its argument in place, so each case needs its own copy. The cases
        // with a code other than 0 expect the text unchanged.
        std::string text = c.text;
        EXPECT_EQ(RemoveLastComponent(text), c.code) << c.text;
        EXPECT_EQ(text, c.want) << c.text;
    }
}
