// Replay speed after a load beside Lua 5.4 running the same instruction
// stream. BM_Replay/ours replays a saved play at the last of 1,000 labels
// from the story's head, the Game stage alone: each label's segment is a
// message, a character set and a flip, run by the story's own executors on
// a story node in a game scene. BM_Replay/lua runs the same stream as Lua
// calls, a coroutine per page, its C functions acting on stand-in decor
// tables and the coroutine yielding at every wait; the driver resumes it
// until the last label has come. Its page is a loop, one segment's calls
// run 1,000 times from a few hundred bytes of code, where a story's page
// is 1,000 segments one after another: BM_Replay/lua_page runs the same
// calls written out as such a page, each segment its own code and
// constants. The ratio of the times is what matters.
#include "ArchivePacker.h"
#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/NativePath.h"
#include "decor/CDecorNode.h"
#include "engine/CStageManager.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/player/AdvFlipExecutors.h"
#include "game/adventure/player/AdvMarkerExecutors.h"
#include "game/adventure/player/AdvObjectExecutors.h"
#include "game/adventure/player/AdvTextExecutors.h"
#include "game/adventure/player/CAdvGamePlayer.h"
#include "game/adventure/player/CAdvScriptNode.h"
#include "game/api/GameDataContext.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/CShareCollection.h"
#include "game/campaign/UserData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/VoicePlayback.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "platform/PlatformMessageBox.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptProgram.h"
#include "stage/StageSubsystem.h"
#include "support/CAdvPageBuilder.h"
#include "text/dynamic/CDecorDynamicText.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {
namespace fs = std::filesystem;

constexpr int kLabels = 1000;
constexpr const char* kStory = "ZELGame\\Story\\Replay.txt";

// The support script: the hooks a replayed segment calls, doing nothing.
constexpr const char* kSupport =
    "method Main() { }\r\n"
    "method PageBegin() { }\r\n"
    "method PageEnd() { }\r\n"
    "method MessageJump() { }\r\n"
    "method MessageOut(command $log, bool $voice_wait, int $lines, int $first_line_height, bool $skip) { }\r\n"
    "method FlipBegin() { }\r\n"
    "method FlipStart() { }\r\n"
    "method FlipEnd() { }\r\n"
    "method SkipBegin() { }\r\n"
    "method SkipEffect() { }\r\n"
    "method SkipEnd() { }\r\n"
    "method FlipEffect(int $time, string $effect, string $universal_mask, int $universal_fade, string $step) { wait $time; }\r\n"
    "function string GetSetting_NameNodeName() { return \"System/Name\"; }\r\n"
    "function string GetSetting_FaceNodeName() { return \"System/Face\"; }\r\n";

CVariant Word(const char* word) { return MakeStringVariant(word); }

// The owner a loaded play is replayed under: positions and labels go to
// the player, the story record is the bench's.
class CBenchOwner : public CAdvControl {
public:
    CDecor* GetRootDecor() override { return root; }
    CGameScene* GetOwnerStage() override { return scene; }
    CSubStage* GetGameStage() override {
        CDecor* game = root ? root->FindChild("Game") : nullptr;
        return game && game->GetClassId() == kClassSubStage ? static_cast<CSubStage*>(game) : nullptr;
    }
    CAdvPlayer* GetPlayer() override { return player; }
    bool IsSkip() const override { return IsLoadSkip(); }
    bool IsLoadSkip() const override { return player && player->IsReplaying(); }
    void SetAdvPosition(int32_t segment) override {
        user->current.adv.position = segment;
        player->OnPosition(segment);
    }

    CDecor* root = nullptr;
    CGameScene* scene = nullptr;
    CAdvPlayer* player = nullptr;
    CUserData* user = nullptr;
};

