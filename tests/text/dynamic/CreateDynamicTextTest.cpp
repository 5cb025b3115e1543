// The CreateDynamicText reader: the error line of each bad key, the prototype
// a good statement builds, and a scene that creates a message window and
// feeds it with TextAdd and TextClear.
#include "../../decor/commands/CommandTestSupport.h"

#include "stage/create/CCreateDecorCommand.h"
#include "stage/create/CreateCommon.h"
#include "core/CException.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CCompileContext.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptHost.h"
#include "decor/commands/StageCommands.h"
#include "decor/steps/StepCommands.h"
#include "text/dynamic/CDecorDynamicText.h"

namespace {
// Compiles CreateDynamicText statements and checks what comes of them, first as error codes, then
// as a prototype object, then in a running scene. The fixture installs the create commands before
// a test body starts. Compile wraps a statement in a script and gives its codes or "ok"; Prototype
// builds on it and digs the decor out of the compiled Main, so that a test can read its fields
// directly. The scene test does not use the fixture: it installs the commands itself and drives a
// script frame by frame.
class CreateDynamicText : public CCommandTest {
protected:
    void SetUp() override {
        CCommandTest::SetUp();
        InstallCreateCommands();
        InstallDynamicTextCreateCommand();
    }
    // Compiles the statement inside Main of a script of `version`: the
    // fault's codes, or "ok".
    std::string Compile(const std::string& statement, int32_t version = 604) { return ErrorOf(statement, version); }
    // Gives nullptr when the statement does not compile or no create command is found. The pointer
    // leads into the compiled program and is no copy, so read it before compiling another
    // statement.
    const CDecorDynamicText* Prototype(const std::string& statement, int32_t version = 604) {
        if (Compile(statement, version) != "ok") return nullptr;
        const CCodeBlock* block = m_program->GlobalClass().FindMethod("Main");
        for (int32_t i = 0; block && i < block->GetInstructionCount(); ++i) {
            // Main may hold other instructions. The first create command ends the search, and the
            // cast after it gives nullptr if that command builds another kind of decor.
            const auto* create = dynamic_cast<const CCreateDecorCommand*>(block->GetInstruction(i)->GetNode());
            if (create) return dynamic_cast<const CDecorDynamicText*>(&create->GetPrototype());
        }
        return nullptr;
    }
};

// The last case is the counterpart of the bad ones: two well-formed pairs in replace and the mode
// "Evict" compile. A second colon in a pair and a pair without a colon give the same code.
TEST_F(CreateDynamicText, ErrorLines) {
    struct Case {
        const char* statement;
        const char* want;
    };
    const Case cases[] = {
        {"CreateDynamicText(name = \"m\", forbid_head_mode = \"Pack\");", "20571-2153"},
        {"CreateDynamicText(name = \"m\", forbid_head_mode = \"Push\");", "20571-2153"},
        {"CreateDynamicText(name = \"m\", replace = \"a:b:c\");", "20571-2258"},
        {"CreateDynamicText(name = \"m\", replace = \"a:b,c\");", "20571-2258"},
        {"CreateDynamicText(name = \"m\", w = \"Wide\");", "20571-463"},
        {"CreateDynamicText(name = \"m\", direction = \"Diagonal\");", "20571-446"},
        {"CreateDynamicText(name = \"m\", ruby_timing = \"Later\");", "20571-141"},
        {"CreateDynamicText(name = \"m\", line_align_h = \"Top\");", "20571-226"},
        {"CreateDynamicText(text = \"a\");", "20571-542"},
        {"CreateDynamicText(name = \"m\", w = 300, replace = \"$a:x,$b:y\", forbid_head_mode = \"Evict\");", "ok"},
    };
    for (const Case& c : cases) EXPECT_EQ(Compile(c.statement), c.want) << c.statement;
}

TEST_F(CreateDynamicText, PrototypesCarryTheKeys) {
    const auto* text = Prototype(
        "CreateDynamicText(name = \"m\", z = 3, w = 300, line_space = 4, forbid_head = \"、。\", "
        "forbid_tail = \"「\", forbid_head_mode = \"Evict\", indent_auto = \"「\", replace = \"$n:名\", "
        "shadow_color = #102030, shadow_thick = 3, base_size = 20, line_align_h = \"Center\");");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetDepth(), 3);
    EXPECT_EQ(text->width, 300);
    // No key names wrap. It is on here, where w = 300 is given, and off in the older statement
    // below, which has no w.
    EXPECT_TRUE(text->wrap);
    EXPECT_EQ(text->lineSpace, 4);
    // The set holds characters, not bytes: "、。" makes two entries although each mark takes several
    // bytes.
    EXPECT_EQ(text->forbidHead.size(), 2u);
    EXPECT_EQ(text->forbidTail.count("「"), 1u);
    EXPECT_EQ(text->forbidHeadMode, 3);
    EXPECT_EQ(text->replacements.at("$n"), "名");
    // The six digits of #102030 gain a full alpha byte, and the shadow keys land in the frame
    // fields of the style.
    EXPECT_EQ(text->baseStyle.frame_color, 0xFF102030u);
    EXPECT_EQ(text->baseStyle.frame_thick, 3);
    EXPECT_EQ(text->baseStyle.size, 20);
    EXPECT_EQ(text->lineAlignH, 3);
    EXPECT_EQ(text->sizeMode, CDecorDynamicText::kSizeCellsAndBox);
    // Older scripts: the old key set and its defaults.
    const auto* old = Prototype("CreateDynamicText(name = \"m\", base = \"<B>\", h_align = \"Right\");", 599);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->baseText, "<B>");
    EXPECT_EQ(old->lineAlignH, 4);
    EXPECT_EQ(old->lineMin, 16);
    EXPECT_TRUE(old->rubyBreak);
    EXPECT_FALSE(old->wrap);
    EXPECT_EQ(old->sizeMode, CDecorDynamicText::kSizeCells);
    // The 604 statement above uses forbid_tail without complaint; at version 599 the same key is
    // refused.
    EXPECT_EQ(Compile("CreateDynamicText(name = \"m\", forbid_tail = \"「\");", 599), "20569-743");
}

