#include "ArchivePacker.h"
#include "RuntimeTestSupport.h"

#include "core/ArchiveReader.h"
#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "core/CPath.h"
#include "core/TempFolder.h"
#include "script/runtime/PersistentDeclarations.h"
#include "script/runtime/ShareVariables.h"
#include "script/runtime/VectorDimensions.h"
#include "script/value/CBuiltinFunction.h"
#include "script/value/ScriptContainers.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {
class ShareFileTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        m_declarations.share.FindOrAdd("Count").Set(CTypeInfo(kTypeInt), MakeIntVariant(3));
        m_declarations.share.FindOrAdd("Name").Set(CTypeInfo(kTypeString), MakeStringVariant("abc"));
        m_variables.Reset(m_declarations);
    }

    CPath File() const { return CPath(Base() + "save\\Share.dat"); }

    // A saved file with a changed value, as raw bytes.
    std::string SavedBytes() {
        m_variables.table.SetMemberInt("Count", 77);
        EXPECT_EQ(SaveShareFile(m_variables, File()), 0);
        return ReadNative("save\\Share.dat");
    }

    int LoadBytes(const std::string& bytes, CShareVariables& into) {
        WriteNative("save\\Share.dat", bytes);
        return LoadShareFile(into, File(), m_declarations.share);
    }

    CPersistentDeclarations m_declarations;
    CShareVariables m_variables;
};

std::string Patched(std::string bytes, size_t at, uint8_t value) {
    bytes[at] = static_cast<char>(value);
    return bytes;
}
} // namespace

TEST_F(ShareFileTest, RoundTripMarksSavedOnlyAfterTheWrite) {
    EXPECT_FALSE(m_variables.IsChanged());
    const std::string bytes = SavedBytes();
    EXPECT_FALSE(m_variables.IsChanged());
    ASSERT_GT(bytes.size(), 56u);
    EXPECT_EQ(bytes.substr(0, 8), "SharData");
    EXPECT_EQ(bytes[8], 100);
    EXPECT_FALSE(std::filesystem::exists(Native("save\\Share.dat.tmp")));

    CShareVariables loaded;
    loaded.Reset(m_declarations);
    ASSERT_EQ(LoadShareFile(loaded, File(), m_declarations.share), 0);
    EXPECT_EQ(loaded.table.Find("Count")->GetValue().GetInt(), 77);
    EXPECT_EQ(loaded.table.Find("Name")->GetValue().GetString(), "abc");
    EXPECT_FALSE(loaded.IsChanged());
    EXPECT_TRUE(loaded.table.Equals(m_variables.table));

    // A write that fails (the base folder is not a place to write) leaves
    // the table changed, so the next occasion tries again.
    m_variables.table.SetMemberInt("Count", 5);
    EXPECT_NE(SaveShareFile(m_variables, CPath(Base() + "Share.dat")), 0);
    EXPECT_TRUE(m_variables.IsChanged());
}

TEST_F(ShareFileTest, SavingTwiceScramblesByContent) {
    const std::vector<uint8_t> a = BuildShareFile(m_variables);
    CShareVariables other = m_variables;
    other.table.SetMemberInt("Count", 4);
    const std::vector<uint8_t> b = BuildShareFile(other);
    ASSERT_EQ(a.size(), b.size());
    // The running key carries a change to every later byte and the check word.
    EXPECT_NE(std::memcmp(a.data() + a.size() - 4, b.data() + b.size() - 4, 4), 0);
}