// A story node in a game scene over a folder of its own, with the game data
// the executors reach.
class CReplayBench : public CGameDataContext {
public:
    CReplayBench() {
        SetHeadless(true);
        SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerNo); });
        std::random_device random;
        m_folder = fs::temp_directory_path() / ("qm-bench-replay-" + std::to_string(random()));
        fs::create_directories(m_folder / "ZELSysMain" / "Script");
        fs::create_directories(m_folder / "Pic");
        std::ofstream(m_folder / "ZELSysMain" / "Script" / "AdventureSub.txt", std::ios::binary) << kSupport;
        std::ofstream(m_folder / "ZELSysMain" / "Script" / "Scene.txt", std::ios::binary) << "method Main() { }\r\n";
        CImage picture;
        std::vector<uint8_t> bytes;
        if (picture.CreateFilled(8, 8, 0xFF336699u) == 0 && EncodePng(picture, bytes) == 0)
            std::ofstream(m_folder / "Pic" / "A.png", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                              static_cast<std::streamsize>(bytes.size()));
        SetBaseFolder(NativeTextToEngine(m_folder.string()) + "\\");
        // Scripts are read from their folder's archive, as the game ships them.
        std::string error;
        if (!PackFolder((m_folder / "ZELSysMain" / "Script").string(), error)) std::fprintf(stderr, "%s\n", error.c_str());
        InstallStageSubsystem();
        SetGameDataContext(this);
        SetFilePathRegistry(&m_registry);
        auto character = std::make_unique<CCharacterDefinition>();
        character->id = "旅人";
        m_registry.adventure.characters.emplace("旅人", std::move(character));
        owner.player = &player;
        owner.user = &user;
        owner.scene = new CGameScene(CPath("ZELSysMain\\Script\\Scene.txt"), CCommand("Main"));
        manager.StartFirstStage(owner.scene);
        owner.root = &owner.scene->GetRoot();
    }
    ~CReplayBench() override {
        manager.Stop();
        SetFilePathRegistry(nullptr);
        SetGameDataContext(nullptr);
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    CPlayData& GetPlay() override { return m_play; }
    CShareCollection& GetCollection() override { return m_collection; }
    CDefinitionDatabase& GetDefinitions() override { return m_database; }
    CUserData* FindUserData() override { return &user; }
    CFilePathRegistry* FindStory() override { return &m_registry; }

    // 1,000 labels, each opening a segment of a message, a character set
    // and a flip; the saved play is at the last label, all of them passed.
    std::unique_ptr<CScriptProgram> Story(CAdvData& saved) const {
        CAdvPageBuilder builder{CPath(kStory)};
        builder.Page("Main");
        saved.Clear();
        for (int i = 0; i < kLabels; ++i) {
            builder.Label("L" + std::to_string(i));
            saved.AddLabelEntry(i + 1, 0);
            saved.position = builder.GetSegment();
            builder.Add(std::make_unique<CAdvMessage>(std::vector<std::string>{"旅人"}, "The wind carries a song.",
                                                      std::vector<std::string>{}, "", "Default", "Default", "Default",
                                                      "", 0));
            builder.Add(std::make_unique<CAdvCharSet>("旅人", "旅人", "Pic/A.png", Word(i % 2 ? "L" : "R"),
                                                      Word("Intact"), MakeIntVariant(1200), Word("Default"),
                                                      Word("Default")));
            builder.Add(std::make_unique<CAdvFlipBegin>())
                .Add(std::make_unique<CAdvFlipStart>(CCommand("Fade"), 800, nullptr))
                .Add(std::make_unique<CAdvFlipSkip>(1, CCommand("Fade")));
        }
        return builder.Build();
    }

    // A fresh Game stage on the story, started at its head.
    CAdvScriptNode& Start(std::unique_ptr<CScriptProgram> story) {
        user.current.adv.Clear();
        user.current.backlog.Clear();
        owner.root->DestroyByPath("Game");
        // The last iteration's stage is deleted as the next frame's start
        // deletes it in the game. Left to pile up, every iteration would
        // replay in memory never touched before (a page fault per page of
        // its heap), which the game and the Lua side never pay.
        owner.root->BeginFrame();
        manager.DestroyPending();
        auto* node = new CAdvScriptNode(CPath(kStory), CCommand("Main"), owner);
        owner.root->AddChild("Game", node);
        node->Activate();
        node->Show();
        node->GetScriptHost().GetProgramTable().Add(CPath(kStory), std::move(story), false);
        for (const char* path : {"Space", "Space/Field", "System", "System/Message", "System/Name", "System/Face"})
            Attach(*node, path, new CDecorNode());
        Attach(*node, "System/Message/Text", new CDecorDynamicText(100, 500, 10, 1000, 200));
        node->Start(CPath(kStory), CCommand("Main"));
        return *node;
    }

    CBenchOwner owner;
    CAdvGamePlayer player{owner};
    CUserData user;
    CStageManager manager;

private:
    static void Attach(CAdvScriptNode& node, const std::string& path, CDecor* decor) {
        node.AddChild(path, decor);
        decor->Activate();
        decor->Show();
    }

    fs::path m_folder;
    CPlayData m_play;
    CShareCollection m_collection;
    CDefinitionDatabase m_database;
    CFilePathRegistry m_registry;
};

void BM_ReplayOurs(benchmark::State& state) {
    CReplayBench bench;
    CAdvData saved;
    try {
        for (auto _ : state) {
            state.PauseTiming();
            CAdvScriptNode& node = bench.Start(bench.Story(saved));
            state.ResumeTiming();
            bench.player.Replay(saved, false);
            if (bench.user.current.adv.entries.size() != saved.entries.size() || node.GetPosition() != saved.position) {
                state.SkipWithError("the replay did not reach the saved position");
                break;
            }
        }
    } catch (const CException_Abort&) {
        state.SkipWithError("the replay showed an error box");
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}

// ---- the same stream in Lua ----------------------------------------------------------

// The page: per label a label call, a message, a character set and a
// flip, whose effect waits 800 ms (a yield per wait step while skipping,
// as the Game stage steps its waits while replaying).
constexpr const char* kLuaStory = R"(
local label, message, char_set, flip_begin, flip_start, flip_skip, wait = ...
return function(labels)
  for i = 1, labels do
    label(i)
    message({"Traveller"}, "The wind carries a song.", {}, "", "Default", "Default", "Default", "", 0)
    char_set("Traveller", "Traveller", "Pic/A.png", i % 2 == 1 and "L" or "R", "Intact", 1200, "Default", "Default")
    flip_begin()
    flip_start({name = "Fade"}, 800)
    flip_skip(1, {name = "Fade"})
    wait()
  end
end
)";

