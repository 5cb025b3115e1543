// The per-user files and their byte coding: round trips of random states,
// and every cut and changed byte of each file ending in the reader's code
// with the object left as it was.
#include "CampaignFixture.h"
#include "game/campaign/CAdvData.h"
#include "game/campaign/CBackLog.h"
#include "game/campaign/CGameConfig.h"
#include "game/campaign/CKeyMap.h"
#include "game/campaign/CPlayRecord.h"
#include "game/campaign/PlayDump.h"
#include "game/campaign/CReadTextRecord.h"
#include "game/campaign/CShareData.h"
#include "game/campaign/UserFileCodec.h"

#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "core/CPath.h"
#include "script/runtime/ShareVariables.h"
#include "support/BoundedCost.h"
#include "support/EveryVectorLevel.h"
#include "support/HostileBytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <tuple>

namespace {
std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
}

} // namespace

// The check value on every vector level (the tables, and folding in the
// registers of each level where the processor multiplies without carries)
// against zlib's, over every length up to a few hundred, long runs, odd
// offsets and continued values.
TEST(CUserFileCodec, CrcOnEveryLevelIsZlibs) {
    std::mt19937 random(45);
    const std::vector<uint8_t> bytes = RandomBytes(random, 70000);
    std::vector<size_t> sizes;
    for (size_t size = 0; size <= 600; ++size) sizes.push_back(size);
    for (size_t size : {1023u, 4096u, 65537u}) sizes.push_back(size);
    OnEveryLevel([&] {
        for (const size_t size : sizes) {
            const size_t offset = random() % 16;
            const auto start = static_cast<uint32_t>(random());
            const uint8_t* data = bytes.data() + offset;
            EXPECT_EQ(Crc32(data, size, start), crc32(start, data, static_cast<uInt>(size))) << size;
        }
    });
}

