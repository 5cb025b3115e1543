// The CreateStaticText reader: both key sets, the prototype it builds and
// the error line of each bad word.
#include "text/static/StaticTextTestSupport.h"

#include "core/CException.h"
#include "stage/create/CCreateDecorCommand.h"
#include "stage/create/CreateCommon.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CCompileContext.h"
#include "script/runtime/CScriptProgram.h"
#include "decor/commands/StageCommands.h"
#include "text/static/StaticTextCreate.h"

#include <gtest/gtest.h>

namespace {
// Compiles one CreateStaticText statement at a time inside a small script and checks either the
// prototype stored in the program or the codes of the boxes the compiler raised. SetUp installs
// the script compiler and the command sets before the test body runs. Compile wraps the statement
// in a Main method under a chosen version line and keeps the result in m_program; Prototype calls
// Compile and then searches that program for the create command. The script is not run, so the
// checks see the values as the reader left them.
class CreateStaticText : public ::testing::Test {
protected:
    void SetUp() override {
        InstallScriptCompiler();
        InstallStageCommands();
        InstallCreateCommands();
        InstallStaticTextCreateCommand();
    }

    // Compiles the statement in a script of `version`; "ok" or the box codes.
    std::string Compile(const std::string& statement, int32_t version = 604) {
        // Declared ahead of the compile, so that the boxes raised by it are recorded here and can
        // be read in the handler.
        CMessageBoxScript boxes;
        // Replaces the program of the previous call, so a pointer that Prototype returned earlier
        // must not be used after this.
        m_program = std::make_unique<CScriptProgram>();
        m_program->SetSource(CPath("Script\\Log\\Main.txt"));
        // The version line comes first and the statement is the whole body of Main; 599 gives
        // "#version 599".
        const std::string text = "#version " + std::to_string(version) + "\r\nmethod Main() {\r\n" + statement +
                                 "\r\n}\r\n";
        try {
            CCompileContext context(nullptr, nullptr, nullptr, kStageHostKind);
            CompileText(context, text, *m_program);
        } catch (const CException_Abort&) {
            // Only an abort counts as a refusal; an exception of another type leaves this function
            // and fails the test.
            return boxes.TakeCodes();
        }
        return "ok";
    }

    // The prototype of the first create command of the statement.
    const CDecorStaticText* Prototype(const std::string& statement, int32_t version = 604) {
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value. A failed
        // compile is recorded and the search still goes on, hence the null checks.
        EXPECT_EQ(Compile(statement, version), "ok") << statement;
        const CCodeBlock* block = m_program ? m_program->GlobalClass().FindMethod("Main") : nullptr;
        if (!block) return nullptr;
        for (int32_t i = 0; i < block->GetInstructionCount(); ++i) {
            // Nodes of other types give null and are passed over, so the place of the create
            // command among the instructions does not matter.
            const auto* create = dynamic_cast<const CCreateDecorCommand*>(block->GetInstruction(i)->GetNode());
            if (create) return dynamic_cast<const CDecorStaticText*>(&create->GetPrototype());
        }
        return nullptr;
    }

    // The program compiled last; it has to outlive the use of the pointer Prototype returns.
    std::unique_ptr<CScriptProgram> m_program;
};

TEST_F(CreateStaticText, PrototypeTakesTheKeys) {
    const CDecorStaticText* log = Prototype(
        "CreateStaticText(name = \"log\", z = 3, w = 300, text = \"a<BR>b\", line_space = 4, line_min = 20, "
        "char_space = 1, direction = \"Vertical\", line_align_h = \"Center\", char_align_v = \"Top\", "
        "ruby_size = 12, ruby_offset = 2, ruby_face = \"M\", ruby_break = true, indent_all = 5, indent_head = 6, "
        "indent_next = 7, indent_auto = \"「（\", forbid_head_mode = \"Evict\", forbid_head = \"、。\", "
        "forbid_head_max = 2, forbid_tail = \"「\", forbid_tail_max = 3, forbid_hang = \"。\", forbid_hang_max = 0);");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->GetDepth(), 3);
    EXPECT_EQ(log->width, 300);
    // No height was given in the statement, so it stays 0.
    EXPECT_EQ(log->height, 0);
    EXPECT_FALSE(log->horizontal);
    EXPECT_FALSE(log->fixedExtent) << "the width does not fix vertical text";
    // Alignment words are stored as codes: "Center" becomes 3 here, and "Right" in the older set
    // below becomes 4.
    EXPECT_EQ(log->lineAlignH, 3);
    EXPECT_EQ(log->charAlignV, 1);
    EXPECT_EQ(log->lineSpace, 4);
    EXPECT_EQ(log->lineMin, 20);
    EXPECT_EQ(log->charSpace, 1);
    EXPECT_EQ(log->rubySize, 12);
    EXPECT_EQ(log->rubyFace, "M");
    EXPECT_TRUE(log->rubyBreak);
    EXPECT_EQ(log->indentAll, 5);
    // The string is split into characters, not bytes: two brackets make two members of the set.
    EXPECT_EQ(log->indentAuto, (std::set<std::string>{"「", "（"}));
    EXPECT_EQ(log->forbidHeadMode, 3);
    EXPECT_EQ(log->forbidHead, (std::set<std::string>{"、", "。"}));
    EXPECT_EQ(log->forbidHeadMax, 2);
    EXPECT_EQ(log->forbidTailMax, 3);
    EXPECT_EQ(log->forbidHangMax, 0);
    EXPECT_EQ(log->text, "a<BR>b");
    EXPECT_FALSE(log->focusEvents) << "a script's log raises no focus events";
    EXPECT_FALSE(log->squeezeLeftColumn) << "and draws at full width";
    EXPECT_EQ(log->GetEntryCount(), 0u) << "laid out when activated";
    // The older set: "h_align"/"v_align", line_min 16, ruby_break on.
    const CDecorStaticText* old =
        Prototype("CreateStaticText(name = \"log\", w = 200, h_align = \"Right\", text = \"x\");", 599);
    // From here on the first prototype is gone with its program; only the second may be read.
    ASSERT_NE(old, nullptr);
    // The direction is left at its default, and now the width of 200 does fix the extent, unlike
    // in the vertical case above.
    EXPECT_TRUE(old->fixedExtent);
    EXPECT_EQ(old->lineAlignH, 4);
    EXPECT_EQ(old->lineMin, 16);
    EXPECT_TRUE(old->rubyBreak);
}

TEST_F(CreateStaticText, BadWordsAreRefusedWhenCompiling) {
    struct Case {
        const char* statement;
        const char* want;
    };
    // The last row takes the same key with a word that is known, which shows that the first two
    // are refused for their word and not for the key.
    const Case cases[] = {
        {"CreateStaticText(name = \"l\", forbid_head_mode = \"Pack\");", "20571-2415"},
        {"CreateStaticText(name = \"l\", forbid_head_mode = \"Push\");", "20571-2415"},
        {"CreateStaticText(name = \"l\", w = \"Wide\");", "20571-463"},
        {"CreateStaticText(name = \"l\", style = \"NoSuchStyle\");", "20566-640"},
        {"CreateStaticText(name = \"l\", forbid_head_mode = \"Evict\", text = \"a\");", "ok"},
    };
    for (const Case& c : cases) EXPECT_EQ(Compile(c.statement), c.want) << c.statement;
    // The older set has no forbidden-head mode.
    EXPECT_NE(Compile("CreateStaticText(name = \"l\", forbid_head_mode = \"Hang\");", 599), "ok");
}
} // namespace
