// The per-user files at the start and end of a run, headless, in a fresh
// data home: the first start, a damaged file reset on Yes, a damaged file
// that stops the run on No.
#include "CampaignFixture.h"
#include "game/campaign/UserData.h"

#include "core/CException.h"
#include "core/CFile.h"
#include "core/ErrorCause.h"
#include "core/NativePath.h"
#include "engine/UserFolders.h"
#include "game/campaign/UserFileCodec.h"
#include "platform/PlatformForkChild.h"
#include "platform/PlatformProcess.h"
#include "script/runtime/ShareVariables.h"
#include "support/BoundedCost.h"
#include "support/EveryVectorLevel.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <random>

namespace fs = std::filesystem;

namespace {
class CUserDataTest : public CCampaignTest {
protected:
    void SetUp() override {
        CCampaignTest::SetUp();
        const char* old = std::getenv("XDG_DATA_HOME");
        m_saved = old ? old : "";
        // A memory file system where there is one: the kill test syncs
        // hundreds of files, which a busy disk makes slow.
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        m_root = base / ("qm-userdata-" + std::to_string(std::random_device()()));
        fs::remove_all(m_root);
        SetEnvironmentValue("XDG_DATA_HOME", m_root.string());
        ResetFolderRegistry();
        SetFolderEntry(2, FolderKind::kAppData, "Quenmarch/UserData");
        SetFolderEntry(1, FolderKind::kAppData, "Quenmarch/UserData");
        ASSERT_EQ(SelectUserFolderKind("ZELShare.dat", "Quenmarch"), 0);
        m_folder = m_root / "Quenmarch/UserData";
        ASSERT_TRUE(CreateUserDataFolder(GetShareDataFolder()));
        m_source.definitions = &m_database;
    }
    void TearDown() override {
        SetEnvironmentValue("XDG_DATA_HOME", m_saved);
        ResetFolderRegistry();
        ClearUserDataFolders();
        fs::remove_all(m_root);
        CCampaignTest::TearDown();
    }
    void Damage(const char* name) {
        std::fstream file(m_folder / name, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(20);
        file.put('\x5A');
    }
    fs::path m_root, m_folder;
    std::string m_saved;
    CStorySource m_source;
};
} // namespace

TEST_F(CUserDataTest, FirstStartDamagedFilesAndTheirAnswers) {
    {
        CMessageBoxScript boxes;
        CUserData data;
        LoadUserFiles(data, m_source, nullptr);
        EXPECT_EQ(boxes.TakeCodes(), "ok");
        EXPECT_EQ(data.share.BootNum, 1);
        EXPECT_TRUE(data.readText.marks.empty());
        EXPECT_EQ(data.current.play.turn, 1); // a new game on the definitions
        data.keyMap.entries[0] = 15;
        data.readText.MarkRead({"a.txt", 1, "", 2});
        EXPECT_EQ(SaveUserData(data), 0);
        for (const char* name : {kKeyMapFile, kReadTextFile, kShareFile, kConfigFile}) {
            EXPECT_TRUE(fs::is_regular_file(m_folder / name)) << name;
        }
    }
    {
        // A damaged read-text file, answered Yes: its marks are forgotten and
        // the file kept aside; the key map before it and the share data
        // after it are read.
        Damage(kReadTextFile);
        CMessageBoxScript boxes({kAnswerYes});
        CUserData data;
        LoadUserFiles(data, m_source, nullptr);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].caption, "エラー");
        EXPECT_EQ(boxes.Shown()[0].text.substr(0, 10), "既読データ");
        EXPECT_TRUE(data.readText.marks.empty());
        EXPECT_EQ(data.keyMap.entries[0], 15);
        EXPECT_EQ(data.share.BootNum, 2);
        EXPECT_TRUE(fs::is_regular_file(m_folder / "ZELPass.dat.bak"));
        EXPECT_EQ(SaveUserData(data), 0);
    }
    {
        // Damaged again: the first copy stays as it was, the second is
        // kept beside it.
        std::ifstream first(m_folder / "ZELPass.dat.bak", std::ios::binary);
        const std::string kept{std::istreambuf_iterator<char>(first), {}};
        first.close();
        Damage(kReadTextFile);
        CMessageBoxScript boxes({kAnswerYes});
        CUserData data;
        LoadUserFiles(data, m_source, nullptr);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        std::ifstream again(m_folder / "ZELPass.dat.bak", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), kept);
        EXPECT_TRUE(fs::is_regular_file(m_folder / "ZELPass.dat.2.bak"));
        EXPECT_EQ(SaveUserData(data), 0);
    }
    {
        // A key map cut short, answered No: the run stops before the read text.
        fs::resize_file(m_folder / kKeyMapFile, 100);
        CMessageBoxScript boxes({kAnswerNo});
        CUserData data;
        data.readText.MarkRead({"b.txt", 0, "", 0});
        const auto before = data.readText.marks;
        EXPECT_THROW(LoadUserFiles(data, m_source, nullptr), CException_Abort);
        EXPECT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(data.readText.marks, before);
        EXPECT_FALSE(fs::exists(m_folder / "ZELKeyMap.dat.bak"));
    }
}