TEST(CUserFileCodec, CrcAndScramblers) {
    std::mt19937 random(5);
    for (size_t size : {0u, 1u, 3u, 64u, 1000u}) {
        const std::vector<uint8_t> bytes = RandomBytes(random, size);
        EXPECT_EQ(Crc32(bytes.data(), bytes.size()), crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
        for (EScrambler kind : {EScrambler::kPlay, EScrambler::kShare, EScrambler::kPass}) {
            std::vector<uint8_t> coded = bytes;
            const uint32_t end = ScrambleBytes(kind, 1234, coded.data(), coded.size());
            if (size > 8) {
                EXPECT_NE(coded, bytes);
            }
            EXPECT_EQ(DescrambleBytes(kind, 1234, coded.data(), coded.size()), end);
            EXPECT_EQ(coded, bytes);
        }
    }
    // A sealed block opens; any changed byte or key does not.
    std::vector<uint8_t> block(4);
    const std::vector<uint8_t> body = RandomBytes(random, 40);
    block.insert(block.end(), body.begin(), body.end());
    const uint32_t key = SealBlock(EScrambler::kShare, block);
    std::vector<uint8_t> opened = block;
    ASSERT_TRUE(OpenBlock(EScrambler::kShare, key, opened.data(), opened.size()));
    EXPECT_TRUE(std::equal(body.begin(), body.end(), opened.begin() + 4));
    EXPECT_FALSE(OpenBlock(EScrambler::kPlay, key, block.data() - 0, 0));
    for (size_t at = 0; at < block.size(); ++at) {
        std::vector<uint8_t> changed = block;
        changed[at] ^= 0x10;
        EXPECT_FALSE(OpenBlock(EScrambler::kShare, key, changed.data(), changed.size())) << at;
    }
    for (uint32_t bit = 0; bit < 32; ++bit) {
        std::vector<uint8_t> copy = block;
        EXPECT_FALSE(OpenBlock(EScrambler::kShare, key ^ (1U << bit), copy.data(), copy.size())) << bit;
    }
}

// Blocks opened side by side against each opened alone, over random groups:
// lengths from empty to several chunks and uneven within a group, groups of
// one to more than a lane register holds, right and wrong keys, every kind;
// on every vector level (lanes of 512 and 256 bits, and none). In half the
// rounds each block has a window of its plain bytes written apart (none,
// empty, at the check value's end, to the block's end, or not inside it):
// the window holds the bytes opened alone, and the block holds them
// everywhere else, its own bytes under the window as they were.
TEST(CUserFileCodec, BlocksOpenedTogetherAsEachAlone) {
    std::mt19937 random(76);
    OnEveryLevel([&] {
        for (int round = 0; round < 60; ++round) {
            const auto kind = static_cast<EScrambler>(round % 3);
            const size_t n = round < 6 ? static_cast<size_t>(round) : 1 + random() % 40;
            const bool even = random() % 2 == 0;
            const size_t base = random() % 1500;
            std::vector<std::vector<uint8_t>> sealed(n), alone(n);
            std::vector<uint32_t> keys(n);
            std::vector<uint8_t*> blocks(n);
            std::vector<size_t> counts(n);
            for (size_t k = 0; k < n; ++k) {
                const size_t size = even ? base : random() % 700;
                sealed[k] = RandomBytes(random, size);
                keys[k] = size >= 4 ? SealBlockAt(kind, sealed[k].data(), size) : static_cast<uint32_t>(random());
                if (random() % 5 == 0) keys[k] ^= 1U << (random() % 32);
                if (size > 4 && random() % 7 == 0) sealed[k][random() % size] ^= 0x40;
                alone[k] = sealed[k];
                blocks[k] = sealed[k].data();
                counts[k] = size;
            }
            std::unique_ptr<bool[]> opened(new bool[n + 1]);
            const bool withWindows = random() % 2 == 0;
            std::vector<COpenedWindow> windows(n);
            std::vector<std::vector<uint8_t>> apart(n);
            const std::vector<std::vector<uint8_t>> before = sealed;
            for (size_t k = 0; k < n && withWindows; ++k) {
                const size_t size = counts[k];
                if (size < 4 || random() % 6 == 0) continue;
                COpenedWindow& window = windows[k];
                switch (random() % 5) {
                case 0: window.at = 4; window.size = size - 4; break;
                case 1: window.at = 4 + random() % (size - 3); window.size = size - window.at; break;
                case 2: window.at = size + random() % 3; window.size = random() % 3; break; // not inside
                default:
                    // In an even group most windows alike, as a page's
                    // thumbnails are, so the lanes run over them.
                    if (even && size > 100) {
                        window.at = 52;
                        window.size = size - 52 - random() % 40;
                    } else {
                        window.at = 4 + random() % (size - 3);
                        window.size = random() % (size - window.at + 1);
                    }
                    break;
                }
                apart[k].assign(window.size + 1, 0xA5);
                window.to = apart[k].data();
            }
            if (withWindows) {
                OpenBlocksInto(kind, keys.data(), blocks.data(), counts.data(), n, windows.data(), opened.get());
            } else {
                OpenBlocks(kind, keys.data(), blocks.data(), counts.data(), n, opened.get());
            }
            for (size_t k = 0; k < n; ++k) {
                const bool expected = OpenBlock(kind, keys[k], alone[k].data(), alone[k].size());
                EXPECT_EQ(opened[k], expected) << round << " " << k;
                const COpenedWindow& window = windows[k];
                if (!window.to || window.at > counts[k] || window.size > counts[k] - window.at) {
                    EXPECT_EQ(sealed[k], alone[k]) << round << " " << k;
                    continue;
                }
                const auto at = static_cast<std::ptrdiff_t>(window.at), end = at + static_cast<std::ptrdiff_t>(window.size);
                EXPECT_TRUE(std::equal(alone[k].begin() + at, alone[k].begin() + end, apart[k].begin())) << round << " " << k;
                EXPECT_EQ(apart[k].back(), 0xA5) << round << " " << k;
                EXPECT_TRUE(std::equal(sealed[k].begin(), sealed[k].begin() + at, alone[k].begin())) << round << " " << k;
                EXPECT_TRUE(std::equal(sealed[k].begin() + at, sealed[k].begin() + end, before[k].begin() + at))
                    << round << " " << k;
                EXPECT_TRUE(std::equal(sealed[k].begin() + end, sealed[k].end(), alone[k].begin() + end)) << round << " " << k;
            }
        }
    });
}

TEST(CKeyMapFile, RoundTripOldFormAndActions) {
    CKeyMap map;
    EXPECT_EQ(map.entries[2], 10);
    EXPECT_EQ(map.entries[30], 9);
    std::mt19937 random(9);
    for (int32_t& entry : map.entries) entry = std::uniform_int_distribution<int32_t>(0, 22)(random);
    const std::vector<uint8_t> bytes = BuildKeyMapFile(map);
    ASSERT_EQ(bytes.size(), 8u + 4u + 34u * 4u + 4u);
    CKeyMap read;
    ASSERT_EQ(ReadKeyMapBytes(read, bytes), KeyMapCode::kOk);
    EXPECT_EQ(read.entries, map.entries);
    // The 148-byte form written before the check word still loads.
    CKeyMap unchecked;
    ASSERT_EQ(ReadKeyMapBytes(unchecked, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 148)), KeyMapCode::kOk);
    EXPECT_EQ(unchecked.entries, map.entries);
    // The 132-byte form before the cursor keys.
    CKeyMap old;
    ASSERT_EQ(ReadKeyMapBytes(old, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 132)), KeyMapCode::kOk);
    EXPECT_TRUE(std::equal(old.entries.begin(), old.entries.begin() + 30, map.entries.begin()));
    EXPECT_EQ(std::vector<int32_t>(old.entries.begin() + 30, old.entries.end()), (std::vector<int32_t>{9, 2, 1, 1}));
    for (size_t extra = 1; extra < 16; ++extra) {
        CKeyMap cut = map;
        EXPECT_EQ(ReadKeyMapBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 132 + extra)),
                  KeyMapCode::kCut);
        EXPECT_EQ(cut.entries, map.entries); // nothing half read
    }
    for (int32_t version : {99, 101}) {
        std::vector<uint8_t> other = bytes;
        std::memcpy(other.data() + 8, &version, 4);
        EXPECT_EQ(ReadKeyMapBytes(read, other), KeyMapCode::kWrongVersion);
    }
    std::vector<uint8_t> magic = bytes;
    magic[3] = 'X';
    EXPECT_EQ(ReadKeyMapBytes(read, magic), KeyMapCode::kWrongMagic);
    // Without the check word (the forms written before it), a damaged file
    // is known by what it holds: an entry that is no action, in either form;
    // and bytes after the last entry or the check word are no file at all.
    struct Damage {
        size_t entry;
        int32_t value;
        size_t length;
    };
    const Damage damages[] = {{0, 23, 148}, {17, -1, 148}, {29, INT32_MAX, 132}, {33, INT32_MIN, 148},
                              {31, 1000, 148}, {0, 2, 149}, {0, 2, 156}, {5, 2, 133}};
    for (const Damage& d : damages) {
        std::vector<uint8_t> damaged = bytes;
        damaged.resize(std::max(d.length, damaged.size()), 0);
        std::memcpy(damaged.data() + 12 + 4 * d.entry, &d.value, 4);
        damaged.resize(d.length);
        CKeyMap kept = map;
        const int want = d.length == 133 ? KeyMapCode::kCut : KeyMapCode::kDamaged;
        EXPECT_EQ(ReadKeyMapBytes(kept, damaged), want) << d.entry << " " << d.value << " " << d.length;
        EXPECT_EQ(kept.entries, map.entries);
    }
    // Every single changed bit of a file written now is refused, the map
    // left as it was: most turn one action into another, which the ranges
    // alone let through (the first entry's 2 becoming 6, say).
    for (const CKeyMap& written : {CKeyMap(), map}) {
        const std::vector<uint8_t> file = BuildKeyMapFile(written);
        for (size_t bit = 0; bit < file.size() * 8; ++bit) {
            std::vector<uint8_t> flipped = file;
            flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            CKeyMap kept = written;
            EXPECT_NE(ReadKeyMapBytes(kept, flipped), KeyMapCode::kOk) << "byte " << bit / 8 << " bit " << bit % 8;
            EXPECT_EQ(kept.entries, written.entries) << "byte " << bit / 8 << " bit " << bit % 8;
        }
    }

    // Actions: numeric pad 0..9 but 7 cancel whatever the table says.
    CKeyMap ones;
    ones.entries.fill(1);
    struct Case {
        int32_t key;
        int32_t want;
    };
    const Case cases[] = {{101, 3}, {96, 3}, {105, 3}, {103, 0}, {13, 1}, {112, 1}, {65, 0}, {255, 0}, {-1, 0}};
    for (const Case& c : cases) EXPECT_EQ(ones.GetAction(c.key), c.want) << c.key;
    CKeyMap defaults;
    EXPECT_EQ(defaults.GetAction(123), 1);  // F12
    EXPECT_EQ(defaults.GetAction(114), 20); // F3
    EXPECT_EQ(defaults.GetAction(38), 9);   // cursor up
    EXPECT_EQ(defaults.GetAction(27), 8);   // Esc
}

