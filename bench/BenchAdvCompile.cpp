// Story script compile speed beside Lua 5.4 loading the same lines.
// BM_AdvCompile/ours compiles a generated script (labels, pages, messages
// of two speakers, action and flip blocks, selects, sounds, waits) of the
// given number of lines; BM_AdvCompile/lua hands luaL_loadbuffer the same
// lines as Lua calls with table constructors and long strings. The ratio of
// the two times, and of 200,000 lines to 20,000, is what matters.
#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/NativePath.h"
#include "game/adventure/compiler/AdvCompilerInstall.h"
#include "game/adventure/compiler/CAdvScript.h"
#include "platform/PlatformMessageBox.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CScriptProgram.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {
namespace fs = std::filesystem;

// Answers the compiler's questions about the story without any story data. Each check passes
// except the one for characters, which knows just the two speakers Generate writes; a new speaker
// in the generated lines has to be added here too.
class CBenchStory : public CAdvStoryLookup {
public:
    bool IsCharacter(const std::string& id) const override { return id == "hero" || id == "guide"; }
    bool IsEpisode(const std::string&) const override { return true; }
    bool IsBackClass(const std::string&) const override { return true; }
    bool IsSpriteClass(const std::string&) const override { return true; }
    bool IsCharClass(const std::string&, const std::string&) const override { return true; }
    bool IsFaceClass(const std::string&, const std::string&) const override { return true; }
    // Sound ids become file names with no look at the disk, so "Theme" gives "Theme.ogg" and needs
    // no such file.
    CPath FindBGM(const std::string& id) const override { return CPath(id + ".ogg"); }
    CPath FindSE(const std::string& id) const override { return CPath(id + ".wav"); }
};

// One script in both forms: story lines and the Lua chunk of the same calls.
struct CScriptPair {
    std::string story;
    std::string lua;
};

// Draws random blocks until at least the asked number of story lines is written. The last block is
// written whole, so the count can pass the target by up to four lines. The fixed seed gives both
// benchmarks the same script for the same size.
CScriptPair Generate(int lines) {
    CScriptPair out;
    std::mt19937 random(3);
    // Labels count from 1 because L0 is kept for the label put at the head of each page below.
    int written = 0, label = 1, page = 0;
    // The count is the number of story lines in the block, not of Lua lines: a message is four
    // lines of story but two of Lua. It has to be kept in step when a block is edited, or the
    // script's length drifts from the benchmark's argument.
    auto add = [&](const std::string& story, const std::string& lua, int count) {
        out.story += story;
        out.lua += lua;
        written += count;
    };
    while (written < lines) {
        switch (random() % 10) {
        case 0:
            add("*L" + std::to_string(label) + "\r\n", "label(\"L" + std::to_string(label) + "\")\n", 1);
            ++label;
            break;
        case 1:
        case 2:
        case 3:
            add("@message id=\"hero\", voice=\"Auto\", voice_template=\"v/[id]_[char(4)]\"\r\n"
                "The wind over the old stones carries a song.\r\nNobody has sung it here for years.\r\n\\\r\n",
                "message{id=\"hero\", voice=\"Auto\", voice_template=\"v/[id]_[char(4)]\", text=[[The wind over the old "
                "stones carries a song.\nNobody has sung it here for years.]]}\n",
                4);
            break;
        case 4:
            add("@action\r\n-char id=\"hero\", x=\"L\", time=300\r\n-char id=\"guide\", x=\"R\", time=300\r\n"
                "-wait name=\"hero\"\r\n",
                "action{ {\"char\", id=\"hero\", x=\"L\", time=300}, {\"char\", id=\"guide\", x=\"R\", time=300}, "
                "{\"wait\", name=\"hero\"} }\n",
                4);
            break;
        case 5:
            add("@flip time=800\r\n-back obj=\"Ruins\"\r\n-message id=\"guide\"\r\nLook.\r\n\\\r\n",
                "flip{time=800, {\"back\", obj=\"Ruins\"}, message={id=\"guide\", text=[[Look.]]}}\n", 5);
            break;
        case 6:
            add("@select\r\n-case to=\"L0\", text=\"Go on\"\r\n-case to=\"L0\", text=\"Rest\", valid=\"true\"\r\n",
                "select{ {to=\"L0\", text=\"Go on\"}, {to=\"L0\", text=\"Rest\", valid=\"true\"} }\n", 3);
            break;
        case 7:
            // The percent sign stays out of the Lua form, where it is the modulo operator and
            // would be a syntax error here.
            add("@bgm sound=\"Theme\", volume=80%\r\n@wait time=500\r\n",
                "bgm{sound=\"Theme\", volume=80}\nwait{time=500}\n", 2);
            break;
        case 8:
            // A second draw makes pages rare, about one block in eighty; the other draws of this
            // case give a balloon.
            if (random() % 8 == 0) {
                add(":page \"P" + std::to_string(page) + "\"\r\n", "page(\"P" + std::to_string(page) + "\")\n", 1);
                ++page;
            } else {
                add("@balloon id=\"guide\", shape=\"Auto\"\r\nHere!\r\n\\\r\n",
                    "balloon{id=\"guide\", shape=\"Auto\", text=[[Here!]]}\n", 3);
            }
            break;
        default: add("@log_text id=\"hero\", text=\"A note\"\r\n", "log_text{id=\"hero\", text=\"A note\"}\n", 1); break;
        }
    }
    // Jumps to L0 need it in every page: the selects of later pages are
    // left their labels by giving each page an L0.
    std::string story = "*L0\r\n";
    size_t start = 0;
    // The search runs over the untouched text while the result grows in another string, so
    // inserted labels never shift the positions found. A first page line `:page "P0"` at 100 ends
    // at 112 with its line break: characters 0 to 111 are copied, L0 follows, and the next copy
    // starts at 112.
    for (size_t at = out.story.find(":page"); at != std::string::npos; at = out.story.find(":page", at + 1)) {
        const size_t end = out.story.find("\r\n", at) + 2;
        story += out.story.substr(start, end - start) + "*L0\r\n";
        start = end;
    }
    // The rest after the last page line, or the whole script when no page was drawn.
    story += out.story.substr(start);
    out.story = story;
    return out;
}