// A device that refuses the writes (a full disk, here a file-size limit):
// each of the four files gets one "Save Error" box, naming the system's
// error number. The save used to add a second box for each with the
// writer's own return code shown as if it were the system's number.
TEST_F(CUserDataTest, AFailedWriteShowsOneBoxWithTheSystemsNumber) {
    CUserData data;
    data.share.Reset(nullptr, &m_database);
    data.current.Reset(&data.share, &m_source);
    ASSERT_EQ(SaveUserData(data), 0);
    const ChildCost cost = MeasureInChildProcess([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{8, 8};
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 99;
        CMessageBoxScript boxes;
        if (SaveUserData(data) != 4) return 1;
        if (boxes.Shown().size() != 4) return 10 + static_cast<int>(std::min<size_t>(boxes.Shown().size(), 50));
        for (const CMessageBoxRequest& box : boxes.Shown()) {
            if (box.caption != "Save Error") return 2;
            // EFBIG, as the box writes error numbers.
            if (box.text.find("[0000001B]") == std::string::npos) return 3;
        }
        return 0;
    });
    ASSERT_EQ(cost.outcome, ChildOutcome::kExited);
    EXPECT_EQ(cost.result, 0);
    // The files of the first save are whole.
    CMessageBoxScript boxes;
    CUserData again;
    LoadUserFiles(again, m_source, nullptr);
    EXPECT_EQ(boxes.TakeCodes(), "ok");
}

// Quick saves rotate: every existing number moves up by one (gaps stay),
// the last is deleted first, the new save is number 1; a quick save stores
// and then counts the save number, an auto save neither.
TEST_F(CUserDataTest, RotationMovesEveryFileUpByOne) {
    CUserData data;
    data.share.Reset(nullptr, &m_database);
    data.current.Reset(&data.share, &m_source);
    data.snapshot.Reset(&data.share, &m_source);
    auto name = [&](int n) {
        char text[32];
        std::snprintf(text, sizeof text, "ZELQuick%04d.dat", n);
        return m_folder / text;
    };
    for (int n : {1, 2, 4, 20}) std::ofstream(name(n), std::ios::binary) << "old" << n;
    data.share.SaveNum = 7;
    static int saves = 0;
    const CRotationContext context{&data.current, &data.snapshot, &data.share, [] { ++saves; }};
    ASSERT_EQ(RotateAndSavePlay("ZELQuick%04d.dat", 20, 1, false, context), 0);
    auto content = [](const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    EXPECT_EQ(content(name(2)), "old1");
    EXPECT_EQ(content(name(3)), "old2");
    EXPECT_EQ(content(name(5)), "old4");
    EXPECT_FALSE(fs::exists(name(4)));
    EXPECT_FALSE(fs::exists(name(20)));
    EXPECT_FALSE(fs::exists(name(21)));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(data.share.SaveNum, 8);
    CPlayRecord read;
    ASSERT_EQ(ReadPlayFileSummary(read, &m_source, &data.share, CPath(GetShareDataFolder() + "ZELQuick0001.dat")),
              PlayFileCode::kOk);
    EXPECT_EQ(read.slotId, 7);
    // An auto save: slot id −1, the count unchanged.
    ASSERT_EQ(RotateAndSavePlay("ZELAuto%04d.dat", 20, 1, true, context), 0);
    EXPECT_EQ(data.share.SaveNum, 8);
    ASSERT_EQ(ReadPlayFileSummary(read, &m_source, &data.share, CPath(GetShareDataFolder() + "ZELAuto0001.dat")),
              PlayFileCode::kOk);
    EXPECT_EQ(read.slotId, -1);
    // A folder in the way of a number is not a file: it is left where it is.
    fs::create_directories(name(19));
    ASSERT_EQ(RotateAndSavePlay("ZELQuick%04d.dat", 20, 1, false, context), 0);
    EXPECT_TRUE(fs::is_directory(name(19)));
    EXPECT_EQ(content(name(4)), "old2");
}

namespace {
using CFolderFiles = std::map<std::string, std::string>;

CFolderFiles ReadFolder(const fs::path& folder) {
    CFolderFiles files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (fs::is_symlink(entry.symlink_status()) || !entry.is_regular_file()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::string& bytes = files[entry.path().filename().string()];
        bytes.resize(entry.file_size());
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return files;
}

void WriteFolder(const fs::path& folder, const CFolderFiles& files) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& [name, bytes] : files) std::ofstream(folder / name, std::ios::binary) << bytes;
}

void FixedSaveTime(CDateTime& time) {
    time = CDateTime();
    time.year = 126;
    time.month = 11;
    time.dayOfMonth = 14;
}

// The child counts the steps of a save (file steps and rotation moves) down
// and dies at zero.
int g_stepsLeft = 0;
void CountStep() {
    if (--g_stepsLeft == 0) KillCurrentProcess();
}

std::string QuickName(int n) {
    char text[32];
    std::snprintf(text, sizeof text, "ZELQuick%04d.dat", n);
    return text;
}
} // namespace

