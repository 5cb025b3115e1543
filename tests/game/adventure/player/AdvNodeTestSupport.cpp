/*
 * Runs story nodes on a real stage inside a temporary folder and records what happens as lines of
 * text. StartStage writes the scripts below, packs them into an archive and starts a stage, and
 * MakeNode then hangs a story node on that stage's root. Frame moves the stage on by hand. Script
 * hooks and the owner's notices both end up in the fixture's one trace, so a test can check the
 * order between script and player by comparing lines. The owner finds its stages through the root
 * that StartStage hands it.
 */
#include "AdvNodeTestSupport.h"

#include "ArchivePacker.h"
#include "core/ArchiveReader.h"
#include "game/scenes/CGameScene.h"
#include "script/runtime/CProgramTable.h"
#include "stage/StageSubsystem.h"
#include "support/LineEnds.h"

// Hooks that wait trace before the wait, and the two Effect hooks with a "done" line trace again
// after it, so a test can tell an effect that started from one that ran to its end. Pause and
// Forever trace nothing. Heights and tail positions are traced only as comparisons with 0, which
// keeps exact text measurements out of the expected lines.
const char* const kTestSupportScript = R"(method Main() { Trace(text = "sub main"); }
method PageBegin() { Trace(text = "PageBegin"); }
method PageEnd() { Trace(text = "PageEnd"); }
method Clear() { Trace(text = "Clear"); }
method ActionBegin() { Trace(text = "ActionBegin"); }
method ActionEffect(string $old, string $new, int $time, string $step) {
    Trace(text = "ActionEffect " + $old + "|" + $new + "|" + String($time) + "|" + $step);
    wait $time;
    Trace(text = "ActionEffect done");
}
method SkipBegin() { Trace(text = "SkipBegin"); }
method SkipEffect() { Trace(text = "SkipEffect"); }
method SkipEnd() { Trace(text = "SkipEnd"); }
method ActionEnd() { Trace(text = "ActionEnd"); }
method FlipBegin() { Trace(text = "FlipBegin"); }
method FlipStart() { Trace(text = "FlipStart"); }
method FlipEnd() { Trace(text = "FlipEnd"); }
method FlipEffect(int $time, string $effect, string $universal_mask, int $universal_fade, string $step) {
    Trace(text = "FlipEffect " + String($time) + "|" + $effect + "|" + $universal_mask + "|" + String($universal_fade) + "|" + $step);
    wait $time;
    Trace(text = "FlipEffect done");
}
method FlipEffectLow(int $time) { Trace(text = "FlipEffectLow " + String($time)); wait $time; }
method MyFlip(string $old, string $new, int $time, string $step, int $power) {
    Trace(text = "MyFlip " + $old + "|" + $new + "|" + String($time) + "|" + $step + "|" + String($power));
}
method MySkip(string $skip, int $power) { Trace(text = "MySkip " + $skip + "|" + String($power)); }
method MessageReady(int $time) { Trace(text = "MessageReady " + String($time)); }
method SelectStart(int $item_num) { Trace(text = "SelectStart " + String($item_num)); }
method Pause(int $time) { wait $time; }
method Forever() { while (true) { wait 10; } }
method SetMessageBack(string $id) { Trace(text = "SetMessageBack " + $id); }
method MessageOut(command $log, bool $voice_wait, int $lines, int $first_line_height, bool $skip) {
    Trace(text = "MessageOut " + String($voice_wait) + "|" + String($lines) + "|" + String($first_line_height > 0) + "|" + String($skip));
    System(order = $log);
}
method TextOut(command $log, bool $voice_wait, string $name, bool $skip) {
    Trace(text = "TextOut " + $name + "|" + String($voice_wait) + "|" + String($skip));
    System(order = $log);
}
method MessageJump() { Trace(text = "MessageJump"); }
method Builtins() {
    Trace(text = "text " + String(IsExistText()) + " cinema " + String(IsModeCinema()));
    if (IsExistText()) { Trace(text = "tail " + String(GetTextTailX() > 0)); }
    Trace(text = "message tail " + String(GetMessageTailX() >= 0) + " back " + GetMessageBack("Default"));
    operate ClearText();
    Trace(text = "cleared " + String(IsExistText()));
}
function string GetSetting_NameNodeName() { return "System/Name"; }
function string GetSetting_FaceNodeName() { return "System/Face"; }
class CSelectItem_Text {
    method CSelectItem_Text(string $text, int $number, int $total, bool $selected, bool $new) {
        Trace(text = "item " + $text + " " + String($number) + "/" + String($total) + " selected=" + String($selected) + " new=" + String($new));
    }
}
)";

