// The CreateEffect and CreateText readers: what a good statement builds, in
// a scene and as a prototype, and the error line of each bad key.
#include "../../decor/commands/CommandTestSupport.h"

#include "stage/create/CCreateDecorCommand.h"
#include "stage/create/CreateCommon.h"
#include "decor/effects/CDecorEffect.h"
#include "decor/effects/CreateEffectKeys.h"
#include "script/compiler/ScriptCompiler.h"
#include "decor/commands/StageCommands.h"
#include "text/decor/CDecorText.h"
#include "stage/create/TextCreateKeys.h"

namespace {
// CreateEffect and CreateText have installers of their own on top of the common Create commands.
// The fixture and the scene test below both go through here, so they work with the same set.
void InstallReaders() {
    InstallCreateCommands();
    InstallEffectCreateCommand();
    InstallTextCreateCommand();
}

// Compiles single statements with the effect and text readers in place, to look at their error
// codes or prototypes without a scene.
class CreateReaders : public CCommandTest {
protected:
    void SetUp() override {
        CCommandTest::SetUp();
        InstallReaders();
    }
    // Takes the prototype out of the first instruction, or gives null if there is none or it is
    // not a create command. The pointer leads into that command and is not a copy.
    const CDecor* Prototype(const std::string& statement) {
        const auto commands = Commands(statement);
        if (commands.empty()) return nullptr;
        const auto* create = dynamic_cast<const CCreateDecorCommand*>(commands[0]->GetNode());
        return create ? &create->GetPrototype() : nullptr;
    }
};

TEST_F(CreateReaders, ErrorLines) {
    struct Case {
        const char* statement;
        const char* want;
    };
    const Case cases[] = {
        {"CreateEffect(name = \"e\", w = 64, h = 48, effect = @Blizzard());", "20571-1911"},
        {"CreateEffect(name = \"e\", w = 50%, h = 48, effect = @Snow());", "20571-1916"},
        {"CreateEffect(name = \"e\", w = 64, effect = @Snow());", "20571-1917"},
        {"CreateEffect(name = \"e\", w = 64, h = 48);", "20571-1911"},
        {"CreateEffect(w = 64, h = 48, effect = @Negative());", "20571-542"},
        {"CreateEffect(name = \"e\", w = 64, h = 48, effect = @Negative());", "ok"},
        {"CreateText(name = \"t\", text = \"a\", direction = \"Diagonal\");", "20571-446"},
        {"CreateText(name = \"t\", w = \"Wide\");", "20571-463"},
        {"CreateText(name = \"t\", h = 2.5);", "20571-485"},
        {"CreateText(name = \"t\", log_bracket = \"Brace\");", "20571-155"},
        {"CreateText(name = \"t\", ruby_timing = \"sync\");", "20571-133"},
        {"CreateText(name = \"t\", h_align = \"Middle\");", "20571-315"},
        {"CreateText(name = \"t\", style = \"NoSuchStyle\");", "20566-640"},
        {"CreateText(text = \"a\");", "20571-542"},
        {"CreateText(name = \"t\", text = \"a\", w = 200, h_align = \"Center\", text_base = \"b\");", "ok"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.statement), c.want) << c.statement;
}

TEST_F(CreateReaders, KeySetsFollowTheVersion) {
    // Scripts without "#version" are version 100: the newer keys are unknown
    // there, and the older words are read.
    EXPECT_EQ(ErrorOf("CreateText(name = \"t\", line_align_h = \"Center\");"), "20569-743");
    // Unknown keys are reported under source 20569, apart from the 20571 that the readers raise
    // for bad values.
    EXPECT_EQ(ErrorOf("CreateText(name = \"t\", indent_all = 2);"), "20569-743");
    const auto* text = dynamic_cast<const CDecorText*>(
        Prototype("CreateText(name = \"t\", z = 4, h_align = \"Right\", v_align = \"Top\", "
                  "text_base = \"a\", text = \"b\", log_bracket = \"Paren\");"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetDepth(), 4);
    // With the default horizontal direction h_align goes to the lines, where "Right" is 4, and
    // v_align to the characters, where "Top" is 1.
    EXPECT_EQ(text->lineAlignH, 4);
    EXPECT_EQ(text->charAlignV, 1);
    // Neither line_min nor w is in the statement, so this is the older default of 16, and the wrap
    // is not fixed.
    EXPECT_EQ(text->lineMin, 16);
    EXPECT_FALSE(text->fixedWrap);
}

// A statement run by a scene makes a decor of the reader's kind under the
// name, with the size and settings of its keys.
TEST(CreateReadersScene, CreateEffectAndCreateTextMakeDecors) {
    // Without a fixture the compiler and stage commands have to be installed here, ahead of the
    // readers.
    InstallScriptCompiler();
    InstallStageCommands();
    InstallReaders();
    CMessageBoxScript boxes;
    // The script needs its "#version 604" line: without it line_align_h would be an unknown key.
    CCommandSceneHost host(std::string("#version 604\n"
                                       "method Main() {\n"
                                       "    CreateEffect(name = \"fx\", x = 8, z = 5, w = 120, h = 90, "
                                       "effect = @Negative());\n"
                                       "    CreateText(name = \"tx\", y = 12, z = 6, w = 150, line_space = 3, "
                                       "line_align_h = \"Center\", text = \"abc\");\n"
                                       "}\n"),
                           200, 150);
    host.Start();
    host.RunFrame(16);
    const auto* effect = dynamic_cast<CDecorEffect*>(host.Root().FindChild("fx"));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetClassId(), kClassEffect);
    EXPECT_EQ(effect->GetWidth(), 120);
    EXPECT_EQ(effect->GetHeight(), 90);
    // The command keeps the effect's name without the "@" of the script.
    EXPECT_EQ(effect->GetEffectCommand().GetName(), "Negative");
    EXPECT_EQ(effect->GetDepth(), 5);
    EXPECT_DOUBLE_EQ(effect->GetX(), 8);
    // After the frame the decor holds the effect itself, besides the command that names it.
    EXPECT_NE(effect->GetEffect(), nullptr);
    const auto* text = dynamic_cast<CDecorText*>(host.Root().FindChild("tx"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetClassId(), kClassText);
    EXPECT_EQ(text->GetDepth(), 6);
    EXPECT_DOUBLE_EQ(text->GetY(), 12);
    EXPECT_EQ(text->lineSpace, 3);
    // "Center" is code 3 for lines; the character codes would have 2.
    EXPECT_EQ(text->lineAlignH, 3);
    // w = 150 is an int along the horizontal lines, which fixes the wrap. The text prototype
    // above, made without w, leaves it off.
    EXPECT_TRUE(text->fixedWrap);
    EXPECT_TRUE(text->IsActive());
    EXPECT_EQ(boxes.TakeCodes(), "ok");
}
} // namespace
