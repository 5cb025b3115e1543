/*
 * Compiles scripts held in a small archive inside a temporary folder, with a recording function
 * standing in for the declaration parser. A compile goes from a path to the archive's text or,
 * failing that, its token file, and on to a lexer, which the recorder drains into g_record for the
 * tests to compare. The same record tells the recorder whether to fail afterwards, so a test sets
 * the action before it compiles. SetUp resets the parser, the archives and the record, so that no
 * test sees what another one left.
 */
#include "RuntimeTestSupport.h"

#include "ArchivePacker.h"
#include "core/ArchiveReader.h"
#include "core/CLexer.h"
#include "core/CTokenStreamLexer.h"
#include "core/ErrorCause.h"
#include "core/TempFolder.h"
#include "script/runtime/CCompileContext.h"

namespace {
// What the stand-in declaration parser saw, and what it should do.
struct CParserRecord {
    std::vector<std::string> tokens;
    // Read on entry, before the recorder overwrites the mode; the same holds for the define
    // counts.
    std::vector<int32_t> blockModes;
    std::vector<size_t> defineCounts;
    // Carried out only after the tokens have been read, so a failing run still records what it
    // saw.
    enum class EAction { kRead, kThrowOperate, kShowFatal } action = EAction::kRead;
};
CParserRecord g_record;

// Takes its readings first and then dirties the context with mode 7 and a define. A second file
// compiled in the same context would record 7 and a count of 1 if the context did not start
// afresh.
void RecordingParser(CCompileContext& context, CLexer& lexer, CScriptProgram&) {
    g_record.blockModes.push_back(context.GetBlockMode());
    g_record.defineCounts.push_back(context.Defines().size());
    context.SetBlockMode(7);
    context.Defines()["X"] = "1";
    // The loop condition itself fetches the token: reading stops at the end of the text or at the
    // first code below kInteger, and that token is not recorded.
    std::string text;
    while (!lexer.IsEnd() && lexer.NextToken(text) >= LexerCode::kInteger) g_record.tokens.push_back(text);
    if (g_record.action == CParserRecord::EAction::kThrowOperate) throw CException_Operate();
    if (g_record.action == CParserRecord::EAction::kShowFatal) {
        ThrowFatalError(20567, 1, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました");
    }
}

CPackMember Member(const std::string& name, const std::string& text) {
    return {name, std::vector<uint8_t>(text.begin(), text.end())};
}

// Builds the token-file form of a script from its text. The check is an EXPECT because an ASSERT
// cannot be used in a function that returns a value.
CPackMember TokenMember(const std::string& name, const std::string& text) {
    std::vector<CTokenRecord> records;
    int32_t errorLine = 0;
    EXPECT_EQ(TokenizeText(text, true, records, errorLine), 0);
    return {name, BuildTokenSetImage(records)};
}

class CCompileContextTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        // Comes before the new Script.dat is written, so that an archive remembered under the same
        // name cannot answer for it.
        ForgetArchives();
        SetDeclarationParser(RecordingParser);
        g_record = CParserRecord();
        // Main exists in both forms with different contents, so choosing the token file by mistake
        // would show up as "stale tokens". Tokens exists only as a token file, and Disk.txt below
        // only outside the archive.
        const std::vector<uint8_t> archive =
            BuildArchive("Script.dat", {Member("Main.txt", "method Main"), TokenMember("Main.tkn", "stale tokens"),
                                        TokenMember("Tokens.tkn", "function Other")});
        // The string is built from iterators, which keeps zero bytes in the archive image.
        WriteNative("Script.dat", std::string(archive.begin(), archive.end()));
        WriteNative("Script\\Disk.txt", "method Disk");
    }
    void TearDown() override {
        SetDeclarationParser(nullptr);
        ForgetArchives();
        CTempFolderTest::TearDown();
    }

    // Uses a new program and context for each call, so only g_record carries anything from one
    // compile to the next.
    void Compile(const std::string& path) {
        CScriptProgram program;
        CCompileContext context(nullptr, nullptr, nullptr, kStageHostKind);
        context.CompileFile(CPath(path), &program, 0);
    }
};
} // namespace

// Both requests name a .txt file. Main has text in the archive and is read from there; Tokens has
// none, so Tokens.tkn supplies its tokens.
TEST_F(CCompileContextTest, TextFromTheArchiveElseTheTokenFile) {
    Compile("Script\\Main.txt");
    EXPECT_EQ(g_record.tokens, std::vector<std::string>({"method", "Main"}));
    // The recorder appends, so the first script's tokens must go before the second compile.
    g_record.tokens.clear();
    Compile("Script\\Tokens.txt");
    EXPECT_EQ(g_record.tokens, std::vector<std::string>({"function", "Other"}));
}

// A script saved as UTF-8, or with LF-only lines and a comment that would
// hide the lines after it, is named as such by every compile; CP932 with
// CR LF, and LF-only text without a comment, pass silently.
TEST_F(CCompileContextTest, ScriptsSavedOtherwiseAreNamed) {
    InstallErrorCauseReporting();
    struct Case {
        const char* text;
        // Null means that the warning count must stay as it was.
        const char* warning;
    };
    const Case cases[] = {
        {"method Main\r\n// ok\r\n", nullptr},
        {"method Main\nmethod Other\n", nullptr},
        {"// note\nmethod Main\n", "Script/Form.txt ends its lines with LF only from line 1"},
        {"method Main\r\n// \xE6\x97\xA5\xE6\x9C\xAC\r\n", "Script/Form.txt holds UTF-8 text from line 2"},
    };
    for (const Case& c : cases) {
        // Each pass writes another archive under the same name, so the previous one has to be
        // forgotten first.
        ForgetArchives();
        const std::vector<uint8_t> archive = BuildArchive("Script.dat", {Member("Form.txt", c.text)});
        WriteNative("Script.dat", std::string(archive.begin(), archive.end()));
        // The count runs on across the cases, so each case compares against its own starting
        // value.
        const int before = GetAuthorWarningCount();
        testing::internal::CaptureStderr();
        Compile("Script\\Form.txt");
        const std::string errors = testing::internal::GetCapturedStderr();
        if (!c.warning) {
            EXPECT_EQ(GetAuthorWarningCount(), before) << errors;
            continue;
        }
        EXPECT_EQ(GetAuthorWarningCount(), before + 1) << errors;
        EXPECT_NE(errors.find(c.warning), std::string::npos) << errors;
    }
}