TEST_F(ShareFileTest, ForeignAndDamagedFilesGiveTheirCodes) {
    const std::string good = SavedBytes();
    CShareVariables target;
    target.Reset(m_declarations);
    const CScriptStruct before = target.table;

    EXPECT_EQ(LoadShareFile(target, CPath(Base() + "save\\Missing.dat"), m_declarations.share), 1);
    EXPECT_EQ(LoadBytes(Patched(good, 0, 'X'), target), 2);
    EXPECT_EQ(LoadBytes(Patched(good, 8, 101), target), 3);
    EXPECT_EQ(LoadBytes(good.substr(0, 11), target), 4);
    EXPECT_EQ(LoadBytes(good.substr(0, 14), target), 5);
    // The integrity word and every byte of the check word are vouched for.
    for (size_t at : {size_t{12}, size_t{13}, size_t{14}, size_t{15}, good.size() - 4, good.size() - 3,
                      good.size() - 2, good.size() - 1}) {
        EXPECT_EQ(LoadBytes(Patched(good, at, static_cast<uint8_t>(good[at] ^ 0x40)), target), 5) << at;
    }
    EXPECT_TRUE(target.table.Equals(before));

    // Declarations that gained a variable since the file was written.
    CPersistentDeclarations grown = m_declarations;
    grown.share.FindOrAdd("Extra").Set(CTypeInfo(kTypeInt), MakeIntVariant(0));
    WriteNative("save\\Share.dat", good);
    EXPECT_EQ(LoadShareFile(target, File(), grown.share), 100);
}

TEST_F(ShareFileTest, EverySingleByteChangeAndTruncationIsSafe) {
    const std::string good = SavedBytes();
    for (size_t at = 0; at < good.size(); ++at) {
        for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
            CShareVariables target;
            target.Reset(m_declarations);
            const int code = LoadBytes(Patched(good, at, static_cast<uint8_t>(good[at] ^ flip)), target);
            // A change deep in the body may garble a value yet decode to a
            // table of the right layout; that table is used as it reads.
            EXPECT_TRUE(code == 0 || code == 2 || code == 3 || code == 5 || code == 100) << at << " " << code;
            if (code == 0) {
                EXPECT_TRUE(target.table.HasSameLayout(m_declarations.share));
            }
        }
    }
    for (size_t size = 0; size < good.size(); ++size) {
        CShareVariables target;
        target.Reset(m_declarations);
        const int code = LoadBytes(good.substr(0, size), target);
        EXPECT_TRUE(code == 1 || code == 4 || code == 5) << size << " " << code;
    }
}

// Bodies that pass the check word but hold garbage reach the table reader,
// which must refuse them by code, never by a crash.
TEST_F(ShareFileTest, SealedGarbageBodiesAreRefusedByCode) {
    CBinaryStream plain(true);
    m_variables.Serialize(plain);
    const std::vector<uint8_t> body = plain.Buffer();
    std::mt19937 random(7);
    for (size_t cut = 0; cut <= body.size(); ++cut) {
        std::vector<uint8_t> bytes(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(cut));
        CShareVariables target;
        const int code = ReadShareFile(target, SealShareBody(bytes), m_declarations.share);
        EXPECT_TRUE(code == 0 || code == 5 || code == 100) << cut;
        EXPECT_EQ(code == 0, cut == body.size()) << cut;
    }
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = body;
        for (int n = 0; n < 3; ++n) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        CShareVariables target;
        const int code = ReadShareFile(target, SealShareBody(bytes), m_declarations.share);
        EXPECT_TRUE(code == 0 || code == 5 || code == 100) << round;
    }
}