// "Main" and "Event" trace different lines, so a test can see which entry a player started. The
// icon traces from its constructor, so counting "wait icon" lines counts the icons built.
const char* const kTestSystemScript = R"(method Main() { Trace(text = "system main"); }
class CWaitIcon {
    method CWaitIcon() { Trace(text = "wait icon"); }
}
method Event() { Trace(text = "event main"); }
)";

// Looked up by name on every call, so a replaced stage is never held by a stale pointer. Null
// before StartStage has set the root, without a "Game" child, or when that child is of another
// class; the class id check is what permits the static_cast.
CSubStage* CRecordingOwner::GetGameStage() {
    CDecor* game = root ? root->FindChild("Game") : nullptr;
    return game && game->GetClassId() == kClassSubStage ? static_cast<CSubStage*>(game) : nullptr;
}

CSubStage* CRecordingOwner::GetSystemStage() {
    CDecor* system = root ? root->FindChild("System") : nullptr;
    // MakeNode adds only "Game", so a test that needs this stage has a player build it.
    return system && system->GetClassId() == kClassSubStage ? static_cast<CSubStage*>(system) : nullptr;
}

void CRecordingOwner::MarkTextRead(const std::string& script, int32_t version, const std::string& page,
                                   int32_t segment) {
    // Page "Main", segment 2 gives "read Main 2"; CheckTextRead differs only in its first word.
    // Clearing traceNotices leaves just the script's lines in the trace.
    if (traceNotices) m_trace.Trace("read " + page + " " + std::to_string(segment));
    (void)script, (void)version;
}

void CRecordingOwner::CheckTextRead(const std::string& script, int32_t version, const std::string& page,
                                    int32_t segment) {
    if (traceNotices) m_trace.Trace("check " + page + " " + std::to_string(segment));
    (void)script, (void)version;
}

void CRecordingOwner::SetAdvPosition(int32_t segment) {
    if (traceNotices) m_trace.Trace("position " + std::to_string(segment));
    if (CAdvData* data = user ? &user->current.adv : nullptr) data->position = segment;
    // As the story's owner does: a save made here keeps the lines before it.
    if (user) user->current.playVariables.backlogLength = static_cast<int32_t>(user->current.backlog.entries.size());
    // Comes last, so the player's OnPosition runs with the new position and backlog length already
    // stored in the user data.
    if (player) player->OnPosition(segment);
}

void CAdvNodeTest::SetUp() {
    CTempFolderTest::SetUp();
    InstallStageSubsystem();
    SetDiagnosticSink(&trace);
    SetGameDataContext(this);
    // The player takes the owner by reference when the fixture is constructed; the way back is a
    // pointer that can be set only once both exist.
    owner.player = &player;
    owner.user = &user;
}

void CAdvNodeTest::TearDown() {
    // The stage stops while the sink and the game data are still registered, so scripts and nodes
    // that end here can use both. Both registrations point into this fixture and must be cleared
    // before it goes away.
    manager.Stop();
    ForgetArchives();
    SetGameDataContext(nullptr);
    SetDiagnosticSink(nullptr);
    CTempFolderTest::TearDown();
}