// The setup runs once, on the first call, and later calls return the same folder. Message boxes
// are answered at once, so a script error can't leave the benchmark waiting for a click.
fs::path Folder() {
    static const fs::path folder = [] {
        SetHeadless(true);
        SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerNo); });
        std::random_device random;
        const fs::path path = fs::temp_directory_path() / ("qm-bench-adv-" + std::to_string(random()));
        fs::create_directories(path / "ZELSysGame" / "Script");
        std::ofstream(path / "ZELSysGame" / "Script" / "Instruction.txt", std::ios::binary) << "#base_path_voice \"Voice\"\r\n";
        SetBaseFolder(NativeTextToEngine(path.string()) + "\\");
        InstallScriptCompiler();
        return path;
    }();
    return folder;
}

void BM_AdvCompileOurs(benchmark::State& state) {
    const CScriptPair script = Generate(static_cast<int>(state.range(0)));
    // The size is in the name, so the two sizes have a file each.
    const std::string name = "Bench" + std::to_string(state.range(0)) + ".txt";
    std::ofstream(Folder() / name, std::ios::binary) << script.story;
    CBenchStory story;
    // The tables, program and script are built anew for every compile, so none of them carries
    // over to the next; building and destroying them is part of the time.
    const auto compile = [&] {
        CAdvSiteTables site;
        CScriptProgram program;
        CAdvScript script(site, story);
        script.Compile(CPath(name), program);
        benchmark::DoNotOptimize(program);
    };
    // One compile before timing: the first grows the heap and touches fresh
    // pages, which a single timed run of the large case would measure.
    try {
        compile();
    } catch (const CException_Abort&) {
        state.SkipWithError("the generated script did not compile");
        return;
    }
    for (auto _ : state) compile();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AdvCompileLua(benchmark::State& state) {
    const CScriptPair script = Generate(static_cast<int>(state.range(0)));
    // No libraries are opened and no functions registered: the chunk is only loaded, never run, so
    // names such as label and message need not exist.
    lua_State* lua = luaL_newstate();
    // Untimed, as ours.
    if (luaL_loadbuffer(lua, script.lua.data(), script.lua.size(), "story") == 0) lua_pop(lua, 1);
    for (auto _ : state) {
        if (luaL_loadbuffer(lua, script.lua.data(), script.lua.size(), "story") != 0) {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
        // A load leaves the compiled chunk on the stack. Popping it keeps the stack level and lets
        // the collector free the chunk.
        lua_pop(lua, 1);
    }
    lua_close(lua);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Ten times the lines should take about ten times as long if compiling is linear; a larger factor
// shows a cost that grows with the script.
BENCHMARK(BM_AdvCompileOurs)->Name("BM_AdvCompile/ours")->Arg(20000)->Arg(200000)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdvCompileLua)->Name("BM_AdvCompile/lua")->Arg(20000)->Arg(200000)->MinTime(2)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