TEST(CreateDynamicTextScene, TextAddAndTextClearReachTheDecor) {
    InstallScriptCompiler();
    InstallStageCommands();
    InstallStepCommands();
    InstallCreateCommands();
    InstallDynamicTextCreateCommand();
    // Declared before the host, so it is there while the script compiles and runs and is destroyed
    // after the host.
    CMessageBoxScript boxes;
    CCommandSceneHost host(std::string("#version 604\n"
                                       "method Main() {\n"
                                       "    CreateDynamicText(name = \"m\", y = 12, w = 200, text = \"ab\");\n"
                                       "    TextAdd(to = \"m\", text = \"<FONT color=red>c\");\n"
                                       "    TextAdd(to = \"m\", text = \"d</FONT>\", id = \"log1\");\n"
                                       "    wait 50;\n"
                                       "    TextClear(to = \"m\");\n"
                                       "}\n"),
                           240, 120);
    host.Start();
    // One frame of 16 ms runs Main as far as its wait of 50, so the decor and both additions are
    // in place but TextClear has not run.
    host.RunFrame(16);
    auto* text = dynamic_cast<CDecorDynamicText*>(host.Root().FindChild("m"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetClassId(), kClassDynamicText);
    EXPECT_DOUBLE_EQ(text->GetY(), 12);
    EXPECT_EQ(text->GetItemCount(), 4);
    // The FONT tag opened by the first TextAdd is still open for the second, so c and d share one
    // pair of tags.
    EXPECT_EQ(text->GetMarkupText(), "ab<FONT color=red>cd</FONT>");
    // 100 ms more outlasts the wait, and TextClear empties the same decor, which is why the
    // pointer can still be used.
    host.RunFrame(100);
    EXPECT_EQ(text->GetItemCount(), 0);
    EXPECT_EQ(text->GetTypingState(), 1);
    EXPECT_EQ(boxes.TakeCodes(), "ok");
}
} // namespace