TEST(CReadTextFile, RoundTripAndEveryDamage) {
    CReadTextRecord record;
    EXPECT_EQ(BuildReadTextFile(record).size(), 20u + 4u); // the body is one count 0
    std::mt19937 random(3);
    std::vector<CTextPosition> marked;
    for (int i = 0; i < 60; ++i) {
        const CTextPosition position = MakeTextPosition(CPath(i % 2 ? "Script\\A.txt" : "script\\b.TXT"),
                                                        static_cast<int32_t>(random() % 4), i % 3 ? "名" : "",
                                                        static_cast<int32_t>(random() % 9) - 4);
        record.MarkRead(position);
        marked.push_back(position);
    }
    EXPECT_TRUE(record.IsRead(MakeTextPosition(CPath("SCRIPT\\a.txt"), marked[1].first, marked[1].name,
                                               marked[1].second)));
    EXPECT_FALSE(record.IsRead(MakeTextPosition(CPath("Script\\C.txt"), 0, "", 0)));
    const std::vector<uint8_t> bytes = BuildReadTextFile(record);
    CReadTextRecord read;
    ASSERT_EQ(ReadReadTextFile(read, bytes), ReadTextCode::kOk);
    EXPECT_EQ(read.marks, record.marks);
    for (const CTextPosition& position : marked) EXPECT_TRUE(read.IsRead(position));
    // Any changed body byte is refused before anything is inserted.
    CReadTextRecord kept;
    kept.MarkRead(marked[0]);
    const auto before = kept.marks;
    ExpectHostileBytes(bytes, [&](std::vector<uint8_t> b) { return ReadReadTextFile(kept, std::move(b)); },
                       [&] { return kept.marks == before; }, 0, bytes.size(),
                       [](size_t at) { return at >= 8 && at < 12; }); // older versions read alike
    std::vector<uint8_t> newer = bytes;
    const int32_t version = 102;
    std::memcpy(newer.data() + 8, &version, 4);
    EXPECT_EQ(ReadReadTextFile(kept, newer), ReadTextCode::kNewerVersion);
    std::vector<uint8_t> longer = bytes;
    const int32_t length = -1;
    std::memcpy(longer.data() + 12, &length, 4);
    EXPECT_EQ(ReadReadTextFile(kept, longer), ReadTextCode::kTooShort);
}

