#include "GameApiFixture.h"

#include "core/BaseFolder.h"
#include "core/CPath.h"
#include "core/ErrorCause.h"
#include "core/NativePath.h"
#include "game/api/GameModule.h"
#include "game/api/TableFiles.h"
#include "platform/PlatformText.h"
#include "support/BoundedCost.h"
#include "support/MessageBoxScript.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// Table files in a folder of their own, which is the data folder meanwhile.
class TableFileTest : public CGameApiTest {
protected:
    void SetUp() override {
        CGameApiTest::SetUp();
        m_saved = GetBaseFolder();
        m_folder = fs::temp_directory_path() / ("qm_tables_" + std::to_string(::getpid()));
        fs::create_directories(m_folder / "Table");
        SetBaseFolder(NativeTextToEngine(m_folder.string()) + "\\");
        ClearTableCache();
    }
    void TearDown() override {
        ClearTableCache();
        SetBaseFolder(m_saved);
        fs::remove_all(m_folder);
        CGameApiTest::TearDown();
    }
    // Lines joined by CR LF; the bytes are the CP932 of the literals.
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(m_folder / "Table" / name, std::ios::binary) << bytes;
    }

    std::string m_saved;
    fs::path m_folder;
};

TEST_F(TableFileTest, ValuesByKeyAndColumn) {
    Write("T.csv", "\"a\", 1, 50%, 1.5, \"x\"\r\n"
                   "\"b\", true, \"表\", \"ソ\", \"q,r\"\r\n"
                   "\r\n"
                   "   \"a\", 2, 3\r\n"
                   "\"d\", 7");
    Run({
        {"GetCSVValue(Path(\"Table\\\\T.csv\"), \"a\", 0)", "\"a\""},
        // A later row with the same key takes the place of the earlier one.
        {"GetCSVValue(Path(\"Table\\\\T.csv\"), \"a\", 1)", "2"},
        {"GetCSVValue(Path(\"Table\\\\T.csv\"), \"a\", 2)", "3"},
        {"Int(GetCSVValue(Path(\"Table\\\\T.csv\"), \"a\", 2)) + 1", "4"},
        {"GetCSVValue(Path(\"Table\\\\T.csv\"), \"a\", 3)", "box operate"},
        {"GetCSVValue(Path(\"Table\\\\T.csv\"), \"a\", -1)", "box operate"},
        {"GetCSVValue(Path(\"Table\\\\T.csv\"), \"zz\", 0)", "box operate"},
        {"GetCSVValue(Path(\"Table\\\\T.csv\"), \"b\", 1)", "true"},
        // A trail byte 0x5C does not end the string.
        {"GetCSVValue(Path(\"Table\\\\T.csv\"), \"b\", 2)", "\"表\""},
        {"GetCSVValue(Path(\"Table\\\\T.csv\"), \"b\", 3)", "\"ソ\""},
        {"GetCSVValue(Path(\"Table\\\\T.csv\"), \"b\", 4)", "\"q,r\""},
        // An unterminated last line is read.
        {"GetCSVValue(Path(\"Table\\\\T.csv\"), \"d\", 1)", "7"},
        {"IsValidCSVValue(Path(\"Table\\\\T.csv\"), \"d\", 1)", "true"},
        {"IsValidCSVValue(Path(\"Table\\\\T.csv\"), \"d\", 2)", "false"},
        {"IsValidCSVValue(Path(\"Table\\\\T.csv\"), \"e\", 0)", "false"},
    });
    // The table stays cached: the file is read once, and a name in other
    // capitals shares it.
    fs::remove(m_folder / "Table" / "T.csv");
    Run({{"GetCSVValue(Path(\"table\\\\t.CSV\"), \"b\", 1)", "true"}});
    Write("T2.csv", "\"a\", 50%, 1.5, 3, \"x\"\r\n");
    Run({
        {"GetCSVValue(Path(\"Table\\\\T2.csv\"), \"a\", 1)", "percent 50.000000"},
        {"GetCSVValue(Path(\"Table\\\\T2.csv\"), \"a\", 2)", "float 1.500000"},
        {"GetCSVValue(Path(\"Table\\\\T2.csv\"), \"a\", 3)", "3"},
        {"GetCSVValue(Path(\"Table\\\\T2.csv\"), \"a\", 4)", "\"x\""},
    });
}

// A missing file is false for the quiet test, which caches nothing, and the
// load error for the lookup.
TEST_F(TableFileTest, AMissingFile) {
    Run({
        {"IsValidCSVValue(Path(\"Table\\\\None.csv\"), \"a\", 0)", "false"},
        {"GetCSVValue(Path(\"Table\\\\None.csv\"), \"a\", 0)", "box 40203-150"},
        {"IsValidCSVValue(Path(\"..\\\\Outside.csv\"), \"a\", 0)", "false"},
    });
    Write("None.csv", "\"a\", 1\r\n");
    Run({{"IsValidCSVValue(Path(\"Table\\\\None.csv\"), \"a\", 1)", "true"}});
}

