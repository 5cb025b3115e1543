// Voice templates, speakers, node names and effects.
#include "game/adventure/compiler/AdvCompileTestSupport.h"
#include "game/adventure/compiler/AdvShared.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>

namespace {
// The field as "%0*d" writes it: the rule the expansion pads by hand.
std::string Printf(int width, int32_t value) {
    // The width counts the minus sign, so value -5 at width 4 gives "-005", and width 0 pads
    // nothing. The tests draw widths up to 16 and an int32_t needs at most 11 characters, so 64
    // bytes hold each result with its terminator.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}
} // namespace

TEST(AdvShared, FormatPaddedMatchesPrintf) {
    // A fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        const int width = static_cast<int>(random() % 17);
        int32_t value = static_cast<int32_t>(random());
        // Values drawn from the full range mostly have nine or ten digits and leave little to pad.
        // Every third one is cut to -999 … 999, so that padding and the place of the sign are
        // exercised too.
        if (i % 3 == 0) value %= 1000;
        // INT32_MIN has no positive counterpart in 32 bits, so an expansion that negates the value
        // before writing its digits would fail here.
        if (i == 0) value = INT32_MIN;
        EXPECT_EQ(FormatPadded(value, width), Printf(width, value)) << width << " " << value;
    }
}

// Random templates of text pieces (double-byte characters whose trail byte is
// "\" among them) and fields, expanded for random speakers, against an
// expansion written here from the counters the test keeps itself.
TEST_F(CAdvCompileTest, VoiceTemplateAgainstReference) {
    std::mt19937 random(11);
    // No piece holds a "[", so plain text cannot open a field by accident.
    const std::vector<std::string> pieces = {"vo", "_", "ソ", "表", "能", "x9", "ｱ", "ー", "‐"};
    // "a[id]b" shows that an inserted speaker name is not expanded a second time. The empty name
    // is a speaker like the others, with a counter of its own.
    const std::vector<std::string> speakers = {"hero", "guide", "a[id]b", ""};
    CAdvScript script(site, story);
    // The scene name holds field text as well and must come out unchanged. The total starts at 40
    // and "guide" at 7, so the first round for "guide" writes 8 and the first round of all has
    // total 41.
    script.SetVoiceState("S[scene]1", 40, {{"guide", 7}});
    std::map<std::string, int32_t> counters{{"guide", 7}};
    int32_t total = 40;
    for (int round = 0; round < 2000; ++round) {
        const std::string& id = speakers[random() % speakers.size()];
        std::string text, want;
        // Both counters move up once per expansion, before anything is written, whichever fields
        // the template holds. Two "[char(n)]" fields in one template therefore show the same
        // number.
        const int32_t counter = ++counters[id];
        ++total;
        // At least one part is drawn, because an empty template is a fault and not an empty name.
        const int parts = 1 + static_cast<int>(random() % 6);
        for (int p = 0; p < parts; ++p) {
            const int width = static_cast<int>(random() % 17);
            switch (random() % 5) {
            case 0: text += "[id]"; want += id; break;
            // Blanks inside the brackets, and inside the parentheses of "[total( n )]" below, must
            // not change the result.
            case 1: text += "[ scene ]"; want += "S[scene]1"; break;
            case 2: text += "[char(" + std::to_string(width) + ")]"; want += Printf(width, counter); break;
            case 3: text += "[total( " + std::to_string(width) + " )]"; want += Printf(width, total); break;
            default: {
                const std::string& piece = pieces[random() % pieces.size()];
                text += piece;
                want += piece;
            }
            }
        }
        const CPath path = script.ExpandVoiceTemplate(text, id);
        EXPECT_EQ(path.GetText(), want) << text << " for " << id;
        EXPECT_EQ(script.GetCharacterVoiceCounter(id), counter);
        EXPECT_EQ(script.GetTotalVoiceCounter(), total);
    }
}

TEST_F(CAdvCompileTest, VoiceTemplateFaults) {
    struct Case {
        const char* templateText;
        const char* code;
    };
    // Each way of breaking a field has its own code. A width that is no number and one of 17, just
    // past the largest width the reference test draws, share a code; so do a missing total width
    // and one too large for 32 bits.
    const Case cases[] = {
        {"", "40183-212"},        {"[id", "40183-246"},          {"[scene x]", "40183-255"},
        {"[char]", "40183-265"},  {"[char(x)]", "40183-268"},   {"[char(17)]", "40183-268"},
        {"[char(3]", "40183-270"}, {"[char(3)", "40183-272"},   {"[total]", "40183-288"},
        {"[total()]", "40183-291"}, {"[total(99999999999)]", "40183-291"}, {"[total(2)x]", "40183-295"},
        {"[name]", "40183-309"},  {"[]", "40183-309"},
    };
    for (const Case& c : cases) {
        // A new script for each case keeps the counters and any state left by a fault out of the
        // next one.
        const std::string codes = BoxCodes([&] {
            CAdvScript script(site, story);
            script.ExpandVoiceTemplate(c.templateText, "hero");
        });
        // A code such as "40183-212" is nine characters long, so only the first box counts,
        // whatever follows it.
        EXPECT_EQ(codes.substr(0, 9), c.code) << c.templateText;
    }
}