namespace {
// The C library's German locale (a comma as the decimal point): the
// system's, or when it has none compiled, one built by localedef from the
// system's locale sources into a temporary folder that LOCPATH names while
// it is in use.
bool g_setLocalePath = false;

bool UseGermanLocale() {
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return true;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qm-locales";
    const std::filesystem::path german = folder / "de_DE.UTF-8";
    if (!std::filesystem::exists(german / "LC_NUMERIC")) {
        // Built aside and renamed into place, so a test running beside this
        // one never reads a half-written locale.
        std::filesystem::create_directories(folder);
        const std::filesystem::path aside = folder / ("building-" + std::to_string(getpid()));
        const std::string command = "localedef -i de_DE -f UTF-8 '" + aside.string() + "' > /dev/null 2>&1";
        (void)std::system(command.c_str()); // warnings make it answer 1 with the locale built
        std::error_code ec;
        std::filesystem::rename(aside, german, ec);
        std::filesystem::remove_all(aside, ec); // another test's was there first
    }
    if (!std::getenv("LOCPATH")) {
        setenv("LOCPATH", folder.c_str(), 1);
        g_setLocalePath = true;
    }
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

void BackToTheCLocale() {
    std::setlocale(LC_ALL, "C");
    if (g_setLocalePath) unsetenv("LOCPATH");
    g_setLocalePath = false;
}
} // namespace

TEST(CGameConfigFile, FormatRoundTripAndClamps) {
    CGameConfig config;
    const std::vector<std::string> units = {"v1", "v2", "v3"};
    config.SetDefaults(&units);
    std::string text = FormatConfigIni(config);
    EXPECT_EQ(text.substr(0, 40), "// Basic\r\nMessageSpeed\t\t= 1.00\r\nActionSp");
    EXPECT_NE(text.find("\r\nIsCautionInitialize\t= true\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nVoiceGroup_Female_Volume= 1.00\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Voice_v1"), std::string::npos); // defaults write no unit line
    // Random settings survive writing and reading, in any locale.
    std::mt19937 random(11);
    auto hundredths = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low * 100, high * 100)(random) / 100.0;
    };
    for (int round = 0; round < 50; ++round) {
        CGameConfig c;
        c.SetDefaults(&units);
        c.MessageSpeed = hundredths(0, 12);
        c.AutoWait = hundredths(-2, 12);
        c.BattleSpeed = hundredths(0, 12);
        c.WindowOpaque = hundredths(-3, 5);
        c.VoicePlay = static_cast<int32_t>(random() % 6);
        c.IsAutoSkip = random() % 2;
        c.IsCautionDelete = random() % 2;
        c.femaleGroup.volume = hundredths(0, 2);
        c.voices["v2"].volume = hundredths(0, 2);
        c.voices["v3"].play = random() % 2;
        const std::string written = FormatConfigIni(c); // clamps c itself
        CGameConfig back;
        ParseConfigIni(back, written, &units);
        EXPECT_EQ(FormatConfigIni(back), written);
        EXPECT_NEAR(back.voices["v2"].volume, c.voices["v2"].volume, 1e-9);
        EXPECT_EQ(back.voices["v3"].play, c.voices["v3"].play);
        EXPECT_DOUBLE_EQ(back.MessageSpeed, c.MessageSpeed);
        EXPECT_EQ(back.IsCautionDelete, c.IsCautionDelete);
    }
    // Under a locale whose decimal point is a comma the file still holds
    // points, and reads back.
    if (UseGermanLocale()) {
        CGameConfig c;
        c.AutoWait = 2.5;
        EXPECT_NE(FormatConfigIni(c).find("AutoWait\t\t= 2.50\r\n"), std::string::npos);
        CGameConfig back;
        ParseConfigIni(back, "AutoWait = 2.5\nWindowOpaque = 3.00\n", nullptr);
        EXPECT_EQ(back.AutoWait, 2.5);
        BackToTheCLocale();
    } else {
        BackToTheCLocale();
        ADD_FAILURE() << "no de_DE.UTF-8 locale, and none could be built from the locale sources";
    }
    // Reading: clamps, unknown and lower-case keys, unit keys, a line without "=".
    CGameConfig read;
    ParseConfigIni(read,
                   "VoicePlay = 7\nmessagespeed = 3\nMessageSpeed = 0.2\nWindowOpaque = 3.00\nVoice_v2_Volume = 0.5\n"
                   "Voice_v9_IsPlay = false\nUnknown = 1 2 3\nIsAutoSave = false\nIsPageWait true\nIsCautionSave = false\n",
                   &units);
    EXPECT_EQ(read.VoicePlay, 2);
    EXPECT_EQ(read.MessageSpeed, 0.5);
    EXPECT_EQ(read.WindowOpaque, 3.0);
    EXPECT_EQ(read.voices["v2"].volume, 0.5);
    EXPECT_EQ(read.voices.count("v9"), 0u);
    EXPECT_FALSE(read.IsAutoSave); // read after the unknown key's line was skipped
    EXPECT_TRUE(read.IsCautionSave); // after the line without "=" nothing is read
    const std::string written = FormatConfigIni(read);
    EXPECT_NE(written.find("\r\nVoice_v2_Volume\t\t= 0.50\r\n"), std::string::npos);
    EXPECT_EQ(written.find("Voice_v2_IsPlay"), std::string::npos);
    // Setters hold their own ranges.
    struct Case {
        void (CGameConfig::*set)(double);
        double CGameConfig::*field;
        double value;
        double want;
    };
    const Case cases[] = {{&CGameConfig::SetMessageSpeed, &CGameConfig::MessageSpeed, 0.2, 0.2},
                          {&CGameConfig::SetAutoWait, &CGameConfig::AutoWait, -3, 0},
                          {&CGameConfig::SetAutoWait, &CGameConfig::AutoWait, 12, 10},
                          {&CGameConfig::SetBattleSpeed, &CGameConfig::BattleSpeed, 0, 0}};
    for (const Case& c : cases) {
        CGameConfig set;
        (set.*c.set)(c.value);
        EXPECT_EQ(set.*c.field, c.want);
    }
}