// Each faulty table gives one box of its own: its code, and the table file
// and line in the box and in the cause line, with the cause in words.
TEST_F(TableFileTest, DamagedTablesEndInTheirBoxes) {
    struct Case {
        const char* text;
        const char* code;  // "ok": the table reads
        int line;          // the table line the box names
        const char* cause; // a piece of the cause line
    };
    const Case cases[] = {
        {"\"a\", 1,\r\n\"b\", 2\r\n", "40203-183", 1, "ends with"},
        {"\"a\", 1 2\r\n", "40203-180", 1, "without"},
        {"\"b\", 1\r\n5, \"a\"\r\n", "40203-205", 2, "key"},
        {"\"b\", 1\r\n\"a\",, 1\r\n", "40203-171", 2, "empty field"},
        {"\"a\", word\r\n", "40203-173", 1, "bare word word"},
        {"\"b\", 1\r\n\r\n\"a\", \"x\"\"y\"\r\n", "40203-181", 3, "doubled quote"},
        {"\"a\", \"x\r\ny\"\r\n", "40203-175", 1, "quoted value"},
        {"\"a\", 007\r\n", "40203-177", 1, "leading zeros"},
        // A number's "." or "%" on the next line is not taken into it.
        {"\"a\", 2\r\n.5\r\n", "40203-178", 1, "next line"},
        {"\"a\", 2.5 // c\r\n  %\r\n", "40203-178", 1, "next line"},
        {"\"a\", 0, 10, \"007\"\r\n\"b\", 0.5\r\n", "ok", 0, ""},
    };
    InstallErrorCauseReporting();
    int i = 0;
    for (const Case& c : cases) {
        const std::string name = "Bad" + std::to_string(i++) + ".csv";
        Write(name, c.text);
        CMessageBoxScript boxes;
        std::string value;
        std::string cause;
        testing::internal::CaptureStderr();
        try {
            value = Eval("IsValidCSVValue(Path(\"Table\\\\" + name + "\"), \"a\", 1)");
        } catch (const CException_Abort&) {
        }
        cause = testing::internal::GetCapturedStderr();
        if (std::string(c.code) == "ok") {
            EXPECT_EQ(value, "true") << c.text;
            EXPECT_TRUE(boxes.Shown().empty()) << c.text;
            continue;
        }
        ASSERT_EQ(boxes.Shown().size(), 1u) << c.text;
        const std::string text = boxes.Shown()[0].text;
        EXPECT_EQ(boxes.TakeCodes(), c.code) << c.text;
        EXPECT_NE(text.find("Table\\" + name + " (" + std::to_string(c.line) + ")"), std::string::npos) << text;
        EXPECT_NE(cause.find("Table/" + name + " line " + std::to_string(c.line)), std::string::npos) << cause;
        EXPECT_NE(cause.find(c.cause), std::string::npos) << cause;
    }
    (void)SetMessageBoxListener(nullptr);
    // A value the literal reader refuses: its own box, naming the table's line.
    Write("Brace.csv", "\"b\", 1\r\n\"a\", {{{{\r\n");
    CMessageBoxScript boxes;
    try {
        (void)Eval("IsValidCSVValue(Path(\"Table\\\\Brace.csv\"), \"a\", 1)");
    } catch (const CException_Abort&) {
    }
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("Table\\Brace.csv ("), std::string::npos) << boxes.Shown()[0].text;
}

// The fill against the C library's "%0*d" for widths -8..64, over random
// values; wider widths count as 64.
TEST_F(TableFileTest, ZeroFillMatchesTheCLibrary) {
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    for (int32_t width = -8; width <= 64; ++width) {
        for (int32_t value : {0, 42, -42, INT32_MIN, INT32_MAX, any(random), any(random) % 1000}) {
            char want[96];
            std::snprintf(want, sizeof want, "%0*d", width, value);
            EXPECT_EQ(Eval("ZeroFillString(" + std::to_string(value) + ", " + std::to_string(width) + ")"),
                      "\"" + std::string(want) + "\"")
                << value << " " << width;
        }
    }
    EXPECT_EQ(Eval("ZeroFillString(7, 2000000000)"), "\"" + std::string(63, '0') + "7\"");
    EXPECT_EQ(Eval("ZeroFillString(7, -2000000000)"), "\"7" + std::string(63, ' ') + "\"");
    EXPECT_EQ(Eval("ZeroFillString(7, 3)"), "\"007\"");
}