TEST_F(ShareFileTest, ScramblerRoundTrip) {
    uint8_t bytes[64];
    for (int i = 0; i < 64; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    uint8_t copy[64];
    std::memcpy(copy, bytes, sizeof bytes);
    const uint32_t final = ScrambleShareBody(0x12345678u, bytes, sizeof bytes);
    EXPECT_NE(std::memcmp(bytes, copy, sizeof bytes), 0);
    ScrambleShareBody(final, bytes, sizeof bytes);
    UnscrambleShareBody(final, bytes, sizeof bytes);
    // Only the low 16 bits of the state matter.
    UnscrambleShareBody(0xFFFF5678u, bytes, sizeof bytes);
    EXPECT_EQ(std::memcmp(bytes, copy, sizeof bytes), 0);
}

namespace {
// The fatal box lines of a declaration text that is refused.
std::vector<int> RefusalLines(const std::string& text) {
    CMessageBoxScript boxes;
    CPersistentDeclarations declarations;
    std::vector<int> lines;
    try {
        ReadPersistentDeclarations(declarations, text);
    } catch (const CException_Abort&) {
        for (const CMessageBoxRequest& box : boxes.Shown()) {
            const size_t at = box.text.find("-20448-");
            if (at != std::string::npos) lines.push_back(std::atoi(box.text.c_str() + at + 7));
        }
    }
    return lines;
}
} // namespace

TEST(PersistentDeclarations, ReadsShareAndPlayVariables) {
    CPersistentDeclarations declarations;
    ReadPersistentDeclarations(declarations,
                               "// comment\r\nshare int $Count = 3;\r\nplay string $Name;\r\n"
                               "share variant $Any = \"x\";\r\nshare float $F = -1.5;\r\nshare int $V[2];\r\n");
    ASSERT_NE(declarations.share.Find("Count"), nullptr);
    EXPECT_EQ(declarations.share.Find("Count")->GetValue().GetInt(), 3);
    ASSERT_NE(declarations.play.Find("Name"), nullptr);
    EXPECT_EQ(declarations.play.Find("Name")->GetValue().GetString(), "");
    EXPECT_EQ(declarations.share.Find("Any")->GetType().GetCode(), kTypeVariant);
    EXPECT_EQ(declarations.share.Find("F")->GetValue().GetFloat(), -1.5);
    const CVariant& vector = declarations.share.Find("V")->GetValue();
    ASSERT_EQ(vector.GetCode(), kTypeVector);
    EXPECT_TRUE(MatchesVectorDimensions({2}, vector));

    CShareVariables variables;
    variables.Reset(declarations);
    EXPECT_EQ(variables.table.GetMemberCount(), 4);
    EXPECT_FALSE(variables.IsChanged());
}

// Checking a vector's dimensions only reads it, so copies taken before and
// after still share its elements; giving one copy its dimensions changes
// that copy alone, and leaves it free to be shared again.
TEST(VectorDimensions, ReadingKeepsCopiesSharedAndApplyingChangesOneValue) {
    const CTypeInfo type = CTypeInfo::MakeContainerType(kTypeVector, CTypeInfo(kTypeInt));
    CScriptVector vector{CTypeInfo(kTypeInt)};
    vector.PushBack(MakeIntVariant(1));
    vector.PushBack(MakeIntVariant(2));
    CVariant value;
    value.SetVector(vector, CTypeInfo(kTypeInt));
    const CVariant before = value;
    EXPECT_TRUE(MatchesVectorDimensions({2}, value));
    EXPECT_FALSE(MatchesVectorDimensions({3}, value));
    const CVariant after = value;
    EXPECT_TRUE(value.SharesObjectWith(before));
    EXPECT_TRUE(value.SharesObjectWith(after));

    ApplyVectorDimensions({4}, type, value);
    EXPECT_TRUE(MatchesVectorDimensions({4}, value));
    EXPECT_TRUE(MatchesVectorDimensions({2}, before));
    EXPECT_FALSE(value.SharesObjectWith(before));
    const CVariant later = value;
    EXPECT_TRUE(later.SharesObjectWith(value));
}

TEST(PersistentDeclarations, RefusalsNameTheirLine) {
    struct Case { const char* text; int line; };
    const Case cases[] = {
        {"share int $Count = \"a\";", 164}, {"play int $A; share int $A;", 169}, {"share int $A; share int $A;", 167},
        {"keep int $A;", 104},              {"share int A;", 126},               {"share int $A", 154},
        {"share void $A;", 160},            {"share nothing $A;", 158},          {"share int $A = ;", 142},
        {"42", 109},                        {"share int $;", 129},               {"share 5", 123},
    };
    for (const Case& c : cases) {
        const std::vector<int> lines = RefusalLines(c.text);
        // The refusal's own box only: one fault, one box.
        ASSERT_EQ(lines.size(), 1u) << c.text;
        EXPECT_EQ(lines[0], c.line) << c.text;
    }
}

// A declaration asking for more elements than any table may hold (each size
// or their product, which must not wrap) is refused cheaply, in a box that
// names the file, the line and the size asked.
TEST(PersistentDeclarations, OversizedArraysAreRefusedWithFileLineAndSize) {
    struct Case {
        const char* line;
        const char* asked;
    };
    const Case cases[] = {
        {"share int $Big[30000][30000];", "900000000"},
        {"play int $Wrap[65536][65536][65536][65536][65536];", "4294967296"},
        {"share int $Long[99999999999];", "99999999999"},
        {"share int $Wide[2000000];", "2000000"},
    };
    for (const Case& c : cases) {
        CMessageBoxScript boxes;
        CPersistentDeclarations declarations;
        EXPECT_THROW(ReadPersistentDeclarations(declarations, std::string("share int $A;\r\n") + c.line,
                                                "System\\Data.def"),
                     CException_Abort)
            << c.line;
        ASSERT_EQ(boxes.Shown().size(), 1u) << c.line;
        const std::string& text = boxes.Shown()[0].text;
        EXPECT_NE(text.find("System\\Data.def (2)"), std::string::npos) << text;
        EXPECT_NE(text.find(c.asked), std::string::npos) << text;
    }
    CPersistentDeclarations declarations;
    ReadPersistentDeclarations(declarations, "play int $Grid[][1048576];");
    ASSERT_NE(declarations.play.Find("Grid"), nullptr);
}

namespace {
// A test host that keeps the hosts' own fallback to the share variables.
class CShareHost final : public CTestHost {
public:
    CTypedVariable* FindGlobalVariable(const CQualifiedName& name) override {
        return CScriptHostBase::FindGlobalVariable(name);
    }
};
} // namespace

// Script hosts reach the share variables as the last step of name
// resolution, by plain name only.
TEST(ShareVariables, HostsFindThemByName) {
    CPersistentDeclarations declarations;
    declarations.share.FindOrAdd("Count").Set(CTypeInfo(kTypeInt), MakeIntVariant(3));
    CShareVariables& shared = GetShareVariables();
    shared.Reset(declarations);

    CShareHost host;
    CVariableProvider& variables = host.GetVariableProvider();
    EXPECT_EQ(variables.FindVariable(CQualifiedName("Count")), shared.table.Find("Count"));
    EXPECT_EQ(variables.FindGlobalVariable(CQualifiedName("Count", kGlobalQualifier)), shared.table.Find("Count"));
    EXPECT_EQ(variables.FindGlobalVariable(CQualifiedName("Count", "m")), nullptr);
    EXPECT_EQ(variables.FindVariable(CQualifiedName("Missing")), nullptr);

    CVariant value;
    host.Evaluate(value, Assign("Count", Add(Var("Count"), Const(MakeIntVariant(4)))));
    EXPECT_EQ(shared.table.Find("Count")->GetValue().GetInt(), 7);
    EXPECT_TRUE(shared.IsChanged());
    shared.Reset(CPersistentDeclarations());
}

// "System/Data.def" comes from the packed archive of the "System" folder;
// a loose file of that name is not read.
TEST_F(ShareFileTest, DeclarationsComeFromTheSystemArchive) {
    ForgetArchives();
    const std::string text = "share int $Count = 3;\r\nplay string $Name;\r\n";
    WriteNative("System\\Data.def", text);
    {
        CMessageBoxScript boxes;
        CPersistentDeclarations declarations;
        EXPECT_THROW(LoadPersistentDeclarations(declarations, CPath("System\\Data.def")), CException_Abort);
        ASSERT_FALSE(boxes.Shown().empty());
        EXPECT_NE(boxes.Shown()[0].text.find("-20448-54 "), std::string::npos);
    }
    const std::vector<uint8_t> archive =
        BuildArchive("System.dat", {{"Data.def", std::vector<uint8_t>(text.begin(), text.end())}});
    WriteNative("System.dat", std::string(archive.begin(), archive.end()));
    ForgetArchives();
    CPersistentDeclarations declarations;
    LoadPersistentDeclarations(declarations, CPath("System\\Data.def"));
    ASSERT_NE(declarations.share.Find("Count"), nullptr);
    EXPECT_EQ(declarations.share.Find("Count")->GetValue().GetInt(), 3);
    EXPECT_NE(declarations.play.Find("Name"), nullptr);
    ForgetArchives();
}