// A quick save (rotation of the 20 numbers, the new play file, then the four user
// files) killed at each of its steps in a child process: every file left
// under a name is an old or the new file whole, every old save but the
// 20th is still there, and the next save after the kill completes.
// A slot's panel reads the head and the summary block only: a slot file as
// large as a save may be (its tail a hole) costs what its summary costs,
// and a file cut inside the summary still reads as cut.
TEST_F(CUserDataTest, SummaryReadsOnlyTheSummaryBlock) {
    CUserData data;
    data.current.title = "summary only";
    const CPath path(GetShareDataFolder() + "ZELPlay0001.dat");
    ASSERT_EQ(WritePlayFile(path, data.current, &data.snapshot), 0);
    const fs::path file = m_folder / "ZELPlay0001.dat";
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    int32_t length = 0;
    ASSERT_GT(bytes.size(), 20U);
    std::memcpy(&length, bytes.data() + 12, sizeof length);
    const auto summaryEnd = static_cast<size_t>(20 + length);
    ASSERT_LT(summaryEnd, bytes.size());
    fs::resize_file(file, kMaxPlayFileBytes);
    ExpectBoundedCost("the summary of a 64 MB slot file", [&] {
        CPlayRecord read;
        const int code = ReadPlayFileSummary(read, nullptr, nullptr, path);
        return code == PlayFileCode::kOk && read.title == "summary only" ? 0 : 1;
    });
    for (const size_t cut : {size_t{0}, size_t{10}, size_t{20}, summaryEnd - 1, summaryEnd}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(0, cut);
        CPlayRecord read;
        const int code = ReadPlayFileSummary(read, nullptr, nullptr, path);
        if (cut == summaryEnd) EXPECT_EQ(code, PlayFileCode::kOk) << cut;
        else EXPECT_NE(code, PlayFileCode::kOk) << cut;
    }
}