// Hostile tables load or fail quickly and in little memory.
TEST_F(TableFileTest, HostileTablesAreBounded) {
    std::string longLine = "\"a\"";
    while (longLine.size() < (1u << 20)) longLine += ", 1";
    Write("Long.csv", longLine + "\r\n");
    std::string rows;
    for (int i = 0; i < 100000; ++i) rows += "\"k" + std::to_string(i) + "\", 1, 2.5, \"v\", 50%\r\n";
    Write("Rows.csv", rows);
    Write("Deep.csv", "\"a\", " + std::string(10000, '{') + "\r\n");
    constexpr size_t kLimit = size_t{64} << 20;
    ExpectBoundedCost("a 1 MB line", [&] {
        return Eval("IsValidCSVValue(Path(\"Table\\\\Long.csv\"), \"a\", 349000)") == "true" ? 0 : 1;
    }, kLimit);
    ExpectBoundedCost("100,000 rows", [&] {
        return Eval("GetCSVValue(Path(\"Table\\\\Rows.csv\"), \"k99999\", 2)") == "float 2.500000" ? 0 : 1;
    }, kLimit);
    ExpectBoundedCost("10,000 nested braces", [&] {
        // The literal reader's own bound on nesting gives the box.
        return Box("IsValidCSVValue(Path(\"Table\\\\Deep.csv\"), \"a\", 1)").rfind("no box", 0) != 0 ? 0 : 1;
    }, kLimit);
}

// Lookups answer as a fresh read of the file would, over random sequences
// of lookups (a few rows again and again, so the rows found last are met
// often, and other rows, keys and columns between them), path texts in
// other capitals, the cache cleared and the files rewritten, and the data
// folder changed: each answer against the row read from the file's text.
TEST_F(TableFileTest, LookupsAnswerAsAFreshReadOverRandomSequences) {
    std::mt19937 random(777);
    const fs::path other = m_folder.string() + "_other";
    fs::create_directories(other / "Table" / "Sub");
    fs::create_directories(m_folder / "Table" / "Sub");
    const std::string folders[] = {NativeTextToEngine(m_folder.string()) + "\\",
                                   NativeTextToEngine(other.string()) + "\\"};
    const char* const names[] = {"Table\\A.csv", "Table\\B.csv", "Table\\Sub\\A.csv"};
    const char* const spellings[][2] = {{"Table\\A.csv", "TABLE\\a.CSV"},
                                        {"Table\\B.csv", "table\\b.csv"},
                                        {"Table\\Sub\\A.csv", "TABLE\\SUB\\a.csv"}};
    auto engineFile = [&](int folder, int name) {
        std::string native = (folder ? other : m_folder).string() + "/" + names[name];
        std::replace(native.begin(), native.end(), '\\', '/');
        return fs::path(native);
    };
    // Writes random tables for both folders, keys k0..k7, values per file and round.
    std::string texts[2][3];
    auto rewrite = [&](int round) {
        for (int folder = 0; folder < 2; ++folder) {
            for (int name = 0; name < 3; ++name) {
                std::string& text = texts[folder][name];
                text.clear();
                for (int row = 0; row < 8; ++row) {
                    const bool hot = row == 3 || row == 5; // always there, with a column 1
                    if (!hot && random() % 5 == 0) continue; // a missing row
                    text += "\"k" + std::to_string(row) + "\"";
                    for (int c = random() % 4 + hot; c > 0; --c) {
                        text += ", " + std::to_string(round * 1000 + folder * 100 + name * 10 + c);
                    }
                    if (random() % 3 == 0) text += ", \"s" + std::to_string(random() % 100) + "\"";
                    text += "\r\n";
                }
                std::ofstream(engineFile(folder, name), std::ios::binary) << text;
            }
        }
    };
    // What the cache holds by the file's key, read when first asked as the
    // cache reads it: from the data folder of that time.
    std::map<std::string, CTable> read;
    int folder = 0;
    rewrite(0);
    int lookups = 0;
    for (int step = 0; step < 6000; ++step) {
        const int what = static_cast<int>(random() % 100);
        if (what == 0) { // the cache cleared and the files rewritten
            ClearTableCache();
            read.clear();
            rewrite(step);
            continue;
        }
        if (what == 1) { // the data folder changed: the tables stay cached by their keys
            folder = 1 - folder;
            SetBaseFolder(folders[folder]);
            continue;
        }
        // Mostly one of two hot lookups, else any.
        int name = static_cast<int>(random() % 3);
        int row = static_cast<int>(random() % 9);
        int column = static_cast<int>(random() % 6) - 1;
        if (what < 60) {
            name = 0;
            row = what % 2 ? 3 : 5;
            column = 1;
        }
        const CPath path(spellings[name][random() % 2]);
        const std::string fileKey = CPath(names[name]).GetKeyString();
        if (!read.count(fileKey)) {
            const std::string& text = texts[folder][name];
            ReadTableText(text.data(), text.size(), "", read[fileKey]);
        }
        const CTable::CRow want = read[fileKey].Find("k" + std::to_string(row));
        const bool present = column >= 0 && static_cast<size_t>(column) < want.size();
        const std::string key = "k" + std::to_string(row);
        ASSERT_EQ(IsTableValue(path, key, column), present) << step << " " << path.GetText() << " " << key << " " << column;
        if (present) {
            const CVariant& got = FindTableValue(path, key, column);
            ASSERT_TRUE(got.Equals(want[static_cast<size_t>(column)]))
                << step << " " << path.GetText() << " " << key << " " << column << ": " << got.ToText();
            ++lookups;
        } else {
            EXPECT_THROW(FindTableValue(path, key, column), CException_Operate) << step;
        }
    }
    EXPECT_GT(lookups, 3000);
    fs::remove_all(other);
}

