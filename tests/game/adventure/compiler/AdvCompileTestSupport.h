#pragma once
// A base folder with story scripts written by the test, a table of story
// definitions, a site of plain effect tables, and what the tests read of a
// compiled program: each page's nodes by class and the page dump.
#include "core/CException.h"
#include "core/TempFolder.h"
#include "game/adventure/compiler/AdvCompileLinks.h"
#include "game/adventure/compiler/AdvCompilerInstall.h"
#include "game/adventure/compiler/CAdvScript.h"
#include "game/adventure/player/AdvCompilerLink.h"
#include "game/adventure/player/CAdvInstruction.h"
#include "game/adventure/player/DumpAdvPage.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CScriptProgram.h"
#include "support/MessageBoxScript.h"

#include <cxxabi.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

// Sets one of the compiler's switches between a fast way and its reference
// way for a scope, and back to the fast way after it.
class CAdvSwitchScope {
public:
    CAdvSwitchScope(void (*set)(bool), bool on) : m_set(set) { m_set(on); }
    ~CAdvSwitchScope() { m_set(true); }
    CAdvSwitchScope(const CAdvSwitchScope&) = delete;
    CAdvSwitchScope& operator=(const CAdvSwitchScope&) = delete;

private:
    void (*m_set)(bool);
};

// How many of a run of random stories compiled and how many ended in a box:
// a comparison of two ways means much only when both were met often.
struct CCompileTally {
    int compiled = 0, failed = 0;
    void Count(const std::string& outcome) { ++(outcome.rfind("ok", 0) == 0 ? compiled : failed); }
};

// A story's lines as its file holds them, each ended by CR LF.
inline std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// One of the choices, at random.
template <class Random, size_t N>
const char* PickOf(Random& random, const char* const (&choices)[N]) {
    return choices[random() % N];
}

// Story definitions as the test lists them.
class CStoryTable : public CAdvStoryLookup {
public:
    std::set<std::string> characters{"hero", "guide", "主人公", "旅人"};
    std::set<std::string> episodes{"ep1"};
    std::set<std::string> backs{"Sky", "Ruins"};
    std::set<std::string> sprites{"Sign"};
    std::set<std::pair<std::string, std::string>> charClasses{{"hero", "Default"}, {"guide", "Default"}, {"hero", "Smile"}};
    std::set<std::pair<std::string, std::string>> faces{{"hero", "Smile"}, {"guide", "Smile"}};

    bool IsCharacter(const std::string& id) const override { return characters.count(id) != 0; }
    bool IsEpisode(const std::string& id) const override { return episodes.count(id) != 0; }
    bool IsBackClass(const std::string& name) const override { return backs.count(name) != 0; }
    bool IsSpriteClass(const std::string& name) const override { return sprites.count(name) != 0; }
    bool IsCharClass(const std::string& id, const std::string& name) const override {
        return charClasses.count({id, name}) != 0;
    }
    bool IsFaceClass(const std::string& id, const std::string& name) const override { return faces.count({id, name}) != 0; }
    std::set<std::string> music{"Theme"}, effects{"Bell"};
    CPath FindBGM(const std::string& id) const override {
        if (music.count(id) == 0) AdvTestLookupFault("BGM", id);
        return CPath("Sound\\" + id + ".ogg");
    }
    CPath FindSE(const std::string& id) const override {
        if (effects.count(id) == 0) AdvTestLookupFault("SE", id);
        return CPath("Sound\\" + id + ".wav");
    }
    // The definitions' own box for an unknown id.
    [[noreturn]] static void AdvTestLookupFault(const char* kind, const std::string& id);
};


// The class of a node as its dump names it.
inline std::string NodeName(const CCodeNode& node) {
    if (const auto* executor = dynamic_cast<const CAdvInstruction*>(&node)) return executor->GetClassName();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(node).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? name.get() : typeid(node).name();
}