// Every read of a user file checks the file's size against the largest its
// kind can be before it allocates anything: sparse files far beyond it (a
// 1 GB slot, a 300 MB autosave, 200 MB share and read-text files) are
// refused unread, naming the file, at the cost of a few kilobytes; a share
// or read-text file refused so comes to the reset question. The writers
// refuse to write what their readers would refuse.
TEST_F(CUserDataTest, ReadsAreBoundedByTheFilesKind) {
    CUserData data;
    data.current.title = "bounded";
    const CPath slot(GetShareDataFolder() + "ZELPlay0001.dat");
    ASSERT_EQ(WritePlayFile(slot, data.current, &data.snapshot), 0);
    const CPath autosave(GetShareDataFolder() + "ZELAuto0001.dat");
    ASSERT_EQ(WritePlayFile(autosave, data.current, &data.snapshot), 0);
    ASSERT_EQ(SaveUserData(data), 0);
    constexpr uintmax_t kMB = uintmax_t{1} << 20;
    fs::resize_file(m_folder / "ZELPlay0001.dat", 1024 * kMB);
    fs::resize_file(m_folder / "ZELAuto0001.dat", 300 * kMB);
    // A file of an allowed size whose summary block says it is larger than
    // a summary may be.
    const CPath wide(GetShareDataFolder() + "ZELAuto0002.dat");
    ASSERT_EQ(WritePlayFile(wide, data.current, &data.snapshot), 0);
    {
        std::fstream file(m_folder / "ZELAuto0002.dat", std::ios::in | std::ios::out | std::ios::binary);
        const int32_t length = 48 << 20;
        file.seekp(12);
        file.write(reinterpret_cast<const char*>(&length), sizeof length);
    }
    fs::resize_file(m_folder / "ZELAuto0002.dat", 50 * kMB);
    fs::resize_file(m_folder / kShareFile, 200 * kMB);
    fs::resize_file(m_folder / kReadTextFile, 200 * kMB);
    const CPath engineShare(GetShareDataFolder() + "Share.dat");
    {
        CShareVariables variables;
        ASSERT_EQ(SaveShareFile(variables, engineShare), 0);
    }
    fs::resize_file(m_folder / "Share.dat", 200 * kMB);

    struct CCase {
        const char* what;
        const char* file; // named in the cause
        std::function<int()> read;
        int refused;
    };
    const CCase cases[] = {
        {"loading a 1 GB slot", "ZELPlay0001.dat",
         [&] {
             CPlayRecord record, second;
             return LoadPlayFile(nullptr, nullptr, record, slot, &second);
         },
         PlayFileCode::kUnreadable},
        {"the panel of a 300 MB autosave", "ZELAuto0001.dat",
         [&] {
             CPlayRecord record;
             return ReadPlayFileSummary(record, nullptr, nullptr, autosave);
         },
         PlayFileCode::kUnreadable},
        {"a page of the 300 MB autosave", "ZELAuto0001.dat",
         [&] {
             std::vector<CPlayRecord> records(3);
             std::vector<CPlayRecord*> pointers{&records[0], &records[1], &records[2]};
             std::vector<int> codes;
             ReadPlayFileSummaries({autosave, autosave, autosave}, pointers, codes);
             return codes.size() == 3 && codes[0] == codes[1] && codes[1] == codes[2] ? codes[0] : -1;
         },
         PlayFileCode::kUnreadable},
        {"the panel of a summary block of 48 MB", "ZELAuto0002.dat",
         [&] {
             CPlayRecord record;
             return ReadPlayFileSummary(record, nullptr, nullptr, wide);
         },
         PlayFileCode::kUnreadable},
        {"a 200 MB ZELShare.dat", "ZELShare.dat",
         [&] {
             CShareData share;
             return LoadShareData(CPath(GetShareDataFolder() + kShareFile), share);
         },
         ShareDataCode::kTooLarge},
        {"a 200 MB ZELPass.dat", "ZELPass.dat",
         [&] {
             CReadTextRecord record;
             return LoadReadTextRecord(record, CPath(GetShareDataFolder() + kReadTextFile));
         },
         ReadTextCode::kUnreadable},
        {"a 200 MB Share.dat", "Share.dat",
         [&] {
             CShareVariables variables;
             return LoadShareFile(variables, engineShare, CScriptStruct());
         },
         ShareFileCode::kUnreadable},
    };
    for (const CCase& test : cases) {
        ExpectBoundedCost(test.what, [&] {
            SetErrorCause("");
            if (test.read() != test.refused) return 1;
            const std::string& cause = GetErrorCause();
            return cause.find(test.file) != std::string::npos && cause.find("more than") != std::string::npos ? 0 : 2;
        }, size_t{4} << 20);
    }
    // The bootstrap: both files come to the reset question, answered Yes.
    ExpectBoundedCost("the bootstrap over 200 MB share and read-text files", [&] {
        CMessageBoxScript boxes({kAnswerYes, kAnswerYes});
        CUserData next;
        LoadUserFiles(next, m_source, nullptr);
        return boxes.Shown().size() == 2 ? 0 : 1;
    }, size_t{4} << 20);

    // Writers: a summary beyond its bound is not written; the old file stays.
    data.current.title.assign(static_cast<size_t>(kMaxPlaySummaryBytes), 'a');
    EXPECT_EQ(WritePlayFile(slot, data.current, &data.snapshot), 6);
    EXPECT_NE(GetErrorCause().find("ZELPlay0001.dat"), std::string::npos) << GetErrorCause();
    EXPECT_EQ(fs::file_size(m_folder / "ZELPlay0001.dat"), 1024 * kMB);
    EXPECT_FALSE(fs::exists(m_folder / "ZELPlay0001.dat.tmp"));
}