// One context compiles both files here, unlike in Compile. The recorder leaves mode 7 and X behind
// after Main, yet both readings must be mode 1 and no defines.
TEST_F(CCompileContextTest, EachFileStartsFresh) {
    CScriptProgram program;
    CCompileContext context(nullptr, nullptr, nullptr, kStageHostKind);
    context.CompileFile(CPath("Script\\Main.txt"), &program, 0);
    // The recorder added X during this compile, so the defines are already empty again when
    // CompileFile returns.
    EXPECT_TRUE(context.Defines().empty());
    context.CompileFile(CPath("Script\\Tokens.txt"), &program, 0);
    EXPECT_EQ(g_record.blockModes, std::vector<int32_t>({1, 1}));
    EXPECT_EQ(g_record.defineCounts, std::vector<size_t>({0, 0}));
    // The base folder follows the file compiled last and ends with a backslash.
    EXPECT_EQ(context.GetBaseFolder(), CPath("Script\\Tokens.txt").GetDirectory() + "\\");
}

TEST_F(CCompileContextTest, FailuresShowOneBoxEach) {
    // A plain file on disk is not read: scripts come from archives only.
    InstallErrorCauseReporting();
    testing::internal::CaptureStderr();
    ExpectFatal([&] { Compile("Script\\Disk.txt"); }, 20566, 155, "Load Error");
    // The cause names the script and where it was looked for.
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("the script Script/Disk.txt is missing: it is not in the archive Script.dat, and there is "
                          "no token file Script/Disk.tkn"),
              std::string::npos)
        << errors;
    ExpectFatal([&] { Compile(""); }, 20566, 71);

    // An operate exception from the parser shows no box itself; the compile turns it into one
    // "Script Error" box and an abort.
    g_record.action = CParserRecord::EAction::kThrowOperate;
    {
        CMessageBoxScript boxes;
        EXPECT_THROW(Compile("Script\\Main.txt"), CException_Abort);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].caption, "Script Error");
        EXPECT_NE(boxes.Shown()[0].text.find("-20566-171 ["), std::string::npos);
        // The abort flag outlives the box script, so it is put back before the next compile.
        IsAborting = false;
    }
    // The compiler's own box is the only one: the abort passes through.
    g_record.action = CParserRecord::EAction::kShowFatal;
    {
        CMessageBoxScript boxes;
        EXPECT_THROW(Compile("Script\\Main.txt"), CException_Abort);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        // This caption comes from the recorder's own fatal error; a second wrapping would have
        // added a "Script Error" box.
        EXPECT_EQ(boxes.Shown()[0].caption, "Sintax Error");
        IsAborting = false;
    }
}

// One host object fills all three provider roles. The checks run inside the parser callback, where
// the scopes and the program are those of a compile in progress.
TEST_F(CCompileContextTest, ProvidersAnswerAtCompileTime) {
    CTestHost host;
    host.m_share.SetMemberInt("shared", 1);
    CScriptProgram program;
    // The global g is 2 and the local one declared in the callback is 3, which shows which of them
    // a lookup finds.
    program.GlobalClass().Members().SetMemberInt("g", 2);
    AddFunction(program, "f", kTypeString).AddParameter("n", CTypeInfo(kTypeInt));
    program.ClassTypes()["P"] = std::make_unique<CScriptClass>();
    CCompileContext context(&host, &host, &host, kStageHostKind);
    SetDeclarationParser([](CCompileContext& c, CLexer&, CScriptProgram&) {
        c.GetScopes().PushFunction();
        c.GetScopes().Declare("g", CTypedVariable(CTypeInfo(kTypeInt), MakeIntVariant(3)));
        EXPECT_EQ(c.FindVariable(CQualifiedName("g"))->GetValue().GetInt(), 3); // locals first
        EXPECT_EQ(c.FindVariable(CQualifiedName("shared"))->GetValue().GetInt(), 1);
        EXPECT_EQ(c.FindVariable(CQualifiedName("none")), nullptr);
        EXPECT_NE(c.FindStructType("P"), nullptr);
        CTypeInfo type;
        c.GetFunctionType(type, CQualifiedName("f"), {CTypeInfo(kTypeInt)});
        EXPECT_EQ(type.GetCode(), kTypeString);
        // A known function with a missing argument throws, while an unknown name only sets the
        // type to kTypeEmpty. The type still holds kTypeString from the earlier call, so the later
        // check proves that it is overwritten.
        EXPECT_THROW(c.GetFunctionType(type, CQualifiedName("f"), {}), CException_Operate);
        c.GetFunctionType(type, CQualifiedName("nothing"), {});
        EXPECT_EQ(type.GetCode(), kTypeEmpty);
        EXPECT_EQ(c.GetHostKind(), kStageHostKind);
    });
    context.CompileFile(CPath("Script\\Main.txt"), &program, 0);
    // The local g hid the global one without changing it.
    EXPECT_EQ(program.GlobalClass().Members().Find("g")->GetValue().GetInt(), 2);
}