TEST(AdvShared, NodeNames) {
    struct Case {
        std::string name;
        const char* code;
    };
    // "\xB1" is a complete single-byte character and is refused with the same code as "-".
    // "ab\x83" ends in a lead byte without its second byte, which has a code of its own.
    const Case cases[] = {
        {"Sign", "ok"},       {"a/b.c_1", "ok"},     {"ソ表能", "ok"},        {"", "40184-174"},
        {"a,b", "40184-198"}, {"a*b", "40184-202"},  {"a b", "40184-206"},    {"a\tb", "40184-210"},
        {"a\rb", "40184-214"}, {"a-b", "40184-218"}, {"\xB1", "40184-218"},   {"ab\x83", "40184-187"},
    };
    for (const Case& c : cases) EXPECT_EQ(BoxCodes([&] { CheckNodeName(c.name); }), c.code) << c.name;
}

TEST_F(CAdvCompileTest, SpeakersVoicesAndFaces) {
    WriteScript("ZELSysGame\\Script\\Instruction.txt", {"#base_path_voice \"Voice\""});
    // Voices are matched to speakers by position: "hero" takes the template and becomes "hero_001"
    // on its first line, while "guide" keeps "None".
    Compile({"@message id=\"hero,guide\", voice=\"Auto,None\", voice_template=\"[id]_[char(3)]\", face=\"Default\"",
             "Hello", "\\"});
    const std::string dump = DumpAdvPage(Page("Main"));
    EXPECT_NE(dump.find("hero_001"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"None\""), std::string::npos) << dump;
    EXPECT_EQ(Body(), "Call:PageBegin CAdvFace CAdvMessage CAdvFace Call:PageEnd");

    struct Case {
        std::string line;
        const char* code;
    };
    // Voice, log name, face and message name each need a speaker and have their own code when no
    // id is given. Lists are checked against the number of speakers: two voices for "hero" alone
    // fail. "@text" with voice "Auto" and no template ends in the same code as the empty template
    // above.
    const Case cases[] = {
        {"@message id=\"nobody\"", "40183-33"},
        {"@message voice=\"a.ogg\"", "40183-65"},
        {"@message id=\"hero\", voice=\"a.ogg,b.ogg\"", "40183-67"},
        {"@message log_name=\"Ann\"", "40183-101"},
        {"@message face=\"Smile\"", "40183-131"},
        {"@message id=\"hero,guide\", face=\"Smile\"", "40183-145"},
        {"@message id=\"guide\", face=\"Frown\"", "40183-158"},
        {"@message message_name=\"Ann\"", "40183-176"},
        {"@text id=\"nobody\"", "40183-205"},
        {"@text voice=\"Auto\"", "40183-212"},
        {"@text voice=\"a.ogg\"", "40183-325"},
        {"@balloon log_name=\"Ann\"", "40183-336"},
    };
    // The same text and closing "\" follow each line, so only the first line differs between
    // cases.
    for (const Case& c : cases) EXPECT_EQ(FirstCode({c.line, "Words", "\\"}), c.code) << c.line;
}

TEST_F(CAdvCompileTest, FlipAndActionEffects) {
    // "Glow" is known only as a flip and "Slide" only as an action, so the lookups of "Slide"
    // below fail unless flips were wrongly searched among actions.
    site.flips["Glow"] = CAdvEffect{CPath("ZELSysGame\\Script\\Effects.txt"), CCommand("Glow")};
    site.actions["Slide"] = CAdvEffect{CPath("ZELSysGame\\Script\\Effects.txt"), CCommand("Slide")};
    CAdvScript script(site, story);
    // Gives the parsed command as "name/parameter count", or the first code when a box came up. A
    // leading "@" passes the value as a command, anything else as a string.
    auto flip = [&](const std::string& literal) {
        CCommand arguments;
        std::string out;
        const std::string codes = BoxCodes([&] {
            CVariant value;
            if (literal[0] == '@') {
                CCommand command(literal.substr(1));
                if (literal == "@Universal") command.AddStringParam("mask", "Mask.png");
                if (literal == "@Fade") command.AddIntParam("time", 3);
                value.SetCommand(command);
            } else {
                value.SetString(literal);
            }
            const CCommand result = script.ParseFlipEffect(value);
            out = result.GetName() + "/" + std::to_string(result.GetParamCount());
        });
        return codes == "ok" ? out : codes.substr(0, 9);
    };
    EXPECT_EQ(flip("Glow"), "Glow/0");
    // A bare image name becomes a "Universal" command, with the same parameter count as the
    // command written out with only its mask.
    EXPECT_EQ(flip("Mask.png"), "Universal/2");
    EXPECT_EQ(flip("@Universal"), "Universal/2");
    // The time given to "@Fade" is not counted among the result's parameters, so both spellings of
    // "Fade" give the same result.
    EXPECT_EQ(flip("@Fade"), "Fade/0");
    EXPECT_EQ(flip("Fade"), "Fade/0");
    EXPECT_EQ(flip("Slide"), "40183-377");
    EXPECT_EQ(flip("@Slide"), "40183-437");

    // Actions are stricter than flips: a mask image and a "Universal" command, both accepted
    // above, are refused here with separate codes.
    EXPECT_EQ(FirstCode({"@action", "-delete name=\"a\", effect=\"Mask.png\""}), "40183-459");
    EXPECT_EQ(FirstCode({"@action", "-delete name=\"a\", effect=\"Nothing\""}), "40183-471");
    EXPECT_EQ(FirstCode({"@action", "-delete name=\"a\", effect=@Universal(mask=\"m.png\")"}), "40183-505");
    EXPECT_EQ(FirstCode({"@action", "-delete name=\"a\", effect=3"}), "40183-522");
    EXPECT_EQ(FirstCode({"@back obj=\"Sky\", effect=3"}), "40183-442");
}