TEST(CAdvDataStore, FormsAndRoundTrip) {
    CAdvData data;
    std::vector<uint8_t> bytes;
    {
        CBinaryStream writer(true, &bytes);
        data.Serialize(writer);
    }
    EXPECT_EQ(bytes.size(), 17u);
    data.AddTextEntry("abc", 5, true);
    bytes.clear();
    {
        CBinaryStream writer(true, &bytes);
        data.Serialize(writer);
    }
    EXPECT_EQ(bytes.size(), 17u + 13u);
    data.AddLabelEntry(12, 7);
    data.name = "場面";
    data.position = 3;
    data.scriptVersion = 2;
    bytes.clear();
    {
        CBinaryStream writer(true, &bytes);
        data.Serialize(writer);
    }
    CAdvData read;
    read.AddLabelEntry(1, 1);
    {
        CBinaryStream reader(false, &bytes);
        read.Serialize(reader);
    }
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.GetEntry(2), nullptr);
    EXPECT_EQ(read.GetEntry(-1), nullptr);
    EXPECT_EQ(static_cast<const CAdvDataTextEntry*>(read.GetEntry(0))->text, "abc");
    EXPECT_EQ(static_cast<const CAdvDataLabelEntry*>(read.GetEntry(1))->value, 12);
    CAdvData copy;
    copy = read;
    EXPECT_EQ(copy.name, "場面");
    EXPECT_EQ(copy.entries.size(), 2u);
    // A newer version and an unknown kind refuse the record.
    for (size_t at : {size_t{0}, size_t{17 + 4 + 7}}) {
        std::vector<uint8_t> damaged = bytes;
        damaged[at] = 0x65;
        CBinaryStream reader(false, &damaged);
        EXPECT_THROW(read.Serialize(reader), CException_IO) << at;
    }
}

namespace {
// Measures as a scene would: heights from the text length.
class CTestMeasure : public CBackLogMeasure {
public:
    int32_t MeasureMessage(const std::string& name, const std::vector<std::string>&, const std::vector<std::string>&,
                           const std::string& text, bool continued, CBackLogLayout& layout,
                           CBackLogLayout& textLayout) override {
        layout = {0, 0, 10, continued ? 0 : 5};
        textLayout = {2, continued ? 0 : 5, 200, static_cast<int32_t>(5 + text.size() + name.size())};
        return static_cast<int32_t>((continued ? 0 : 5) + text.size());
    }
    int32_t MeasureTitle(const std::string& episode, CBackLogLayout& layout) override {
        layout = {0, 0, 100, 30};
        return 30 + static_cast<int32_t>(episode.size());
    }
    int32_t MeasureText(const std::string& text, bool continued, CBackLogLayout& layout) override {
        layout = {0, 0, 100, static_cast<int32_t>(text.size())};
        return static_cast<int32_t>(text.size()) + (continued ? 0 : 2);
    }
    int32_t MeasureBorder(CBackLogLayout& layout) override {
        layout = {0, 0, 100, 4};
        return 4;
    }
    std::string FindEpisodeLogLogo(const std::string& episode) override { return episode == "無題" ? "" : "logo"; }
};

std::vector<uint8_t> Stored(CBackLog& log) {
    std::vector<uint8_t> bytes;
    CBinaryStream writer(true, &bytes);
    log.Serialize(writer);
    return bytes;
}
} // namespace

TEST(CBackLogStore, EntriesHeightsAndForm) {
    CTestMeasure measure;
    CBackLog log;
    EXPECT_EQ(Stored(log).size(), 12u);
    EXPECT_TRUE(log.AddBorder(measure));
    EXPECT_FALSE(log.AddBorder(measure));
    log.AddTitle(measure, "第一話"); // the border before it is hidden
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].kind, kBackLogHiddenBorder);
    EXPECT_EQ(log.entries[1].height, 30 + static_cast<int32_t>(std::string("第一話").size()));
    log.AddTitle(measure, "第一話");
    log.AddTitle(measure, "無題");
    EXPECT_EQ(log.entries.size(), 2u);
    EXPECT_FALSE(log.AddBorder(measure)); // right after a title
    log.AddEntry(measure, {"a", "b"}, "Default", "こんにちは", nullptr);
    log.AddEntry(measure, {"a", "b"}, "Default", "続き", nullptr); // measured as a continuation
    EXPECT_EQ(log.entries[3].height - log.entries[2].height, 4);
    log.AddOrMergeEntry(measure, {"a", "b"}, "Default", "!");
    EXPECT_EQ(log.entries.size(), 4u);
    EXPECT_EQ(log.entries[3].text, "続き!");
    log.AddSpeakerEntry(measure, "v.ogg", "c", "None", "はい");
    log.AddText(measure, "地の文");
    log.AddText(measure, "続く文");
    EXPECT_EQ(log.entries.back().height - log.entries[log.entries.size() - 2].height, 6);
    CBackLog read;
    read.AddText(measure, "old");
    std::vector<uint8_t> bytes = Stored(log);
    {
        CBinaryStream reader(false, &bytes);
        read.Serialize(reader);
    }
    EXPECT_EQ(read.entries, log.entries);
    EXPECT_EQ(Stored(read), bytes);
    log.Trim(5);
    EXPECT_EQ(log.entries.size(), 5u);
    EXPECT_EQ(log.mark, 5);
    log.Trim(10);
    EXPECT_EQ(log.entries.size(), 5u);
    EXPECT_EQ(log.mark, 10);
    // Any cut throws CException_IO.
    ExpectHostileBytes(bytes, [&read](std::vector<uint8_t> part) { return ThrowsReadError(read, part); },
                       [] { return true; }, 0, 0);
}