// GetCSVValue read at once answers the table's own cell, the value its call
// copies, for random rows and columns of a table of every kind of value;
// a missing row or column throws the same way both ways.
TEST_F(TableFileTest, GetCSVValueAnswersTheCellItCopies) {
    Write("Cells.csv", "\"a\", 1, 50%, 1.5, \"x\", true, RGB(1, 2, 3)\r\n"
                       "\"b\", \"long text, longer than a short string keeps inline\", -7\r\n"
                       "\"c\"\r\n");
    const CModuleFunction* function = GetGameBuiltins().Find("GetCSVValue");
    ASSERT_NE(function, nullptr);
    std::mt19937 random(31);
    std::vector<CVariant> arguments(3);
    arguments[0].SetPath(CPath("Table\\Cells.csv"));
    for (int i = 0; i < 300; ++i) {
        const std::string key(1, static_cast<char>('a' + random() % 4));
        const int32_t column = static_cast<int32_t>(random() % 9) - 1;
        arguments[1].SetString(key);
        arguments[2].SetInt(column);
        CVariant copied;
        CVariant scratch;
        if (!IsTableValue(CPath("Table\\Cells.csv"), key, column)) {
            EXPECT_THROW(function->Call(copied, m_host, nullptr, arguments), CException_Operate) << key << column;
            EXPECT_THROW((void)function->Answer(scratch, m_host, nullptr, arguments), CException_Operate);
            continue;
        }
        function->Call(copied, m_host, nullptr, arguments);
        const CVariant& answer = function->Answer(scratch, m_host, nullptr, arguments);
        EXPECT_EQ(&answer, &FindTableValue(CPath("Table\\Cells.csv"), key, column)) << key << column;
        EXPECT_TRUE(answer.Equals(copied)) << key << column << ": " << copied.ToText();
        EXPECT_TRUE(scratch.IsEmpty());
    }
}

// Strings whose characters end in the byte 0x5C ("\" as a single byte),
// written as UTF-8 and converted by the platform (iconv): every value and
// key reads back as the platform's conversion of its text. Some strings
// carry an escaped quote, so both the quick scan and the literal reader
// meet them.
TEST_F(TableFileTest, TrailByteStringsReadAsThePlatformConvertsThem) {
    // Every CP932 character whose second byte is 0x5C, found by converting
    // the bytes to UTF-8 and back.
    std::vector<std::string> trailFive;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsSjisLeadByte(static_cast<unsigned char>(lead))) continue;
        const std::string bytes{static_cast<char>(lead), '\\'};
        const std::string utf8 = Cp932ToUtf8(bytes);
        std::string back;
        if (utf8 != "\xEF\xBF\xBD" && TryUtf8ToCp932(utf8, back) && back == bytes) trailFive.push_back(utf8);
    }
    ASSERT_GT(trailFive.size(), 40u); // ソ 表 能 十 予 …
    const char* const others[] = {"a", "Z", " ", ",", "x y", "\xE3\x81\x82" /* あ */, "\\\"", "'"};
    std::mt19937 random(5150);
    auto utf8String = [&] {
        std::string s;
        for (int n = 1 + random() % 4; n > 0; --n) {
            s += random() % 3 ? trailFive[random() % trailFive.size()] : others[random() % std::size(others)];
        }
        if (random() % 2) s += trailFive[random() % trailFive.size()]; // the last byte before the quote 0x5C
        return s;
    };
    // The value an escaped string stands for.
    auto unescaped = [](std::string s) {
        for (size_t at; (at = s.find("\\\"")) != std::string::npos;) s.erase(at, 1);
        return s;
    };
    for (int round = 0; round < 20; ++round) {
        std::map<std::string, std::vector<std::string>> want; // CP932 key -> CP932 values
        std::string utf8Table;
        for (int r = 0; r < 30; ++r) {
            const std::string key = utf8String() + std::to_string(r);
            utf8Table += "\"" + key + "\"";
            std::vector<std::string>& values = want[Utf8ToCp932(unescaped(key))];
            values.push_back(Utf8ToCp932(unescaped(key)));
            for (int c = 1 + random() % 4; c > 0; --c) {
                const std::string value = utf8String();
                utf8Table += ", \"" + value + "\"";
                values.push_back(Utf8ToCp932(unescaped(value)));
            }
            utf8Table += "\r\n";
        }
        const std::string name = "Trail" + std::to_string(round) + ".csv";
        Write(name, Utf8ToCp932(utf8Table));
        const CPath path("Table\\" + name);
        for (const auto& [key, values] : want) {
            for (size_t c = 0; c < values.size(); ++c) {
                const CVariant& got = FindTableValue(path, key, static_cast<int32_t>(c));
                ASSERT_EQ(got.GetCode(), kTypeString) << Cp932ToUtf8(key) << " " << c;
                EXPECT_EQ(Cp932ToUtf8(got.GetString()), Cp932ToUtf8(values[c])) << utf8Table;
                EXPECT_EQ(got.GetString(), values[c]) << Cp932ToUtf8(key) << " " << c;
            }
        }
    }
}

