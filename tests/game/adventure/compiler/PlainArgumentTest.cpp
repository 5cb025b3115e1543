// Arguments read straight from the line's bytes against the same arguments
// read token by token: random argument lists, faults among them, give the
// same parameters, the same place to go on from and the same boxes, and
// random stories compile to the same pages either way.
#include "game/adventure/compiler/AdvCompileTestSupport.h"

#include "core/CExtendedLexer.h"
#include "script/value/CVariant.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <random>

namespace {
// Switches the byte scan for the test's scope.
class CPlainScan {
public:
    explicit CPlainScan(bool on) { SetAdvPlainArgumentScan(on); }
    ~CPlainScan() { SetAdvPlainArgumentScan(true); }
    CPlainScan(const CPlainScan&) = delete;
    CPlainScan& operator=(const CPlainScan&) = delete;
};

template <size_t N>
const char* Pick(std::mt19937& random, const char* const (&choices)[N]) {
    return choices[random() % N];
}

std::string Blank(std::mt19937& random) {
    static const char* const blanks[] = {"", "", "", " ", " ", "\t", "  ", " /*c*/ "};
    return Pick(random, blanks);
}

// Values plain and not: texts (a trail byte that is a backslash, escapes,
// tabs, unclosed), whole numbers in and out of range, percents, fractions,
// numbers run into letters, the words, and expressions.
std::string RandomValue(std::mt19937& random) {
    static const char* const plain[] = {"\"text\"", "\"\"", "\"\x83\x5C\"", "0", "12", "999999999", "80%", "true", "false"};
    if (random() % 2) return Pick(random, plain);
    static const char* const values[] = {
        "\"text\"", "\"\"", "\"\x83\x5C\x95\x5C\"", "\"a\\\"b\"", "\"a\\\\\"", "\"a\tb\"", "\"open", "\"a,b=c\"",
        "0", "7", "12", "007", "999999999", "1234567890", "2147483648", "12%", "12 %", "12%=3", "1.5", "1.5%",
        "0x1F", "12abc", "-3", "+4", "1 + 2", "7 * 6", "12 .5", "true", "false", "trueX", "red", "RGB(1,2,3)",
        "#fff", "@Cmd(a=1)", "{1, 2}", "x", "\"a\" + \"b\"", "'c'", "true && false", "",
    };
    return Pick(random, values);
}

std::string RandomArguments(std::mt19937& random) {
    static const char* const names[] = {"a", "time", "_x9", "\x83\x5C", "a", "time", "true", "9a", ""};
    static const char* const equals[] = {"=", "=", "=", "=", "=", "=", "==", "", "+="};
    static const char* const separators[] = {",", ",", ",", ", ", " ,", ",", ",,", ";", "", "/* , */,"};
    static const char* const ends[] = {"\r\n", "\r\n", "", "\r\n@next a=1\r\n", "\r", " // note\r\n", ",\r\n"};
    std::string line;
    const int count = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < count; ++i) {
        if (i > 0) line += Pick(random, separators);
        line += Blank(random) + Pick(random, names) + Blank(random) + Pick(random, equals) + Blank(random) +
                RandomValue(random) + Blank(random);
    }
    return line + Pick(random, ends);
}

// What reading the arguments gave: each parameter with its kind and text,
// the offset and line the lexer stands at, and every box's caption and text.
std::string ReadArguments(CAdvScript& script, const std::string& line) {
    std::string out;
    CMessageBoxScript boxes;
    CExtendedLexer lexer;
    lexer.SetText(line.data(), static_cast<int64_t>(line.size()), true);
    try {
        CCommand command;
        script.ParseInstructionArguments(lexer, "x", command);
        for (int32_t i = 0; i < command.GetParamCount(); ++i) {
            const CCommandParam& param = *command.GetParamAt(i);
            out += param.GetName() + ":" + std::to_string(param.GetValue()->GetCode()) + ":" + param.GetValue()->ToText() + " ";
        }
        CLexerPosition at;
        lexer.GetPosition(at);
        out += "at " + std::to_string(at.position - line.data()) + " line " + std::to_string(at.index);
    } catch (const CException_Abort&) {
        out += "aborted";
    }
    for (const CMessageBoxRequest& box : boxes.Shown()) out += " | " + box.caption + ": " + box.text;
    return out;
}
} // namespace

TEST_F(CAdvCompileTest, PlainArgumentsReadAsTheLexerReadsThem) {
    std::mt19937 random(11);
    CAdvScript script(site, story);
    int plainOnly = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::string line = RandomArguments(random);
        std::string scanned, tokens;
        {
            CPlainScan on(true);
            scanned = ReadArguments(script, line);
        }
        {
            CPlainScan off(false);
            tokens = ReadArguments(script, line);
        }
        ASSERT_EQ(scanned, tokens) << round << ": " << line;
        if (scanned.find("aborted") == std::string::npos) ++plainOnly;
    }
    // Enough of the lists were read whole for the comparison to mean much.
    EXPECT_GT(plainOnly, 300);
}

namespace {
// A story of instructions whose arguments are random, faults among them.
std::vector<std::string> RandomStory(std::mt19937& random) {
    static const char* const instructions[] = {"@wait", "@se", "@bgm", "@message", "@log_text", "@balloon"};
    std::vector<std::string> lines;
    const int count = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < count; ++i) {
        switch (random() % 6) {
        case 0: lines.push_back("@wait time=" + std::to_string(random() % 1000)); break;
        case 1: lines.insert(lines.end(), {"@message id=\"hero\", voice=\"Auto\", voice_template=\"v/[id]\"", "Hi", "\\"}); break;
        case 2: lines.push_back("@bgm sound=\"Theme\", volume=" + std::to_string(random() % 120) + "%"); break;
        case 3: lines.insert(lines.end(), {"@action", "-wait time=" + std::to_string(random() % 9), "-wait name=\"a\""}); break;
        case 4: lines.push_back("@log_text id=\"hero\", text=\"A note\""); break;
        default: {
            std::string arguments = RandomArguments(random);
            arguments = arguments.substr(0, arguments.find('\r'));
            lines.push_back(std::string(Pick(random, instructions)) + " " + arguments);
            break;
        }
        }
    }
    return lines;
}
} // namespace

TEST_F(CAdvCompileTest, RandomStoriesCompileAlikeWithAndWithoutTheByteScan) {
    std::mt19937 random(17);
    int compiled = 0;
    for (int round = 0; round < 150; ++round) {
        const std::vector<std::string> lines = RandomStory(random);
        std::string scanned, tokens;
        {
            CPlainScan on(true);
            scanned = Codes(lines);
            if (scanned == "ok") scanned += DumpAdvProgram(*m_program);
        }
        {
            CPlainScan off(false);
            tokens = Codes(lines);
            if (tokens == "ok") tokens += DumpAdvProgram(*m_program);
        }
        ASSERT_EQ(scanned, tokens) << round;
        if (scanned.rfind("ok", 0) == 0) ++compiled;
    }
    EXPECT_GT(compiled, 20);
}