// One field of an executor as its dump writes it (quotes kept for texts).
inline std::string Field(const CAdvInstruction& node, const std::string& name) {
    CAdvFieldWriter writer;
    node.DescribeFields(writer);
    const std::string& text = writer.GetText();
    const size_t at = text.find(" " + name + "=");
    if (at == std::string::npos) return "?";
    const size_t begin = at + name.size() + 2;
    return text.substr(begin, text.find(' ', begin) - begin);
}

class CAdvCompileTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        InstallScriptCompiler();
        WriteScript("ZELSysGame\\Script\\Instruction.txt", {});
    }

    void WriteScript(const std::string& relative, const std::vector<std::string>& lines) const {
        WriteNative(relative, JoinLines(lines));
    }

    // Compiles the lines as "ZELGame\Story\Test.txt" into a fresh program.
    CScriptProgram& Compile(const std::vector<std::string>& lines, bool sound = true) {
        WriteScript("ZELGame\\Story\\Test.txt", lines);
        return CompileFile("ZELGame\\Story\\Test.txt", sound);
    }
    CScriptProgram& CompileFile(const std::string& path, bool sound = true) {
        m_program = std::make_unique<CScriptProgram>();
        CAdvScript script(site, story);
        script.SetSoundAvailable(sound);
        script.Compile(CPath(path), *m_program);
        return *m_program;
    }

    // The codes of the boxes compiling the lines showed ("40180-250 40180-164"), or "ok".
    std::string Codes(const std::vector<std::string>& lines, bool sound = true) {
        CMessageBoxScript boxes;
        try {
            Compile(lines, sound);
        } catch (const CException_Abort&) {
        }
        m_boxes = boxes.Shown();
        return boxes.TakeCodes();
    }
    // The first code of Codes alone.
    std::string FirstCode(const std::vector<std::string>& lines, bool sound = true) {
        const std::string codes = Codes(lines, sound);
        return codes.substr(0, codes.find(' '));
    }
    const std::vector<CMessageBoxRequest>& Boxes() const { return m_boxes; }

    // All that compiling `text` as "ZELGame\Story\Test.txt" gives: "ok",
    // the program's dump and every instruction's source (file and line), or
    // "aborted"; then the codes, captions and texts of the boxes shown.
    std::string Outcome(const std::string& text);
    // The same with one of the compiler's switches set for the compile.
    std::string OutcomeWith(void (*set)(bool), bool on, const std::string& text) {
        CAdvSwitchScope scope(set, on);
        return Outcome(text);
    }
    // Compiles `rounds` random stories (`make()` writes each) with the switch
    // on and off, expects both ways to end alike and stops at the first that
    // does not; answers how many compiled and how many ended in a box.
    template <class Make>
    CCompileTally CompareWays(void (*set)(bool), int rounds, const Make& make) {
        CCompileTally tally;
        for (int round = 0; round < rounds && !HasFailure(); ++round) {
            const std::string text = make();
            const std::string on = OutcomeWith(set, true, text);
            EXPECT_EQ(on, OutcomeWith(set, false, text)) << "round " << round << ":\n" << text;
            tally.Count(on);
        }
        return tally;
    }

    const CCodeBlock& Page(const std::string& name) const {
        const CCodeBlock* page = m_program->GlobalClass().FindMethod(name);
        if (!page) throw std::runtime_error("no page " + name);
        return *page;
    }
    // The node classes of a page, blank-separated.
    std::string Classes(const std::string& name) const {
        const CCodeBlock& page = Page(name);
        std::string out;
        for (int32_t i = 0; i < page.GetInstructionCount(); ++i) {
            if (!out.empty()) out += ' ';
            out += NodeName(*page.GetInstruction(i)->GetNode());
        }
        return out;
    }
    // The node classes between the "PageBegin" call and the "PageEnd" call
    // of "Main" (the script's own nodes), markers left out.
    std::string Body(const std::string& name = "Main") const;

    CStoryTable story;
    CAdvSiteTables site;
    std::unique_ptr<CScriptProgram> m_program;
    std::vector<CMessageBoxRequest> m_boxes;
};