// Row keys that all share one std::hash value, the standard library's fixed
// string hash: 16 bytes each, the first 8 free, the last 8 solved for. The
// hash mixes each 8-byte block through an invertible map before folding it
// into its state, so after two blocks any state can be reached. Only keys
// whose bytes can stand in a quoted string are kept.
std::vector<std::string> KeysOfOneStdHash(size_t count) {
    constexpr uint64_t kMul = (uint64_t{0xc6a4a793} << 32) + 0x5bd1e995;
    constexpr uint64_t kSeed = 0xc70f6907;
    uint64_t inverse = kMul; // kMul is odd: Newton's steps give its inverse modulo 2^64
    for (int i = 0; i < 6; ++i) inverse *= 2 - kMul * inverse;
    auto shiftMix = [](uint64_t v) { return v ^ (v >> 47); }; // its own inverse
    auto mixBlock = [&](uint64_t block) { return shiftMix(block * kMul) * kMul; };
    auto unmixBlock = [&](uint64_t mixed) { return shiftMix(mixed * inverse) * inverse; };
    auto quotable = [](unsigned char c) {
        return (c >= 0x20 && c <= 0x7E && c != '"' && c != '\\') || (c >= 0xA1 && c <= 0xDF);
    };
    const uint64_t start = kSeed ^ (16 * kMul);
    const uint64_t target = 0x5eed0f7ab1e5ULL; // the state after both blocks, the same for every key
    std::vector<std::string> keys;
    for (uint64_t n = 0; keys.size() < count; ++n) {
        char text[16];
        for (int i = 0; i < 8; ++i) text[i] = static_cast<char>('0' + (n >> (5 * i)) % 32); // distinct and quotable
        uint64_t first;
        std::memcpy(&first, text, 8);
        const uint64_t second = unmixBlock(((start ^ mixBlock(first)) * kMul) ^ target);
        std::memcpy(text + 8, &second, 8);
        if (std::all_of(text + 8, text + 16, [&](char c) { return quotable(static_cast<unsigned char>(c)); })) {
            keys.emplace_back(text, 16);
        }
    }
    return keys;
}

// A table whose row keys were chosen to collide in a fixed string hash
// loads as quickly as any other: 50,000 such rows in one table.
TEST_F(TableFileTest, KeysChosenToCollideLoadQuickly) {
    const std::vector<std::string> keys = KeysOfOneStdHash(50000);
    const size_t hash = std::hash<std::string_view>()(keys.front());
    for (const std::string& key : keys) ASSERT_EQ(std::hash<std::string_view>()(key), hash) << key;
    std::string rows;
    for (size_t i = 0; i < keys.size(); ++i) rows += "\"" + keys[i] + "\", " + std::to_string(i) + "\r\n";
    Write("Collide.csv", rows);
    ExpectBoundedCost("50,000 keys of one std::hash", [&] {
        for (size_t i : {size_t{0}, size_t{4321}, keys.size() - 1}) {
            const CVariant& value = FindTableValue(CPath("Table\\Collide.csv"), keys[i], 1);
            if (value.GetCode() != kTypeInt || value.GetInt() != static_cast<int32_t>(i)) return 1;
        }
        return 0;
    });
}

} // namespace