// Reads supportScript, sampleScripts and inGameScene, so a test sets them before this call or
// before the first MakeNode.
void CAdvNodeTest::StartStage() {
    if (!sampleScripts) {
        WriteNative("ZELSysMain\\Script\\AdventureSub.txt", WithCrLf(supportScript));
        WriteNative("ZELSysMain\\Script\\Adventure.txt", WithCrLf(kTestSystemScript));
    }
    // Written even with the sample's scripts. Its empty Main adds nothing to the trace, so the
    // first lines come from the stages a test builds.
    WriteNative("ZELSysMain\\Script\\Scene.txt", WithCrLf("method Main() { }\n"));
    std::string error;
    // Archives of an earlier test's folder are not this one's.
    ForgetArchives();
    // Packing follows all the writes, since the archive holds what the folder contains at this
    // moment.
    ASSERT_TRUE(PackFolder(Native("ZELSysMain\\Script").string(), error)) << error;
    // The stage's script may come from the program cache of an earlier
    // test, which then never opens the archive the support script is in.
    SharedCachePurge();
    ASSERT_EQ(LoadArchiveIndex(GetArchivePath(CPath(kAdvSupportScript))), 0);
    if (inGameScene) {
        // The owner's scene and the fixture's stage are the same object here; with a plain stage
        // the owner's scene stays null.
        owner.scene = new CGameScene(CPath("ZELSysMain\\Script\\Scene.txt"), CCommand("Main"));
        stage = owner.scene;
    } else {
        stage = new CStage(CPath("ZELSysMain\\Script\\Scene.txt"), CCommand("Main"));
    }
    manager.StartFirstStage(stage);
    owner.root = &stage->GetRoot();
}

// Starts the stage if the test has not. The name "Game" is the one the owner's GetGameStage looks
// for.
CAdvScriptNode& CAdvNodeTest::MakeNode(const std::string& script, std::unique_ptr<CScriptProgram> program) {
    if (!stage) StartStage();
    node = new CAdvScriptNode(CPath(script), CCommand("Main"), owner);
    stage->GetRoot().AddChild("Game", node);
    node->Activate();
    node->Show();
    // Entered under the same path the node was given, before any frame has run. With a null
    // program the table is left as it is, which suits tests that only set state on the node.
    if (program) node->GetScriptHost().GetProgramTable().Add(CPath(script), std::move(program), false);
    return *node;
}

// Time passes only through this call: 20 default frames make 320 ms, enough for a 300 ms fade to
// finish.
void CAdvNodeTest::Frame(uint32_t milliseconds) {
    manager.DestroyPending();
    stage->PreUpdate();
    stage->UpdateFrame(milliseconds);
}

// Looks through the whole trace before each frame, so a line already there succeeds without
// running one. Take the old lines first when waiting for a repeat. The line must match entirely,
// and the default limit covers 200 × 16 = 3200 ms.
bool CAdvNodeTest::RunUntil(const std::string& line, int limit) {
    for (int i = 0; i < limit; ++i) {
        for (const std::string& seen : trace.lines) {
            if (seen == line) return true;
        }
        Frame();
    }
    return false;
}

void AddStylesAndSpeakers(CAdvDefinitions& adventure, std::initializer_list<const char*> styles) {
    for (const char* id : styles) {
        // Each style is its own copy of the default, so a test can change one without touching the
        // others.
        auto style = std::make_unique<CStyleDefinition>(DefaultStoryStyle());
        style->id = id;
        adventure.styles.emplace(id, std::move(style));
    }
    for (const char* id : {"主人公", "旅人"}) {
        auto character = std::make_unique<CCharacterDefinition>();
        character->id = id;
        // The plate text differs from the id, so output reading "旅人さん" shows that the name came
        // from the definition and not from the id "旅人".
        character->messageName.value = std::string(id) + "さん";
        adventure.characters.emplace(id, std::move(character));
    }
}