namespace {
// A share data with something in every member.
void FillShare(CShareData& data, std::mt19937& random) {
    data.variables.SetMemberInt("Count", static_cast<int32_t>(random() % 100));
    data.variables.SetMemberString("Name", "名前");
    data.titleSeen = true;
    data.PlayTimeTotal = 5000;
    data.BootNum = 3;
    data.SaveNum = 2;
    data.LoadNum = 1;
    data.lastSaveTime.year = 126;
    data.MarkGalleryItem(2, 7);
    data.MarkGalleryItem(-1, static_cast<int32_t>(random()));
    data.galleryMarks[1] = {1, 2, 3};
    data.itemMixMarks = {9};
    data.graphicsFiles = {"image\\a.png"};
    data.musicIds = {"曲"};
    data.itemMixIds = {"x", "y"};
    data.usedTrophyPoints = 40;
    data.extraIds = {"extra"};
    data.heroName = "ハヤテ";
    data.MarkSelectChoice(CPath("Script\\A.txt"), 4, 1);
    data.MarkSelectItem(CPath("script\\a.TXT"), 4, 2);
    data.collection.MarkUnit("主人公");
    data.collection.SetUnitLike("家老", 12);
    data.screens.saveSlotIndex = 6;
    data.screens.gallerySections = {1, 2, 3};
    data.screens.galleryTail = {4, 5, 6};
}
} // namespace

TEST_F(CCampaignTest, ShareDataRoundTripVersionsAndDamage) {
    CPersistentDeclarations declarations;
    declarations.share.SetMemberInt("Count", 0);
    declarations.share.SetMemberString("Name", "");
    std::mt19937 random(21);
    CShareData data;
    data.Reset(&declarations, &m_database);
    data.screens.gallerySections.resize(3);
    FillShare(data, random);
    const std::vector<uint8_t> bytes = BuildShareData(data);
    CShareData read;
    read.Reset(&declarations, &m_database);
    read.screens.gallerySections.resize(3);
    ASSERT_EQ(ReadShareData(read, bytes), ShareDataCode::kOk);
    EXPECT_EQ(BuildShareData(read), bytes);
    ASSERT_NE(read.FindSelectRecord(CPath("SCRIPT\\a.txt"), 4), nullptr);
    EXPECT_EQ(read.FindSelectRecord(CPath("SCRIPT\\a.txt"), 4)->picked, std::set<int32_t>{2});
    EXPECT_EQ(read.FindSelectRecord(CPath("SCRIPT\\a.txt"), 5), nullptr);
    EXPECT_EQ(read.heroName, "ハヤテ");
    // Version 100 has no extra set nor the hero's name; written again it is
    // the current version with both empty.
    std::vector<uint8_t> body(4);
    {
        CBinaryStream writer(true, &body);
        data.SerializeBody(writer, 100);
    }
    const uint32_t key = SealBlock(EScrambler::kShare, body);
    std::vector<uint8_t> old(bytes.begin(), bytes.begin() + 8);
    for (uint32_t word : {100U, static_cast<uint32_t>(body.size()), key}) {
        old.insert(old.end(), reinterpret_cast<const uint8_t*>(&word), reinterpret_cast<const uint8_t*>(&word) + 4);
    }
    old.insert(old.end(), body.begin(), body.end());
    ASSERT_EQ(ReadShareData(read, old), ShareDataCode::kOk);
    EXPECT_TRUE(read.extraIds.empty());
    EXPECT_TRUE(read.heroName.empty());
    EXPECT_EQ(read.usedTrophyPoints, 40);
    // Other share declarations: 5, and nothing taken.
    CPersistentDeclarations other;
    other.share.SetMemberInt("Count", 0);
    CShareData kept;
    kept.Reset(&other, &m_database);
    const std::vector<uint8_t> keptBytes = BuildShareData(kept);
    EXPECT_EQ(ReadShareData(kept, bytes), ShareDataCode::kOtherLayout);
    EXPECT_EQ(BuildShareData(kept), keptBytes);
    // Every cut and changed byte; the version field reads older versions alike.
    kept.Reset(&declarations, &m_database);
    kept.screens.gallerySections.resize(3);
    FillShare(kept, random);
    const std::vector<uint8_t> before = BuildShareData(kept);
    ExpectHostileBytes(bytes, [&](std::vector<uint8_t> b) { return ReadShareData(kept, std::move(b)); },
                       [&] { return BuildShareData(kept) == before; }, 0, bytes.size(),
                       [](size_t at) { return at >= 8 && at < 12; });
    std::vector<uint8_t> newer = bytes;
    newer[8] = static_cast<uint8_t>(CShareData::kVersion + 1);
    EXPECT_EQ(ReadShareData(kept, newer), ShareDataCode::kNewerVersion);
    std::vector<uint8_t> huge = bytes;
    const int32_t length = INT32_MAX;
    std::memcpy(huge.data() + 12, &length, 4);
    EXPECT_EQ(ReadShareData(kept, huge), ShareDataCode::kTooShort);
}