namespace {

// Random tables written as text and read back give the rows written, the
// last row of a key winning.
TEST(TableTextTest, RandomTablesReadBack) {
    std::mt19937 random(4321);
    const char* const pieces[] = {"a", "Z", "表", "ソ", "能", ",", " ", "x y", "0", "-"};
    auto text = [&] {
        std::string s;
        for (int n = random() % 5; n > 0; --n) s += pieces[random() % std::size(pieces)];
        return s;
    };
    for (int round = 0; round < 50; ++round) {
        std::string file;
        std::map<std::string, std::vector<CVariant>> want;
        for (int r = random() % 40; r > 0; --r) {
            const std::string key = "k" + std::to_string(random() % 20) + text();
            std::vector<CVariant> row{MakeStringVariant(key)};
            std::string line = "\"" + key + "\"";
            for (int c = random() % 6; c > 0; --c) {
                CVariant value;
                switch (random() % 4) {
                case 0: value.SetInt(static_cast<int32_t>(random() % 2000000) - 1000000); break;
                case 1: value.SetFloat(static_cast<double>(static_cast<int32_t>(random() % 8000) - 4000) / 8); break;
                case 2: value.SetString(text()); break;
                default: value.SetBool(random() % 2 == 0); break;
                }
                char number[64];
                switch (value.GetCode()) {
                case kTypeInt: line += ", " + std::to_string(value.GetInt()); break;
                case kTypeFloat:
                    std::snprintf(number, sizeof number, "%.3f", value.GetFloat());
                    line += std::string(", ") + number;
                    break;
                case kTypeString: line += ", \"" + value.GetString() + "\""; break;
                default: line += value.GetBool() ? ", true" : ", false"; break;
                }
                row.push_back(value);
            }
            file += line + (random() % 2 ? "\r\n" : "\r\n\r\n");
            want[key] = row;
        }
        CTable got;
        ReadTableText(file.data(), file.size(), "", got);
        ASSERT_EQ(got.size(), want.size()) << EngineTextToNative(file);
        for (const auto& [key, row] : want) {
            const CTable::CRow read = got.Find(key);
            ASSERT_EQ(read.size(), row.size()) << EngineTextToNative(key);
            for (size_t i = 0; i < row.size(); ++i) {
                EXPECT_TRUE(read[i].Equals(row[i])) << EngineTextToNative(key) << " " << i << ": "
                                                    << EngineTextToNative(read[i].ToText());
            }
        }
    }
}

// Rows added and keys asked for in random order, few keys and often the
// same ones: each answer is the last row added under that key, or none.
TEST(TableTextTest, FindAnswersTheLastRowAddedOverRandomSequences) {
    std::mt19937 random(99);
    for (int round = 0; round < 20; ++round) {
        CTable table;
        std::map<std::string, std::vector<int32_t>> want;
        for (int step = 0; step < 2000; ++step) {
            const std::string key = "k" + std::to_string(random() % (round % 2 ? 6 : 30));
            if (random() % 4 == 0) {
                std::vector<CVariant> row{MakeStringVariant(key)};
                std::vector<int32_t>& values = want[key];
                values.clear();
                for (int c = random() % 3; c > 0; --c) {
                    values.push_back(step * 10 + c);
                    row.emplace_back().SetInt(values.back());
                }
                table.AddRow(row);
                continue;
            }
            const CTable::CRow row = table.Find(key);
            const auto known = want.find(key);
            ASSERT_EQ(row.empty(), known == want.end()) << step << " " << key;
            if (row.empty()) continue;
            ASSERT_EQ(row.size(), known->second.size() + 1) << step << " " << key;
            EXPECT_EQ(row[0].GetString(), key);
            for (size_t c = 1; c < row.size(); ++c) EXPECT_EQ(row[c].GetInt(), known->second[c - 1]) << step << key;
        }
        EXPECT_EQ(table.size(), want.size());
    }
}

// The quick scan of plain rows against the literal reader alone, over random
// tables of plain values and of everything the quick scan must leave to the
// reader (escapes, words, comments, blanks inside numbers, leading zeros,
// broken rows): the same rows, and the same boxes in the same order.
TEST(TableTextTest, TheQuickScanReadsWhatTheLiteralReaderReads) {
    std::mt19937 random(20261214);
    auto pick = [&](const auto& list) { return std::string(list[random() % std::size(list)]); };
    // CP932 text: "表" and "ソ" end in the trail byte 0x5C, "能" too.
    const char* const letters[] = {"a", "Z", "表", "ソ", "能", "x y", ",", "0", "-", "%", "'", "/", "{"};
    const char* const oddStrings[] = {"\\\"", "\\\\", "a\\", "\t", "\r\n", "\r", "\n", "表\\n"};
    const char* const oddValues[] = {
        "007",    "-007",   "+0",        "- 5",     "2.",      "2. 5",        "2 .5",  ".5",      "1.5.3",
        "50 %",   "1e5",    "12abc",     "3._",     "true",    "false",       "red",   "word",    "RGB(1, 2, 3)",
        "#fff",   "{1, 2}", "{",         "@C(a=1)", "'c'",     "\"open",      "// c",  "/* c */", "4294967297",
        "-2147483648", "1.5%%", "--5",   "+-5",     "0.0001%", "99999999999.5", "表",  "\\",      "",
        "1.5e3",  "2.5x",   "7表",      "2147483648", "-2147483649", "4294967296.5", "99999999999"};
    const char* const oddGaps[] = {",,", " ", ",\r\n", ", /* c */ ", ",\t", " , ", "\r\n,", ";"};
    const char* const lineEnds[] = {"\r\n", "\r\n", "\r\n", "\r\n\r\n", "\n", "\r", " // note\r\n", "\t\r\n"};
    auto plainNumber = [&] {
        std::string number = random() % 4 == 0 ? pick(std::array{"-", "+"}) : "";
        number += std::to_string(random() % 3 == 0 ? random() % 2147483648u : random() % 1000);
        if (random() % 3 == 0) number += "." + std::string(random() % 3, '0') + std::to_string(random() % 1000);
        if (random() % 4 == 0) number += "%";
        return number;
    };
    auto plainString = [&] {
        std::string s = "\"";
        for (int n = random() % 6; n > 0; --n) s += pick(letters);
        return s + "\"";
    };
    size_t oddRows = 0; // rows written to tables with odd pieces, and of those read quickly
    size_t oddQuickRows = 0;
    for (int round = 0; round < 600; ++round) {
        // Every third table holds nothing but plain rows.
        const int oddness = round % 3 == 0 ? 0 : 1 + static_cast<int>(random() % 20);
        auto odd = [&] { return oddness && static_cast<int>(random() % 400) < oddness; };
        std::string file = random() % 8 == 0 ? "  \r\n" : "";
        const size_t written = random() % 30;
        for (size_t r = 0; r < written; ++r) {
            file += random() % 6 == 0 ? std::string(random() % 3, ' ') : "";
            // A row may also start with anything the literal reader could
            // join to the end of the line before ("." or "%" after a number).
            file += odd() ? (random() % 2 ? plainNumber() : pick(std::array{".5", ".", "%", "%%", "-5", "// c"}))
                          : "\"k" + std::to_string(random() % 12) + "\"";
            for (int c = random() % 7; c > 0; --c) {
                file += odd() ? pick(oddGaps) : pick(std::array{", ", ",", " ,  ", ",\t"});
                if (odd()) file += pick(oddValues);
                else if (odd()) file += "\"" + pick(oddStrings) + "\"";
                else file += random() % 3 == 0 ? plainString() : plainNumber();
            }
            file += odd() ? pick(lineEnds) : (random() % 10 == 0 ? " \r\n" : "\r\n");
        }
        if (random() % 4 == 0 && file.size() > 2) file.resize(file.size() - 2); // an unterminated last line

        CMessageBoxScript boxes;
        size_t quickOnes = 0;
        auto read = [&](CTable& table, CTableScan scan) {
            quickOnes = 0;
            try {
                quickOnes = ReadTableText(file.data(), file.size(), "", table, scan);
            } catch (const CException_Abort&) {
            }
            return boxes.TakeCodes();
        };
        CTable quick;
        CTable literal;
        const std::string quickBoxes = read(quick, CTableScan::kQuick);
        if (oddness == 0) {
            EXPECT_EQ(quickOnes, written) << EngineTextToNative(file);
        }
        oddRows += oddness ? written : 0;
        oddQuickRows += oddness ? quickOnes : 0;
        ASSERT_EQ(quickBoxes, read(literal, CTableScan::kLiteralReader)) << EngineTextToNative(file);
        EXPECT_EQ(quickOnes, 0u); // the literal reader alone
        ASSERT_EQ(quick.size(), literal.size()) << EngineTextToNative(file);
        auto text = [](CTable::CRow row) {
            std::string s;
            for (const CVariant& value : row) s += EngineTextToNative(value.ToText()) + " ";
            return s;
        };
        for (size_t i = 0; i < quick.size(); ++i) {
            const CTable::CRow row = quick.RowAt(i);
            const CTable::CRow other = literal.Find(row.front().GetString());
            bool same = row.size() == other.size();
            for (size_t c = 0; same && c < row.size(); ++c) same = row[c].Equals(other[c]);
            ASSERT_TRUE(same) << text(row) << "\n  vs " << text(other) << "\nin\n" << EngineTextToNative(file);
        }
    }
    // Tables with odd pieces took both ways.
    EXPECT_GT(oddQuickRows, oddRows / 10);
    EXPECT_LT(oddQuickRows, oddRows / 2);
}

} // namespace

