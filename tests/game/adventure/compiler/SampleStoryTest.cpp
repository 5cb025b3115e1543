// The sample's story script, with its instruction file, compiled over the
// names of the sample's story definitions and the game's built-ins.
#include "game/adventure/compiler/AdvCompileTestSupport.h"
#include "game/adventure/player/AdvChoiceExecutors.h"
#include "game/api/GameModule.h"
#include "script/runtime/CScriptHostBase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
// Hands out the game's built-ins as its module map. Both tests below store an instance in
// site.host before they call CompileFile, so the sample compiles against the real built-ins.
class CGameNamesHost : public CScriptHostBase {
public:
    const CModuleMap* GetModuleMap() const override { return &GetGameBuiltins(); }
};

// The path is taken from QM_SOURCE_DIR, or from the working directory when the variable is unset,
// with /data/ added. Binary mode keeps the CR LF pairs as they are on disk. A file that can't be
// opened gives an empty string, not an error.
std::string ReadSource(const std::string& relative) {
    const char* root = std::getenv("QM_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/data/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST_F(CAdvCompileTest, SampleRuinsCompiles) {
    for (const char* file : {"ZELSysGame/Script/Instruction.txt", "ZELSysGame/Script/Effects.txt",
                             "ZELGame/Story/Ruins.txt", "ZELGame/Story/Common.txt"}) {
        const std::string text = ReadSource(file);
        ASSERT_FALSE(text.empty()) << file;
        // Only the first line end is looked at: with the first CR at 20, both sides are 21. In a
        // file without CR LF, npos + 1 wraps to 0, which doesn't match a line feed found further
        // on.
        ASSERT_EQ(text.find("\n"), text.find("\r\n") + 1) << file << " has CR LF line ends";
        std::string relative = file;
        // ZELGame/Story/Ruins.txt is stored as ZELGame\Story\Ruins.txt, the spelling that
        // CompileFile gets below.
        for (char& c : relative) c = c == '/' ? '\\' : c;
        WriteNative(relative, text);
    }
    RegisterGameModule();
    CGameNamesHost host;
    // The site gets only the address of this local, so host must stay alive for the whole compile.
    site.host = &host;
    story.characters = {"主人公", "旅人", "ナレーター"};
    story.episodes = {"序章", "遺跡"};
    story.backs = {"Back", "Dusk", "Lake", "Night"};
    story.sprites = {"Star", "Sign"};
    // Classes and faces are pairs led by a character's name, so each first member has to be
    // spelled as in story.characters.
    story.charClasses = {{"主人公", "Default"}, {"主人公", "Wave"}, {"旅人", "Default"}, {"旅人", "Shadow"}};
    story.faces = {{"主人公", "Default"}, {"主人公", "Smile"}};
    story.music = {"Title"};
    story.effects = {"Click", "Type"};
    EXPECT_EQ(BoxCodes([&] { CompileFile("ZELGame\\Story\\Ruins.txt"); }), "ok");
    // Fatal, unlike the checks around it, because the rest of the test dereferences m_program.
    ASSERT_TRUE(m_program);
    // The hall follows the ruins' choice in the same page: an event plays
    // one page, so a hall on a page of its own was never reached.
    for (const char* page : {"Main", "回想"}) EXPECT_NE(m_program->GlobalClass().FindMethod(page), nullptr) << page;
    EXPECT_EQ(m_program->GlobalClass().FindMethod("奥"), nullptr);
    EXPECT_EQ(site.flips.count("Blink"), 1u);
    EXPECT_EQ(site.actions.count("Drop"), 1u);
    EXPECT_EQ(site.skips.count("Quick"), 1u);
    // The two selects of the page carry their own numbers.
    std::vector<std::string> numbers;
    for (const char* page : {"Main"}) {
        const CCodeBlock& block = Page(page);
        for (int32_t i = 0; i < block.GetInstructionCount(); ++i)
            if (const auto* select = dynamic_cast<const CAdvSelect*>(block.GetInstruction(i)->GetNode()))
                numbers.push_back(Field(*select, "number"));
    }
    // Field gives text, hence strings and not integers. Comparing the whole vector also fixes the
    // count at two and the order to that of the instructions.
    EXPECT_EQ(numbers, (std::vector<std::string>{"0", "1"}));
    const std::string dump = DumpAdvProgram(*m_program);
    // The search runs over the whole dump, so a match shows that the text occurs somewhere, not on
    // which page. The quotes around None keep it from matching inside a longer word.
    for (const char* want : {"主人公_ruins_001", "\"None\"", "CAdvBalloon", "ModeCinema", "CThreadCreateStep"})
        EXPECT_NE(dump.find(want), std::string::npos) << want;
    // Leaves the dump on disk for reading. The checks just above are non-fatal, so it is written
    // even when one of them fails, and the result of the write doesn't affect the test.
    std::ofstream(std::string(std::getenv("QM_TEST_BINARY_DIR") ? std::getenv("QM_TEST_BINARY_DIR") : ".") +
                      "/SampleRuins.dump",
                  std::ios::binary)
        << dump;
}

// Selects on two pages carry their own numbers, counted through the script.
TEST_F(CAdvCompileTest, SelectsOnTwoPagesAreNumberedThroughTheScript) {
    for (const char* file : {"ZELSysGame/Script/Instruction.txt", "ZELSysGame/Script/Effects.txt"}) {
        std::string relative = file;
        for (char& c : relative) c = c == '/' ? '\\' : c;
        WriteNative(relative, ReadSource(file));
    }
    // First has one select and Next has two. Each case goes to a label on its own page, and the
    // second select of Next comes after labels B and C.
    WriteNative("Story\\Pages.txt", ":page \"First\"\r\n@select\r\n-case to=\"A\", text=\"a\"\r\n*A\r\n@finish\r\n"
                                    ":page \"Next\"\r\n@select\r\n-case to=\"B\", text=\"b\"\r\n"
                                    "-case to=\"C\", text=\"c\"\r\n*B\r\n*C\r\n@select\r\n-case to=\"D\", text=\"d\"\r\n"
                                    "*D\r\n@finish\r\n");
    RegisterGameModule();
    CGameNamesHost host;
    site.host = &host;
    EXPECT_EQ(BoxCodes([&] { CompileFile("Story\\Pages.txt"); }), "ok");
    ASSERT_TRUE(m_program);
    std::vector<std::string> numbers;
    // Pages are visited in script order, so the numbers come out as 0, then 1 and 2. A count that
    // restarted on each page would give 0, 0, 1 instead.
    for (const char* page : {"First", "Next"}) {
        const CCodeBlock& block = Page(page);
        for (int32_t i = 0; i < block.GetInstructionCount(); ++i)
            if (const auto* select = dynamic_cast<const CAdvSelect*>(block.GetInstruction(i)->GetNode()))
                numbers.push_back(Field(*select, "number"));
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"0", "1", "2"}));
}