TEST(CShareDataTime, PlayTimeCountsAndSaturates) {
    static uint32_t now = 1000;
    SetClockHooks([] { return now; }, nullptr);
    CShareData data;
    now = 3500;
    data.CountPlayTime();
    EXPECT_EQ(data.PlayTimeTotal, 2500);
    data.PlayTimeTotal = INT32_MAX - 10;
    now += 100;
    data.CountPlayTime();
    EXPECT_EQ(data.PlayTimeTotal, INT32_MAX);
    SetClockHooks(nullptr, nullptr);
}

namespace {
void FixedLocalTime(CDateTime& time) {
    time = CDateTime();
    time.year = 126;
    time.month = 11;
    time.dayOfMonth = 13;
    time.hour = 23;
}

// A record with something in every member, its checkpoint taken.
void FillRecord(CPlayRecord& record, CPlayData& source, std::mt19937& random, bool withThumbnail) {
    record.play.Assign(source);
    record.title = "第" + std::to_string(random() % 10) + "章";
    record.slotId = static_cast<int32_t>(random() % 50);
    record.playTime = static_cast<int32_t>(random() % 100000);
    if (withThumbnail) {
        for (int y = 0; y < kThumbnailHeight; ++y) {
            for (int x = 0; x < kThumbnailWidth; ++x) record.thumbnail.GetRow(y)[x] = static_cast<uint32_t>(random());
        }
    } else {
        record.thumbnail.Free();
    }
    record.adv.name = "場面";
    record.adv.AddLabelEntry(3, 1);
    record.adv.AddTextEntry("選んだ", 2, true);
    for (int i = 0; i < 3; ++i) {
        CBackLogEntry entry;
        entry.kind = i == 1 ? kBackLogBorder : kBackLogMessage;
        entry.ids = {"a"};
        entry.name = "Default";
        entry.text = "台詞" + std::to_string(i);
        entry.height = i * 10;
        record.backlog.entries.push_back(entry);
    }
    record.playVariables.variables.SetMemberInt("Flag", static_cast<int32_t>(random() % 7));
    record.TakeCheckpoint();
    record.playVariables.backlogLength = record.checkpointVariables.backlogLength;
    record.backlog.Trim(record.playVariables.backlogLength); // as a load leaves it
}
} // namespace