// The same page written out segment after segment, as a story's page is:
// each segment's calls are code of their own (the words are the same
// line's, as in the story ours replays).
std::string LuaStoryPage() {
    std::string page = "local label, message, char_set, flip_begin, flip_start, flip_skip, wait = ...\n"
                       "return function(labels)\n";
    for (int i = 1; i <= kLabels; ++i) {
        const std::string n = std::to_string(i);
        page += "  label(" + n + ")\n";
        page += "  message({\"Traveller\"}, \"The wind carries a song.\", {}, \"\", \"Default\", \"Default\", "
                "\"Default\", \"\", 0)\n";
        page += std::string("  char_set(\"Traveller\", \"Traveller\", \"Pic/A.png\", \"") + (i % 2 == 1 ? "L" : "R") +
                "\", \"Intact\", 1200, \"Default\", \"Default\")\n";
        page += "  flip_begin()\n  flip_start({name = \"Fade\"}, 800)\n  flip_skip(1, {name = \"Fade\"})\n  wait()\n";
    }
    return page + "end\n";
}

// Decor stand-ins: a table per figure in a field table, a text slot, the
// saved labels compared as the player compares them.
struct CLuaReplay {
    int expected = 0; // labels matched so far
    int saved = kLabels;
    bool done = false;
};

CLuaReplay* Replay(lua_State* lua) { return static_cast<CLuaReplay*>(lua_touserdata(lua, lua_upvalueindex(1))); }

int LuaLabel(lua_State* lua) {
    CLuaReplay* replay = Replay(lua);
    const lua_Integer label = luaL_checkinteger(lua, 1);
    if (label == replay->expected + 1) ++replay->expected;
    if (replay->expected >= replay->saved) replay->done = true;
    return 0;
}

int LuaMessage(lua_State* lua) {
    // Skipped text: the message window's text node is told to jump.
    luaL_checktype(lua, 1, LUA_TTABLE);
    lua_getfield(lua, LUA_REGISTRYINDEX, "window");
    lua_pushvalue(lua, 2);
    lua_setfield(lua, -2, "text");
    lua_pop(lua, 1);
    return 0;
}

int LuaCharSet(lua_State* lua) {
    lua_getfield(lua, LUA_REGISTRYINDEX, "field");
    lua_createtable(lua, 0, 4);
    lua_pushvalue(lua, 3);
    lua_setfield(lua, -2, "picture");
    lua_pushvalue(lua, 4);
    lua_setfield(lua, -2, "x");
    lua_pushvalue(lua, 6);
    lua_setfield(lua, -2, "depth");
    lua_setfield(lua, -2, luaL_checkstring(lua, 1));
    lua_pop(lua, 1);
    return 0;
}

int LuaNothing(lua_State*) { return 0; }

int LuaWait(lua_State* lua) { return lua_yield(lua, 0); }

void ReplayLua(benchmark::State& state, const char* story) {
    lua_State* lua = luaL_newstate();
    CLuaReplay replay;
    lua_newtable(lua);
    lua_setfield(lua, LUA_REGISTRYINDEX, "field");
    lua_newtable(lua);
    lua_setfield(lua, LUA_REGISTRYINDEX, "window");
    if (luaL_loadstring(lua, story) != 0) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    for (lua_CFunction function : {LuaLabel, LuaMessage, LuaCharSet, LuaNothing, LuaNothing, LuaNothing, LuaWait}) {
        lua_pushlightuserdata(lua, &replay);
        lua_pushcclosure(lua, function, 1);
    }
    lua_call(lua, 7, 1);
    const int page = luaL_ref(lua, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        replay = CLuaReplay();
        lua_State* thread = lua_newthread(lua);
        lua_rawgeti(thread, LUA_REGISTRYINDEX, page);
        lua_pushinteger(thread, kLabels);
        int arguments = 1;
        int results = 0;
        while (!replay.done) {
            const int status = lua_resume(thread, lua, arguments, &results);
            arguments = 0;
            if (status != LUA_YIELD) break;
            lua_pop(thread, results);
        }
        lua_pop(lua, 1);
        if (!replay.done) {
            state.SkipWithError("the Lua replay did not reach the saved label");
            break;
        }
    }
    luaL_unref(lua, LUA_REGISTRYINDEX, page);
    lua_close(lua);
    state.SetItemsProcessed(state.iterations() * kLabels);
}

void BM_ReplayLua(benchmark::State& state) { ReplayLua(state, kLuaStory); }

void BM_ReplayLuaPage(benchmark::State& state) {
    const std::string page = LuaStoryPage();
    ReplayLua(state, page.c_str());
}

BENCHMARK(BM_ReplayOurs)->Name("BM_Replay/ours")->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayLua)->Name("BM_Replay/lua")->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayLuaPage)->Name("BM_Replay/lua_page")->MinTime(2)->Unit(benchmark::kMillisecond);
} // namespace