// A call site's memo answers as the lookup does: random calls from a few
// sites, whose path and key values are now the very values of the site's
// last call, now copies of them, now equal values made anew, now changed
// copies (which take blocks of their own), now another key or column of the
// same table, now a file that does not exist, with the cache cleared and the
// files rewritten between; each answer (or throw) against FindTableValue,
// and through GetCSVValue's call and its direct answer with the site's memo.
TEST_F(TableFileTest, ACallSiteMemoAnswersAsTheLookup) {
    std::mt19937 random(4242);
    const char* const names[] = {"Table\\A.csv", "Table\\B.csv", "Table\\None.csv"};
    auto rewrite = [&](int round) {
        for (const char* name : {"A.csv", "B.csv"}) {
            std::string text;
            for (int row = 0; row < 6; ++row) {
                if (random() % 4 == 0) continue; // a missing row
                text += "\"k" + std::to_string(row) + "\"";
                for (int c = static_cast<int>(random() % 4); c > 0; --c) text += ", " + std::to_string(round * 100 + c);
                if (random() % 2) text += ", \"s" + std::to_string(random() % 50) + "\"";
                text += "\r\n";
            }
            Write(name, text);
        }
    };
    rewrite(0);
    const CModuleFunction* function = GetGameBuiltins().Find("GetCSVValue");
    ASSERT_NE(function, nullptr);
    const CModuleFunction::DirectAnswerFn direct = function->DirectAnswer();
    ASSERT_NE(direct, nullptr);
    CMessageBoxScript boxes;
    struct Site {
        std::unique_ptr<CCallMemo> memo;
        std::vector<CVariant> arguments = std::vector<CVariant>(3);
    };
    Site sites[3];
    for (Site& site : sites) {
        site.arguments[0].SetPath(CPath(names[0]));
        site.arguments[1].SetString("k1");
        site.arguments[2].SetInt(1);
    }
    int withMemo = 0;
    for (int step = 0; step < 4000; ++step) {
        const int what = static_cast<int>(random() % 100);
        if (what == 0) {
            ClearTableCache();
            rewrite(step);
            continue;
        }
        Site& site = sites[random() % 3];
        std::vector<CVariant>& arguments = site.arguments;
        if (what < 10) { // equal values made anew
            arguments[0].SetPath(CPath(arguments[0].ReadPath()->GetText()));
            arguments[1].SetString(std::string(arguments[1].GetString()));
        } else if (what < 20) { // a copy, then changed
            CVariant key = arguments[1];
            key.AppendString(std::to_string(random() % 2));
            arguments[1] = key;
        } else if (what < 35) { // other values
            arguments[0].SetPath(CPath(names[random() % 16 == 0 ? 2 : random() % 2]));
            arguments[1].SetString("k" + std::to_string(random() % 7));
            arguments[2].SetInt(static_cast<int32_t>(random() % 6) - 1);
        } else if (what < 45) { // another key or column of the same table
            if (random() % 2) arguments[1].SetString("k" + std::to_string(random() % 7));
            else arguments[2].SetInt(static_cast<int32_t>(random() % 6) - 1);
        } else if (what < 55) { // copies of another site's values
            arguments = sites[random() % 3].arguments;
        } // else: the very values of the site's last call
        if (arguments[1].GetString().size() > 6) arguments[1].SetString("k2");
        const CPath& path = *arguments[0].ReadPath();
        const std::string& key = arguments[1].GetString();
        const int32_t column = arguments[2].GetInt();
        const bool present = IsTableValue(path, key, column);
        const bool known = site.memo != nullptr;
        if (path.GetText() == names[2]) {
            EXPECT_THROW((void)FindTableValueAt(arguments[0], arguments[1], column, site.memo), CException_Abort);
            EXPECT_THROW((void)direct(arguments, site.memo), CException_Abort);
            EXPECT_EQ(boxes.TakeCodes(), "40203-150 40203-150");
            continue;
        }
        if (!present) {
            EXPECT_THROW((void)FindTableValueAt(arguments[0], arguments[1], column, site.memo), CException_Operate);
            CVariant result;
            EXPECT_THROW(function->CallAt(result, m_host, nullptr, arguments, site.memo), CException_Operate);
            EXPECT_THROW((void)direct(arguments, site.memo), CException_Operate);
            continue;
        }
        const CVariant& want = FindTableValue(path, key, column);
        const CVariant& got = FindTableValueAt(arguments[0], arguments[1], column, site.memo);
        ASSERT_EQ(&got, &want) << step << " " << path.GetText() << " " << key << " " << column;
        CVariant result;
        function->CallAt(result, m_host, nullptr, arguments, site.memo);
        ASSERT_TRUE(result.Equals(want)) << step << ": " << result.ToText() << " " << want.ToText();
        ASSERT_EQ(&direct(arguments, site.memo), &want) << step;
        withMemo += known;
    }
    EXPECT_GT(withMemo, 500);
}