TEST_F(CCampaignTest, PlayFilesRoundTripAndRefuseDamage) {
    SetLocalTimeHook(&FixedLocalTime);
    std::mt19937 random(31);
    m_play.AddItem("名刀");
    m_play.turn = 3;
    CPlayRecord current(false), snapshot(false);
    FillRecord(current, m_play, random, true);
    FillRecord(snapshot, m_play, random, false);
    const std::vector<uint8_t> bytes = BuildPlayFile(current, &snapshot);
    CShareData share;
    share.Reset(nullptr, &m_database);
    const CStorySource source{&m_database, nullptr};
    auto read = [&](const std::vector<uint8_t>& b, CPlayRecord& r, CPlayRecord* s) {
        return ReadPlayFileBytes(&share, &source, r, b, s);
    };
    CPlayRecord first, second;
    ASSERT_EQ(read(bytes, first, &second), PlayFileCode::kOk);
    EXPECT_EQ(BuildPlayFile(first, &second), bytes);
    EXPECT_EQ(first.title, current.title);
    EXPECT_FALSE(second.thumbnail.HasPixels());
    EXPECT_EQ(DumpPlay(first.play), DumpPlay(current.play));
    CPlayRecord panel;
    ASSERT_EQ(ReadPlaySummaryBytes(panel, &source, &share, bytes), PlayFileCode::kOk);
    EXPECT_EQ(panel.slotId, current.slotId);
    EXPECT_EQ(panel.saveTime.year, 126);
    // One record asked for two: the second read runs past the end.
    const std::vector<uint8_t> single = BuildPlayFile(current, nullptr);
    EXPECT_EQ(read(single, first, &second), PlayFileCode::kCut);
    std::vector<uint8_t> older = single;
    older[8] = 99;
    CPlayRecord untouched;
    untouched.title = "そのまま";
    ASSERT_EQ(read(older, first, &untouched), PlayFileCode::kOk);
    EXPECT_EQ(untouched.title, "そのまま");
    // Every cut and changed byte of a file without thumbnails is refused,
    // and the running records stay.
    FillRecord(current, m_play, random, false);
    const std::vector<uint8_t> small = BuildPlayFile(current, &snapshot);
    const size_t secondStart = BuildPlayFile(current, nullptr).size();
    ASSERT_EQ(std::memcmp(small.data() + secondStart, "QK02PLAY", 8), 0);
    auto isVersion = [&](size_t at) { return (at >= 8 && at < 12) || (at >= secondStart + 8 && at < secondStart + 12); };
    auto keep = [&] { return std::make_tuple(first.title, first.slotId, second.slotId, first.backlog.entries.size()); };
    const auto kept = keep();
    ExpectHostileBytes(small, [&](std::vector<uint8_t> b) { return read(b, first, &second); },
                       [&] { return keep() == kept; }, 0, small.size(), isVersion);
    struct Case {
        size_t at;
        int32_t value;
        int want;
    };
    const int32_t summaryLength = *reinterpret_cast<const int32_t*>(&bytes[12]);
    const Case cases[] = {{8, 101, PlayFileCode::kNewerVersion},
                          {12, -1, PlayFileCode::kTooShort},
                          {12, INT32_MAX, PlayFileCode::kTooShort},
                          {16, 12345, PlayFileCode::kSummaryDamaged},
                          {static_cast<size_t>(20 + summaryLength), -5, PlayFileCode::kTooShort},
                          {static_cast<size_t>(24 + summaryLength), 1, PlayFileCode::kStateDamaged}};
    for (const Case& c : cases) {
        std::vector<uint8_t> changed = bytes;
        std::memcpy(changed.data() + c.at, &c.value, 4);
        EXPECT_EQ(read(changed, first, &second), c.want) << c.at;
    }
    // A thumbnail claiming more pixels than its block holds (or a negative
    // side) is refused before anything is allocated.
    for (const auto& [width, height] : {std::pair{30000, 30000}, std::pair{132, 77}, std::pair{-1, 5}}) {
        std::vector<uint8_t> block(4);
        {
            CBinaryStream writer(true, &block);
            int32_t slot = 1, w = width, h = height;
            CDateTime time;
            writer.Transfer(slot);
            time.Serialize(writer);
            writer.Transfer(w).Transfer(h);
            std::vector<uint8_t> pixels(132 * 76 * 4);
            writer.WriteBytes(pixels.data(), static_cast<int64_t>(pixels.size()));
        }
        const uint32_t blockKey = SealBlock(EScrambler::kPlay, block);
        std::vector<uint8_t> file(bytes.begin(), bytes.begin() + 12);
        for (uint32_t word : {static_cast<uint32_t>(block.size()), blockKey}) {
            file.insert(file.end(), reinterpret_cast<const uint8_t*>(&word), reinterpret_cast<const uint8_t*>(&word) + 4);
        }
        file.insert(file.end(), block.begin(), block.end());
        ExpectBoundedCost("a thumbnail past its block", [&] {
            CPlayRecord record;
            return ReadPlaySummaryBytes(record, &source, &share, file) == PlayFileCode::kCut ? 0 : 1;
        });
    }
    SetLocalTimeHook(nullptr);
}

// A play file's blocks are opened together once its frame is read; the
// answer is still the first fault in the file's order, as the block by
// block check gives: random changed, cut and overwritten heads and blocks,
// several at once, with and without the side-by-side opening.
TEST_F(CCampaignTest, PlayFilesAnswerTheirFirstFaultAsTheBlockByBlockCheck) {
    std::mt19937 random(76);
    m_play.AddItem("名刀");
    CPlayRecord current(false), snapshot(false);
    FillRecord(current, m_play, random, true);
    FillRecord(snapshot, m_play, random, false);
    const std::vector<uint8_t> bytes = BuildPlayFile(current, &snapshot);
    CShareData share;
    share.Reset(nullptr, &m_database);
    const CStorySource source{&m_database, nullptr};
    int faults = 0, damaged = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> b = bytes;
        for (int change = 1 + int(random() % 3); change > 0; --change) {
            const size_t at = random() % b.size();
            switch (random() % 4) {
            case 0: b[at] ^= uint8_t(1 + random() % 255); break;
            case 1: b.resize(at); break;
            case 2: // a head's length or key, or a word anywhere
                if (b.size() >= at + 4) {
                    const uint32_t word = random() % 2 ? uint32_t(random()) : uint32_t(random() % 64);
                    std::memcpy(b.data() + at, &word, 4);
                }
                break;
            default: b.insert(b.begin() + long(at), uint8_t(random())); break;
            }
            if (b.empty()) b.push_back(0);
        }
        const bool wantSecond = random() % 4 != 0;
        const int frame = CheckPlayFileFrame(b, wantSecond);
        OnEveryLevel([&] {
            CPlayRecord first, second;
            const int code = ReadPlayFileBytes(&share, &source, first, b, wantSecond ? &second : nullptr);
            if (frame != PlayFileCode::kOk) {
                ASSERT_EQ(code, frame) << "round " << round;
            }
        });
        faults += frame != PlayFileCode::kOk;
        damaged += frame == PlayFileCode::kSummaryDamaged || frame == PlayFileCode::kStateDamaged;
    }
    EXPECT_GT(faults, 300);
    EXPECT_GT(damaged, 100);
}