// A page of slots read together against each read alone: sound files, files
// damaged at random bytes, cut at random lengths, missing, with a wrong
// head, a page of thumbnails of one size and pages of random sizes; the
// same codes and, where they read, the same summaries and thumbnails.
TEST_F(CUserDataTest, PageOfSummariesReadsAsEachAlone) {
    std::mt19937 random(68);
    CUserData data;
    std::vector<CPath> paths;
    for (int n = 1; n <= 40; ++n) {
        data.current.title = "slot " + std::to_string(n);
        data.current.play.turn = n;
        // The first page's thumbnails of one size (as a game's are), so
        // their pixels are opened straight into the records' pictures; the
        // rest of random sizes.
        const bool alike = n <= 16;
        const int width = alike ? 132 : 1 + static_cast<int>(random() % 140);
        const int height = alike ? 76 : 1 + static_cast<int>(random() % 80);
        ASSERT_EQ(data.current.thumbnail.Create(width, height), CImage::kCreateOk);
        for (size_t i = 0; i < data.current.thumbnail.GetPixelCount(); ++i) {
            data.current.thumbnail.GetPixels()[i] = static_cast<uint32_t>(random());
        }
        const CPath path(GetShareDataFolder() + "ZELPlay" + std::to_string(1000 + n) + ".dat");
        paths.push_back(path);
        ASSERT_EQ(WritePlayFile(path, data.current, &data.snapshot), 0);
        const fs::path file = m_folder / ("ZELPlay" + std::to_string(1000 + n) + ".dat");
        std::string bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        switch (n % 6) {
        case 1: bytes[random() % bytes.size()] ^= static_cast<char>(1 + random() % 255); break;
        case 2: bytes.resize(random() % bytes.size()); break;
        case 3:
            if (n % 4 == 3) fs::remove(file);
            else bytes[random() % 8] ^= 1;
            break;
        default: break;
        }
        if (fs::exists(file)) std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    OnEveryLevel([&] {
        std::vector<CPlayRecord> together(paths.size());
        std::vector<CPlayRecord*> records;
        for (CPlayRecord& record : together) records.push_back(&record);
        std::vector<int> codes;
        ReadPlayFileSummaries(paths, records, codes);
        ASSERT_EQ(codes.size(), paths.size());
        int read = 0;
        for (size_t k = 0; k < paths.size(); ++k) {
            CPlayRecord alone;
            EXPECT_EQ(codes[k], ReadPlayFileSummary(alone, nullptr, nullptr, paths[k])) << k;
            const CPlayRecord& other = together[k];
            EXPECT_EQ(other.title, alone.title) << k;
            EXPECT_EQ(other.play.turn, alone.play.turn) << k;
            EXPECT_EQ(other.playTime, alone.playTime) << k;
            ASSERT_EQ(other.thumbnail.GetPixelCount(), alone.thumbnail.GetPixelCount()) << k;
            EXPECT_TRUE(std::equal(alone.thumbnail.GetPixels(), alone.thumbnail.GetPixels() + alone.thumbnail.GetPixelCount(),
                                   other.thumbnail.GetPixels()))
                << k;
            read += codes[k] == PlayFileCode::kOk;
        }
        // Sound files on the page read, damaged ones do not.
        EXPECT_GE(read, 20);
        EXPECT_LT(read, 40);
        // Read again into records that held another page first, as a
        // screen's do when it turns the page: the same thumbnails, a slot
        // that does not read black.
        std::vector<int> again;
        ReadPlayFileSummaries(std::vector<CPath>(paths.rbegin(), paths.rend()), records, again);
        ReadPlayFileSummaries(paths, records, again);
        EXPECT_EQ(again, codes);
        for (size_t k = 0; k < paths.size(); ++k) {
            CPlayRecord alone;
            (void)ReadPlayFileSummary(alone, nullptr, nullptr, paths[k]);
            const CImage& thumbnail = together[k].thumbnail;
            ASSERT_EQ(thumbnail.GetPixelCount(), alone.thumbnail.GetPixelCount()) << k;
            EXPECT_TRUE(std::equal(alone.thumbnail.GetPixels(), alone.thumbnail.GetPixels() + alone.thumbnail.GetPixelCount(),
                                   thumbnail.GetPixels()))
                << k;
        }
    });
}

// The summary readers by plain system calls against the C stream route
// over random files: sound saves with thumbnails of random sizes (their
// summaries around and across the kept buffers' sizes), cut at 0, 1,
// around the head and the summary's end and at random, damaged, with a
// block length past the end, negative or beyond a summary's bound, empty,
// and larger than a save may be. Each alone and the page together (read
// twice, so each kept buffer meets a summary longer and shorter than the
// one it held): the same codes, causes, summaries and thumbnails.
TEST_F(CUserDataTest, SummariesReadByCallsAsByStream) {
    std::mt19937 random(96);
    CUserData data;
    std::vector<CPath> paths;
    std::vector<std::string> names;
    for (int n = 1; n <= 48; ++n) {
        data.current.title = std::string(static_cast<size_t>(random() % 40), 'a' + static_cast<char>(n % 26));
        data.current.play.turn = n;
        const int width = 1 + static_cast<int>(random() % 160), height = 1 + static_cast<int>(random() % 90);
        ASSERT_EQ(data.current.thumbnail.Create(width, height), CImage::kCreateOk);
        for (size_t i = 0; i < data.current.thumbnail.GetPixelCount(); ++i) {
            data.current.thumbnail.GetPixels()[i] = static_cast<uint32_t>(random());
        }
        const std::string name = "ZELPlay" + std::to_string(2000 + n) + ".dat";
        const CPath path(GetShareDataFolder() + name);
        ASSERT_EQ(WritePlayFile(path, data.current, &data.snapshot), 0);
        paths.push_back(path);
        names.push_back(name);
        const fs::path file = m_folder / name;
        std::string bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        int32_t length = 0;
        std::memcpy(&length, bytes.data() + 12, sizeof length);
        const size_t summaryEnd = 20 + static_cast<size_t>(length);
        const auto setLength = [&](int32_t value) { std::memcpy(bytes.data() + 12, &value, sizeof value); };
        switch (n % 12) {
        case 1: bytes.resize(std::vector<size_t>{0, 1, 19, 20, 21}[random() % 5]); break;
        case 2: bytes.resize(summaryEnd - 1 + random() % 3); break;
        case 3: bytes.resize(random() % bytes.size()); break;
        case 4: bytes[random() % bytes.size()] ^= static_cast<char>(1 + random() % 255); break;
        case 5: setLength(static_cast<int32_t>(bytes.size() + random() % 5000)); break;
        case 6: setLength(-1 - static_cast<int32_t>(random() % 100)); break;
        case 7: setLength(static_cast<int32_t>(kMaxPlaySummaryBytes + 1 + random() % 100)); break;
        default: break;
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        if (n % 12 == 8) fs::resize_file(file, kMaxPlayFileBytes + 1 + random() % 100);
    }
    paths.push_back(CPath(GetShareDataFolder() + "ZELPlay9999.dat")); // missing
    struct CRead {
        explicit CRead(size_t n) : records(n) {}
        std::vector<int> codes;
        std::vector<std::string> causes;
        std::vector<CPlayRecord> records;
    };
    const auto readEach = [&](bool direct) {
        SetDirectSummaryReads(direct);
        CRead read(paths.size());
        for (size_t k = 0; k < paths.size(); ++k) {
            SetErrorCause("");
            read.codes.push_back(ReadPlayFileSummary(read.records[k], nullptr, nullptr, paths[k]));
            read.causes.push_back(GetErrorCause());
        }
        SetDirectSummaryReads(true);
        return read;
    };
    const auto readPage = [&](bool direct, const std::vector<CPath>& page) {
        SetDirectSummaryReads(direct);
        CRead read(page.size());
        std::vector<CPlayRecord*> pointers;
        for (CPlayRecord& record : read.records) pointers.push_back(&record);
        ReadPlayFileSummaries(page, pointers, read.codes);
        SetDirectSummaryReads(true);
        return read;
    };
    const auto expectSame = [](const CRead& a, const CRead& b, const char* what) {
        ASSERT_EQ(a.codes, b.codes) << what;
        EXPECT_EQ(a.causes, b.causes) << what;
        for (size_t k = 0; k < a.records.size(); ++k) {
            const CPlayRecord &x = a.records[k], &y = b.records[k];
            EXPECT_EQ(x.title, y.title) << what << k;
            EXPECT_EQ(x.play.turn, y.play.turn) << what << k;
            EXPECT_EQ(x.playTime, y.playTime) << what << k;
            ASSERT_EQ(x.thumbnail.GetPixelCount(), y.thumbnail.GetPixelCount()) << what << k;
            EXPECT_TRUE(std::equal(x.thumbnail.GetPixels(), x.thumbnail.GetPixels() + x.thumbnail.GetPixelCount(),
                                   y.thumbnail.GetPixels()))
                << what << k;
        }
    };
    const CRead byStream = readEach(false);
    const CRead direct = readEach(true);
    expectSame(byStream, direct, "alone ");
    // Every kind of answer came up.
    const std::set<int> kinds(byStream.codes.begin(), byStream.codes.end());
    EXPECT_GE(kinds.size(), 4U);
    EXPECT_GE(std::count(byStream.codes.begin(), byStream.codes.end(), PlayFileCode::kOk), 20);
    OnEveryLevel([&] {
        std::vector<CPath> shuffled = paths;
        for (int round = 0; round < 3; ++round) {
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            const CRead pageByStream = readPage(false, shuffled);
            const CRead page = readPage(true, shuffled);
            expectSame(pageByStream, page, "page ");
        }
    });
}

TEST_F(CUserDataTest, SaveKilledAtEveryStepLosesNothing) {
    SetLocalTimeHook(&FixedSaveTime);
    CUserData data;
    {
        CMessageBoxScript boxes;
        LoadUserFiles(data, m_source, nullptr);
    }
    data.snapshot.Reset(&data.share, &m_source);
    // Numbers 1..3, a gap, 19 and 20: the moves close up to the gap and the
    // 20th is deleted.
    const int kSaved[] = {1, 2, 3, 19, 20};
    for (int n : kSaved) {
        data.current.play.turn = n;
        ASSERT_EQ(WritePlayFile(CPath(GetShareDataFolder() + QuickName(n)), data.current, &data.snapshot), 0);
    }
    ASSERT_EQ(SaveUserData(data), 0);
    const CFolderFiles before = ReadFolder(m_folder);
    ASSERT_EQ(before.size(), 9u);

    // What the save writes differs from every old file.
    data.current.play.turn = 99;
    data.keyMap.entries[0] = 7;
    data.readText.MarkRead({"new.txt", 3, "", 1});
    data.config.MessageSpeed = 2.5;
    data.share.BootNum = 40;
    static CUserData* s_data;
    s_data = &data;
    const CRotationContext context{&data.current, &data.snapshot, &data.share,
                                   [] { (void)SaveUserData(*s_data); }};
    auto saveInChild = [&](int killAt) {
        return RunInChildProcess([&] {
            g_stepsLeft = killAt;
            SetSaveStepHook([](SaveStep) { CountStep(); });
            SetRotationStepHook(&CountStep);
            CMessageBoxScript boxes;
            (void)RotateAndSavePlay("ZELQuick%04d.dat", 20, 1, false, context);
        });
    };
    ASSERT_EQ(saveInChild(0), ChildOutcome::kExited);
    const CFolderFiles after = ReadFolder(m_folder);
    const std::string newest = after.at(QuickName(1));
    std::set<std::string> oldSaves;
    for (int n : kSaved) oldSaves.insert(before.at(QuickName(n)));
    ASSERT_EQ(oldSaves.count(newest), 0u);
    for (const char* name : {kKeyMapFile, kReadTextFile, kShareFile, kConfigFile}) {
        ASSERT_NE(before.at(name), after.at(name)) << name;
    }
    {
        // Every version a name may hold reads back whole.
        CUserData read;
        CMessageBoxScript boxes;
        EXPECT_EQ(LoadPlayFile(&read.share, &m_source, read.current, CPath(GetShareDataFolder() + QuickName(1)),
                               &read.snapshot),
                  0);
        EXPECT_EQ(read.current.play.turn, 99);
        LoadUserFiles(read, m_source, nullptr);
        EXPECT_EQ(boxes.TakeCodes(), "ok");
        EXPECT_EQ(read.keyMap.entries[0], 7);
        EXPECT_EQ(read.share.BootNum, 41);
    }

    int killed = 0;
    for (int step = 1; step < 200; ++step) {
        WriteFolder(m_folder, before);
        const ChildOutcome outcome = saveInChild(step);
        ASSERT_NE(outcome, ChildOutcome::kNotStarted);
        if (outcome == ChildOutcome::kExited) break;
        ++killed;
        const CFolderFiles left = ReadFolder(m_folder);
        // The first number always holds a save whole: the old first one
        // until the new one replaces it.
        ASSERT_TRUE(left.count(QuickName(1))) << "no first save after step " << step;
        EXPECT_TRUE(left.at(QuickName(1)) == before.at(QuickName(1)) || left.at(QuickName(1)) == newest)
            << "after step " << step;
        std::multiset<std::string> saves;
        for (const auto& [name, bytes] : left) {
            if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp") continue;
            if (name.rfind("ZELQuick", 0) == 0) {
                EXPECT_TRUE(oldSaves.count(bytes) || bytes == newest) << name << " after step " << step;
                saves.insert(bytes);
            } else {
                ASSERT_TRUE(before.count(name)) << name;
                EXPECT_TRUE(bytes == before.at(name) || bytes == after.at(name)) << name << " after step " << step;
            }
        }
        for (int n : {1, 2, 3, 19}) {
            EXPECT_GE(saves.count(before.at(QuickName(n))), 1u) << "save " << n << " lost after step " << step;
        }
        // The next start removes the temporary files the kill left, and
        // reads every user file without a box.
        {
            CMessageBoxScript boxes;
            CUserData next;
            LoadUserFiles(next, m_source, nullptr);
            EXPECT_EQ(boxes.TakeCodes(), "ok") << step;
        }
        for (const auto& [name, bytes] : ReadFolder(m_folder)) {
            EXPECT_FALSE(name.size() > 4 && name.substr(name.size() - 4) == ".tmp") << name << " after step " << step;
        }
        // The next save goes through whatever the kill left (here, in this
        // process, with the counts it changes put back).
        const CShareData counts = data.share;
        {
            CMessageBoxScript boxes;
            ASSERT_EQ(RotateAndSavePlay("ZELQuick%04d.dat", 20, 1, false, context), 0) << step;
        }
        data.share = counts;
        const CFolderFiles next = ReadFolder(m_folder);
        EXPECT_EQ(next.at(QuickName(1)), newest) << step;
        EXPECT_EQ(next.at(kShareFile), after.at(kShareFile)) << step;
    }
    // The new save's temporary file (three steps), 1 delete, 3 moves, the
    // first save copied to the second (five file steps and its own), the
    // new save renamed into place and the folder flushed, then five steps
    // of each of the four user files.
    EXPECT_EQ(killed, 3 + 1 + 3 + 6 + 2 + 4 * 5);
    SetLocalTimeHook(nullptr);
}

// A link at a name or at its ".tmp" is replaced, never written through.
TEST_F(CUserDataTest, LinksAtSaveNamesAreNeverWrittenThrough) {
    SetLocalTimeHook(&FixedSaveTime);
    const fs::path outside = m_root / "outside.dat";
    std::ofstream(outside, std::ios::binary) << "keep";
    CUserData data;
    data.share.Reset(nullptr, &m_database);
    data.current.Reset(&data.share, &m_source);
    data.snapshot.Reset(&data.share, &m_source);
    fs::create_symlink(outside, m_folder / "ZELShare.dat");
    fs::create_symlink(outside, m_folder / "ZELPass.dat.tmp");
    fs::create_symlink(outside, m_folder / "ZELQuick0001.dat.tmp");
    fs::create_symlink(outside, m_folder / "ZELQuick0003.dat");
    std::ofstream(m_folder / "ZELQuick0002.dat", std::ios::binary) << "old2";
    const CRotationContext context{&data.current, &data.snapshot, &data.share, nullptr};
    {
        CMessageBoxScript boxes;
        ASSERT_EQ(RotateAndSavePlay("ZELQuick%04d.dat", 20, 1, false, context), 0);
        EXPECT_EQ(SaveUserData(data), 0);
        EXPECT_EQ(boxes.TakeCodes(), "ok");
    }
    std::ifstream file(outside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "keep");
    EXPECT_FALSE(fs::is_symlink(m_folder / "ZELShare.dat"));
    EXPECT_TRUE(fs::is_regular_file(m_folder / "ZELQuick0001.dat"));
    // The file before the link moved over it; the link is not a save.
    EXPECT_FALSE(fs::is_symlink(m_folder / "ZELQuick0003.dat"));
    EXPECT_FALSE(fs::exists(m_folder / "ZELQuick0004.dat"));
    SetLocalTimeHook(nullptr);
}
