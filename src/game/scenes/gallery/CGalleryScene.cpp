/*
 * Runs the gallery: four collections of unlockable entries shown as pages of panels, with a music
 * player, a picture viewer and scene replays. Events of the screen arrive in ExecuteSystemOrder,
 * while the wheel and the keys mostly push the screen's own buttons and so end in the same
 * handlers. The mode, the group and the page numbers live in the share data's screen values, which
 * is why they outlast the scene. Start builds the entries, takes over the playing music, repairs
 * that position and only then enters a mode. Viewer and replays are pushed as child scenes and
 * report back to OnChildResult.
 */
#include "game/scenes/gallery/CGalleryScene.h"

#include "core/EngineMessages.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/KeyState.h"
#include "core/SjisString.h"
#include "decor/CDecor.h"
#include "decor/focus/CFocusManager.h"
#include "engine/CStageManager.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/CResourceClassRegistry.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/UserData.h"
#include "game/scenes/CConfigScene.h"
#include "game/scenes/EpisodeReplayEntry.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/SystemScreens.h"
#include "game/scenes/gallery/CCGViewScene.h"
#include "game/scenes/gallery/GalleryModule.h"
#include "game/scenes/map/CMapScene.h"
#include "graphics/image/CImage.h"
#include "platform/WindowMessages.h"
#include "script/runtime/ShareVariables.h"
#include "sound/script/CScriptSound.h"
#include "sound/script/CSoundManager.h"
#include "sound/script/SoundCommands.h"
#include "sound/CSoundVoice.h"
#include "widget/ButtonInput.h"
#include "widget/CDecorSlider.h"

#include <algorithm>
#include <new>

namespace {

constexpr const char* kGalleryScript = "ZELSysMain\\Script\\Gallery.txt";
constexpr int32_t kWheelNotch = 120;
// Indexed by kind, like the tables below, so all of them must keep the same order. The names are
// also the button names under "Mode/" and the "kind" values of the "Mode" order.
constexpr const char* kKindNames[kGalleryKindCount] = {"Graphics", "Music", "Scene", "Trophy"};
constexpr int32_t kBrowseModes[kGalleryKindCount] = {CGalleryScene::kGraphics, CGalleryScene::kMusic,
                                                     CGalleryScene::kScene, CGalleryScene::kTrophy};
constexpr const char* kModeFunctions[kGalleryKindCount] = {"Action_ModeGraphics", "Action_ModeMusic",
                                                           "Action_ModeScene", "Action_ModeTrophy"};
constexpr const char* kPageFunctions[kGalleryKindCount] = {"Action_CreatePage_Graphics", "Action_CreatePage_Music",
                                                           "Action_CreatePage_Scene", "Action_CreatePage_Trophy"};
constexpr const char* kPageSizeFunctions[kGalleryKindCount] = {
    "GetSetting_GraphicsMatrixSize", "GetSetting_MusicMatrixSize", "GetSetting_SceneMatrixSize",
    "GetSetting_TrophyMatrixSize"};
// The mode index's kind (the identity).
constexpr int32_t kModeKinds[kGalleryKindCount] = {0, 1, 2, 3};
// Paging and the wheel run through Graphics, Music and Scene only.
constexpr int32_t kLastChainedMode = 2;
constexpr const char* kSliderPath = "Music/Bar/Slider";
constexpr int32_t kSeekStepMs = 5000;

// Not owned. The constructor and Start set it, and the destructor clears it only if it still
// points to that scene.
CGalleryScene* g_running = nullptr;
// Where the position is kept when no game data is installed.
CShareScreenValues g_looseScreens;

// Does not return, so callers go on to use the checked index or value without another test.
[[noreturn]] void GalleryFault(int line, const std::string& cause) {
    SetErrorCause(cause);
    ThrowFatalError(kGallerySceneFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// Null when no game data is installed. Callers then use the loose screen values, treat nothing as
// seen and skip the marks.
CUserData* User() { return HasGameData() ? GetGameData().FindUserData() : nullptr; }

// Gives the fallback when the parameter is absent, has no value or is not an int. The browse
// events pass -1 and take it as no number given.
int32_t IntParam(const CCommand& order, const char* name, int32_t fallback) {
    const CCommandParam* param = order.FindParam(name);
    const CVariant* value = param ? param->GetValue() : nullptr;
    return value && value->GetCode() == kTypeInt ? value->GetInt() : fallback;
}

std::string StringParam(const CCommand& order, const char* name) {
    const CCommandParam* param = order.FindParam(name);
    const CVariant* value = param ? param->GetValue() : nullptr;
    return value && value->GetCode() == kTypeString ? value->GetString() : std::string();
}

// Called before a replay is built and again when it returns, so that the replay starts from a
// reset play and leaves none of its own state in the current one.
void ResetCurrentPlay() {
    CUserData* user = User();
    if (!user) return;
    const CStorySource source{&GetGameData().GetDefinitions(), &GetPersistentDeclarations()};
    user->current.Reset(&user->share, &source);
    // A replayed scene calls the hero by the name the player gave him.
    user->current.play.player.name = user->share.ReplayHeroName();
}

// Gives -1 for an index outside the table. PagesOf answers that with a null page pointer, and
// ChangeGalleryMode stops with a fault.
int32_t KindOfMode(int32_t index) {
    return index >= 0 && index < kGalleryKindCount ? kModeKinds[index] : -1;
}

CDecorSlider* FindMusicSlider(CDecor& root) {
    CDecor* decor = root.FindByPath(kSliderPath);
    // The class id is checked because the script decides what stands at this path, and the cast
    // itself would not notice another class.
    return decor && decor->GetClassId() == kClassSlider ? static_cast<CDecorSlider*>(decor) : nullptr;
}

} // namespace

// Brings a saved position back within the collections as they are now. With group pages {3, 5}, a
// saved group 4 becomes 0, and a saved page 7 in the second group becomes 1. Pages count from 1,
// modes and groups from 0.
void RepairGalleryPosition(CShareScreenValues& screens, const std::vector<int32_t>& groupPages,
                           const std::array<int32_t, 3>& otherPages) {
    int32_t& mode = screens.galleryHead[0];
    int32_t& group = screens.galleryHead[1];
    if (mode < 0 || mode >= kGalleryKindCount) mode = 0;
    const auto groups = static_cast<int32_t>(groupPages.size());
    if (group < 0 || group >= groups) group = 0;
    // One page number for each group: surplus ones are dropped, new ones start at page 1. At least
    // one is kept, so that group 0 has a slot even when there are no groups.
    screens.gallerySections.resize(std::max<size_t>(groupPages.size(), 1), 1);
    for (size_t i = 0; i < groupPages.size(); ++i) {
        int32_t& page = screens.gallerySections[i];
        if (page < 1 || page > groupPages[i]) page = 1;
    }
    for (size_t i = 0; i < otherPages.size(); ++i) {
        int32_t& page = screens.galleryTail[i];
        if (page < 1 || page > otherPages[i]) page = 1;
    }
}

CGalleryScene::CGalleryScene() : CGameScene(CPath(kGalleryScript), CCommand("Main")) {
    // The script is compiled against the module when the stage starts,
    // before Start.
    RegisterGalleryModule();
    g_running = this;
}

CGalleryScene::~CGalleryScene() {
    // Another gallery may have been constructed since and taken the pointer; destroying this one
    // must not clear it.
    if (g_running == this) g_running = nullptr;
    m_entries.Clear();
}

// Copies no state, since Start sets the selections and rebuilds the entries anyway.
CStageBase* CGalleryScene::Clone() const { return new (std::nothrow) CGalleryScene(); }

CGalleryScene* CGalleryScene::GetRunning() { return g_running; }

const CModuleMap* CGalleryScene::GetSceneModule() const { return &GetGalleryModule(); }

// Hands out the stored values themselves, so a write through this reference changes the remembered
// position directly.
CShareScreenValues& CGalleryScene::Screens() {
    CUserData* user = User();
    return user ? user->share.screens : g_looseScreens;
}

int32_t CGalleryScene::GetModeIndex() const {
    // Screens is not const because it hands out writable values; the getters here only read them.
    return const_cast<CGalleryScene*>(this)->Screens().galleryHead[0];
}

int32_t CGalleryScene::GetGroupIndex() const {
    return const_cast<CGalleryScene*>(this)->Screens().galleryHead[1];
}

int32_t CGalleryScene::GetCurrentPage(int32_t kind) const {
    const CPagePair pair = const_cast<CGalleryScene*>(this)->PagesOf(kind);
    return pair.current ? *pair.current : 1;
}

// Gives a pointer to the remembered page of a kind together with its page count. Pictures have a
// page for each group, the other kinds one each in galleryTail, shifted by one because pictures
// have no slot there: music is 0, scenes 1, trophies 2. The pointer leads into the saved values,
// so do not hold it across a resize of gallerySections.
CGalleryScene::CPagePair CGalleryScene::PagesOf(int32_t kind) {
    CShareScreenValues& screens = Screens();
    if (kind == kGalleryGraphics) {
        const int32_t group = screens.galleryHead[1];
        // A null pointer tells callers that there is no page to change; they then show page 1 or
        // do nothing.
        if (group < 0 || static_cast<size_t>(group) >= screens.gallerySections.size()) return {nullptr, 1};
        return {&screens.gallerySections[static_cast<size_t>(group)], m_entries.PageCount(kind, group)};
    }
    if (kind < 0 || kind >= kGalleryKindCount) return {nullptr, 1};
    return {&screens.galleryTail[static_cast<size_t>(kind - 1)], m_entries.PageCount(kind, 0)};
}

void CGalleryScene::Send(const std::string& path, const char* command) {
    const CCommand order(command);
    TraceDecorCommand(*this, path, order);
    GetRoot().SendCommandByPath(path, order);
}

void CGalleryScene::Push(const std::string& path) { Send(path, "ButtonPush"); }

// Asks the script how many panels a page holds. When the call fails the answer is 1, as the number
// is later used as a divisor.
int32_t CGalleryScene::RunPageSize(const char* function) {
    int32_t size = 1;
    if (!CallSceneFunctionForInt(CCommand(function), size)) return 1;
    return size;
}

// Gathers what the entries are built from: the story's definitions, the user's share data and the
// script's page sizes. It calls into the scene's script, so the script must be ready.
// OnChildResult runs it again after a replay, which evaluates the unlock conditions anew.
void CGalleryScene::BuildEntries() {
    CFilePathRegistry& story = CurrentStory();
    CUserData* user = User();
    CGallerySources sources;
    sources.definitions = &story.gallery;
    sources.share = user ? &user->share : nullptr;
    // A story without resource classes of its own uses the global registry.
    const CResourceClassRegistry* classes = story.classes ? story.classes : &GetResourceClassRegistry();
    sources.classPicture = [classes](const std::string& id, int32_t& kind) {
        return FindGalleryClassPicture(*classes, id, kind);
    };
    sources.adventure = &story.adventure;
    sources.condition = [this](const CExpression& condition, int line) {
        const CVariant value = EvaluateInScene(condition);
        // Conditions must give a real bool; a number is not taken as true or false but stops the
        // program with a fault.
        if (value.GetCode() != kTypeBool) GalleryFault(line, "a gallery unlock condition does not give a bool");
        return value.GetBool();
    };
    // The page sizes have to be known before Build runs, so they are fetched first.
    for (int32_t kind = 0; kind < kGalleryKindCount; ++kind) sources.perPage[kind] = RunPageSize(kPageSizeFunctions[kind]);
    m_entries.Build(sources);
}

void CGalleryScene::RepairPosition() {
    std::vector<int32_t> groups;
    for (size_t group = 0; group < GalleryGroupNames().size(); ++group) {
        groups.push_back(m_entries.PageCount(kGalleryGraphics, static_cast<int32_t>(group)));
    }
    RepairGalleryPosition(Screens(), groups,
                          {m_entries.PageCount(kGalleryMusic, 0), m_entries.PageCount(kGalleryScene, 0),
                           m_entries.PageCount(kGalleryTrophy, 0)});
}

void CGalleryScene::Start() {
    // Constructing a clone also moves this pointer, so the scene that really starts claims it
    // again.
    g_running = this;
    // -1 stands for nothing selected or playing throughout the class.
    m_shownPicture = m_selectedScene = m_playingMusic = m_selectedTrophy = m_entryBgmIndex = -1;
    m_continuous = false;
    BuildEntries();
    if (IsSoundAvailable()) {
        m_playingMusic = -1;
        // Music that already plays is kept. Its path is remembered, so that PlayMusic can load it
        // again for a negative index even if it is not one of the gallery's tracks.
        if (CScriptSound* track = Track()) {
            m_entryBgm = track->GetSound().GetPath();
            const std::string entryKey = m_entryBgm.GetKeyString();
            for (size_t i = 0; i < m_entries.music.size(); ++i) {
                // Tracks are compared by the key string of their path, and the first match is
                // used. Without a match both indices stay -1, and StepMusic has nothing to step
                // from.
                if (m_entries.music[i].music.GetKeyString() != entryKey) continue;
                m_playingMusic = m_entryBgmIndex = static_cast<int32_t>(i);
                Send("Music/Play", "UpdateCheck");
                Send("Music/Pause", "UpdateCheck");
                MarkPanelPlaying(m_playingMusic);
                break;
            }
            SetUpSlider();
            ShowTime();
        } else {
            // With no track loaded the gallery starts its first one; PlayMusic refuses if that one
            // is still locked.
            PlayMusic(0, false);
            SetUpSlider();
            ShowTime();
        }
    } else {
        Send(kSliderPath, "Disable");
    }
    // Must come before ChangeGalleryMode, which uses the saved mode and group as indices without
    // checking the group's range.
    RepairPosition();
    SetStartMode(kStarting);
    ChangeGalleryMode(Screens().galleryHead[0]);
}

void CGalleryScene::ResetState() {
    m_entries.Clear();
    CGameScene::ResetState();
}

// Makes another collection current: stores the mode, shows its completion rate, starts the
// script's transition with the page count and then fills the remembered page.
void CGalleryScene::ChangeGalleryMode(int32_t index) {
    CShareScreenValues& screens = Screens();
    screens.galleryHead[0] = index;
    const int32_t kind = KindOfMode(index);
    if (kind < 0) GalleryFault(613, FormatString("the gallery mode %d has no collection", index));
    int64_t now = 0, total = 0;
    m_entries.RateCounts(kind, now, total);
    CCommand rate("SetRate");
    rate.AddIntParam("percent", GalleryRatePercent(now, total));
    // The counts are 64-bit but the command takes 32-bit ints, so larger ones are cut to INT32_MAX
    // instead of wrapping.
    rate.AddIntParam("now", static_cast<int32_t>(std::min<int64_t>(now, INT32_MAX)));
    rate.AddIntParam("total", static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
    TraceDecorCommand(*this, "Rate", rate);
    GetRoot().SendCommandByPath("Rate", rate);
    CCommand transition(kModeFunctions[kind]);
    if (kind == kGalleryGraphics) {
        int32_t& group = screens.galleryHead[1];
        // A group whose button is not on the screen gives way to the first group. This is settled
        // before PagesOf is asked, because the page count depends on the group.
        if (!GetRoot().FindByPath("Char/" + GalleryGroupNames()[static_cast<size_t>(group)])) group = 0;
        transition.AddIntParam("page", PagesOf(kind).count);
        transition.AddStringParam("kind", GalleryGroupNames()[static_cast<size_t>(group)]);
    } else {
        transition.AddIntParam("page", PagesOf(kind).count);
    }
    ChangeMode(transition, kBrowseModes[kind]);
    const CPagePair pair = PagesOf(kind);
    ShowPage(pair.current ? *pair.current : 1);
}

void CGalleryScene::ShowPage(int32_t page) {
    // Any page shown starts the count of wheel steps past the end anew, so only steps in a row
    // lead out of the gallery.
    m_edgeSteps = 0;
    GetRoot().DestroyByPath("List/*");
    const int32_t kind = KindOfMode(Screens().galleryHead[0]);
    const CPagePair pair = PagesOf(kind);
    if (!pair.current || page < 1 || page > pair.count) return;
    *pair.current = page;
    // All page buttons are released before the current one is locked, which leaves just that one
    // pressed.
    Send("Page/*", "ButtonPressRelease");
    Send(FormatString("Page/%d", page), "ButtonPressLock");
    CCommand call(kPageFunctions[kind]);
    call.AddIntParam("page", page);
    TraceScene(FormatString("Gallery page %s %d of %d", kKindNames[kind], page, pair.count));
    (void)CallSceneFunctionNow(call);
    // Has to follow the script call, which creates the panels that the marks are sent to.
    UpdateNewMarks();
    // The page's panels are new: the track already playing (the one the
    // gallery opened with, or one chosen before another collection was
    // looked at) is marked again, or no panel said which was playing.
    if (kind == kGalleryMusic) MarkPanelPlaying(m_playingMusic);
}

// The entries of a kind looked at, kept with the user's share data in one
// set a kind, music, scenes and trophies in the order of the kinds; null
// for pictures (their marks go by group) and when there is no user.
std::set<int32_t>* CGalleryScene::LookedAt(int32_t kind) {
    CUserData* user = User();
    if (!user || kind < kGalleryMusic || kind > kGalleryTrophy) return nullptr;
    return &user->share.galleryMarks[static_cast<size_t>(kind - kGalleryMusic)];
}

void CGalleryScene::MarkLookedAt(int32_t kind, int32_t index) {
    // Pictures have no set here, so for them this does nothing; OpenGraphics marks them by group
    // instead. Marking an entry twice changes nothing.
    if (std::set<int32_t>* marks = LookedAt(kind)) marks->insert(index);
}

// For pictures the index is looked up in the group currently selected. Without a user nothing
// counts as seen.
bool CGalleryScene::IsSeen(int32_t kind, int32_t index) {
    if (kind == kGalleryGraphics) {
        CUserData* user = User();
        return user && user->share.IsGalleryItemMarked(Screens().galleryHead[1], index);
    }
    const std::set<int32_t>* marks = LookedAt(kind);
    return marks && marks->count(index) != 0;
}

// Shows or hides the "New" mark on each panel of the current page; an entry is new when it is
// unlocked but not yet looked at. Panels are named by entry index, not by place on the page: with
// 6 to a page and 10 entries, page 2 covers the panels 6 to 9.
void CGalleryScene::UpdateNewMarks() {
    const int32_t kind = KindOfMode(Screens().galleryHead[0]);
    if (kind < 0) return;
    const CPagePair pair = PagesOf(kind);
    const int64_t perPage = m_entries.counts[static_cast<size_t>(kind)].perPage;
    const int32_t group = Screens().galleryHead[1];
    const int64_t count = static_cast<int64_t>(m_entries.EntryCount(kind, group));
    const int64_t page = pair.current ? *pair.current : 1;
    const int64_t end = std::min(page * perPage, count);
    for (int64_t i = (page - 1) * perPage; i < end; ++i) {
        const auto index = static_cast<int32_t>(i);
        const bool fresh = m_entries.IsUnlocked(kind, group, index) && !IsSeen(kind, index);
        Send(FormatString("List/Panel%d/Node/New", index), fresh ? "Show" : "Hide");
    }
}

void CGalleryScene::SelectGroup(const std::string& name) {
    const int32_t group = FindGalleryGroup(name);
    if (group < 0) GalleryFault(667, "\"" + name + "\" is not a character group of the gallery");
    // Stored first, because PagesOf and ShowPage below read the group from the saved position. The
    // page then shown is the one last used in that group.
    Screens().galleryHead[1] = group;
    CCommand call("Action_SetChar");
    call.AddStringParam("kind", name);
    call.AddIntParam("page", m_entries.PageCount(kGalleryGraphics, group));
    (void)CallSceneFunctionNow(call);
    const CPagePair pair = PagesOf(kGalleryGraphics);
    ShowPage(pair.current ? *pair.current : 1);
}

// Takes the browse events only in the four browse modes and "Yes" and "No" only in the replay
// dialog. Everything else, including these names in other modes, goes to the base.
void CGalleryScene::ExecuteSystemOrder(const CCommand& order) {
    const std::string& name = order.GetName();
    const int32_t mode = GetCurrentMode();
    const bool browsing = mode == kGraphics || mode == kMusic || mode == kScene || mode == kTrophy;
    static const char* const kBrowseEvents[] = {"Exit", "Mode", "Char", "Page", "Panel", "MusicRepeat",
                                                "MusicPlay", "MusicBefore", "MusicNext", "MusicUpdate"};
    const bool browseEvent =
        browsing && std::any_of(std::begin(kBrowseEvents), std::end(kBrowseEvents),
                                [&](const char* event) { return name == event; });
    const bool dialogEvent = mode == kReplayDialog && (name == "Yes" || name == "No");
    if (!browseEvent && !dialogEvent) {
        CGameScene::ExecuteSystemOrder(order);
        return;
    }
    // When this answers true the order is not carried out in this call.
    if (DeferDuringUpdate(order)) return;
    TraceRequest(*this, order);
    if (dialogEvent) {
        const CGallerySceneEntry* entry =
            m_selectedScene >= 0 && static_cast<size_t>(m_selectedScene) < m_entries.scenes.size()
                ? &m_entries.scenes[static_cast<size_t>(m_selectedScene)]
                : nullptr;
        if (name == "Yes") {
            // "Yes" changes the dialog's mode into kReplay instead of pushing another one, so the
            // browse mode stays beneath and a single PopMode leads back to it. "No" pops to it
            // right away.
            ChangeMode(ReplayCommand("Action_DialogPlayScene_OK", "start_color", entry ? entry->startColor : 0),
                       kReplay);
        } else {
            CCommand cancel("Action_DialogPlayScene_Cancel");
            cancel.AddIntParam("number", m_selectedScene);
            PopMode(cancel);
        }
        return;
    }
    HandleBrowseEvent(order);
}

void CGalleryScene::HandleBrowseEvent(const CCommand& order) {
    const std::string& name = order.GetName();
    const int32_t kind = KindOfMode(Screens().galleryHead[0]);
    if (name == "Exit") {
        Leave();
    } else if (name == "Mode") {
        const std::string text = StringParam(order, "kind");
        // A kind name that matches none of the table falls back to 0, the pictures.
        int32_t wanted = 0;
        for (int32_t i = 0; i < kGalleryKindCount; ++i) {
            if (text == kKindNames[i]) wanted = i;
        }
        for (int32_t index = 0; index < kGalleryKindCount; ++index) {
            if (kModeKinds[index] != wanted) continue;
            ChangeGalleryMode(index);
            break;
        }
    } else if (name == "Char") {
        SelectGroup(StringParam(order, "kind"));
    } else if (name == "Page") {
        const int32_t page = IntParam(order, "number", -1);
        // An order without a usable number is ignored.
        if (page != -1) ShowPage(page);
    } else if (name == "Panel") {
        const int32_t index = IntParam(order, "number", -1);
        if (index == -1) return;
        switch (kind) {
        case kGalleryGraphics: OpenGraphics(index); break;
        case kGalleryMusic: PlayMusic(index, true); break;
        case kGalleryScene: SelectScene(index); break;
        default: SelectTrophy(index); break;
        }
    } else if (name == "MusicRepeat") {
        ToggleContinuous();
    } else if (name == "MusicPlay") {
        PlayOrPause();
    } else if (name == "MusicBefore") {
        StepMusic(-1);
    } else if (name == "MusicNext") {
        StepMusic(1);
    } else if (name == "MusicUpdate") {
        Seek();
    }
}

// Moves one page forward or back and runs on into the neighbouring group or collection at the
// ends. On page 3 of 3 in group 1, a step forward opens page 1 of group 2; a step back from page 1
// opens the last page of group 0. Before the first group or after the last it goes on to ModeStep.
void CGalleryScene::PageStep(int32_t direction, bool wheel) {
    CShareScreenValues& screens = Screens();
    const int32_t index = screens.galleryHead[0];
    const int32_t kind = KindOfMode(index);
    const CPagePair pair = PagesOf(kind);
    if (!pair.current) return;
    const int32_t target = *pair.current + direction;
    if (kind == kGalleryGraphics) {
        const int32_t group = screens.galleryHead[1];
        int32_t next = group;
        if (target < 1) next = group - 1;
        else if (target > pair.count) next = group + 1;
        const auto groups = static_cast<int32_t>(GalleryGroupNames().size());
        if (next < 0) {
            ModeStep(index - 1, wheel);
            return;
        }
        if (next >= groups) {
            ModeStep(index + 1, wheel);
            return;
        }
        if (next != group) {
            // The page is stored before the button is pushed, because SelectGroup shows whatever
            // page the group remembers.
            screens.gallerySections[static_cast<size_t>(next)] =
                next < group ? m_entries.PageCount(kGalleryGraphics, next) : 1;
            Push("Char/" + GalleryGroupNames()[static_cast<size_t>(next)]);
            return;
        }
    } else if (target < 1) {
        ModeStep(index - 1, wheel);
        return;
    } else if (target > pair.count) {
        ModeStep(index + 1, wheel);
        return;
    }
    if (target != *pair.current) Push(FormatString("Page/%d", target));
}

// Goes to the neighbouring collection as a continuation of paging: forward opens its first page,
// backward its last.
void CGalleryScene::ModeStep(int32_t target, bool wheel) {
    CShareScreenValues& screens = Screens();
    if (target < 0 || target > kLastChainedMode) {
        ++m_edgeSteps;
        // A page key leaves at once, while the wheel needs four steps in a row past the end, so
        // that a fast turn does not close the gallery by accident.
        if (!wheel || m_edgeSteps > 3) Push("Exit");
        return;
    }
    m_edgeSteps = 0;
    const int32_t current = screens.galleryHead[0];
    const int32_t kind = KindOfMode(target);
    // Pictures are the first collection and so are reached only by going back, which is why the
    // last group is chosen and, below, its last page.
    if (kind == kGalleryGraphics) screens.galleryHead[1] = static_cast<int32_t>(GalleryGroupNames().size()) - 1;
    const CPagePair pair = PagesOf(kind);
    if (pair.current) *pair.current = target > current ? 1 : pair.count;
    Push(std::string("Mode/") + kKindNames[kind]);
}

// Shift and the wheel change the collection without touching its group or page, so each opens
// where it was left. Past the ends the fourth step in a row exits, as in ModeStep.
void CGalleryScene::ModeStepByWheel(int32_t direction) {
    const int32_t current = Screens().galleryHead[0];
    const int32_t target = current + direction;
    if (target < 0 || target > kLastChainedMode) {
        ++m_edgeSteps;
        if (m_edgeSteps > 3) Push("Exit");
        return;
    }
    m_edgeSteps = 0;
    if (target != current) Push(std::string("Mode/") + kKindNames[KindOfMode(target)]);
}

// Opens the viewer for an unlocked picture and marks it as looked at. A locked one is ignored, so
// m_shownPicture keeps the last picture that was really opened.
void CGalleryScene::OpenGraphics(int32_t index) {
    const int32_t group = Screens().galleryHead[1];
    if (!m_entries.IsUnlocked(kGalleryGraphics, group, index)) return;
    m_shownPicture = index;
    if (CUserData* user = User()) user->share.MarkGalleryItem(group, index);
    UpdateNewMarks();
    AddCarriedDecor("List", "Front/List", true);
    // Passing false turns wrapping off: paging past either end of this entry's pictures returns to
    // the gallery.
    auto* viewer = new (std::nothrow) CCGViewScene(false);
    if (!viewer) return;
    // The capture and the pictures must be set before the push, as the viewer's start needs both
    // and stops with a fault on an empty list.
    viewer->SetCapture(CaptureScreen());
    viewer->SetPictures(m_entries.graphics[static_cast<size_t>(group)][static_cast<size_t>(index)].pictures);
    TraceScene(FormatString("Gallery opens picture %d", index));
    PushScene(viewer);
}

// Builds a script call that carries the selected scene's number and one colour, named
// "start_color" on the way into a replay and "return_color" on the way back.
CCommand CGalleryScene::ReplayCommand(const char* name, const char* colorName, uint32_t color) const {
    CCommand command(name);
    command.AddIntParam("number", m_selectedScene);
    command.AddParam(colorName, MakeColorVariant(color));
    return command;
}

void CGalleryScene::SelectScene(int32_t index) {
    if (!m_entries.IsUnlocked(kGalleryScene, 0, index)) return;
    m_selectedScene = index;
    Send(FormatString("List/Panel%d", index), "ButtonPressLock");
    const CUserData* user = User();
    // With the caution setting on, the dialog is pushed and asks first; otherwise, or without a
    // user, the replay mode is pushed directly. Either way the browse mode is left on the stack to
    // return to.
    if (user && user->config.IsCautionPlayScene) {
        PushModeByName(kReplayDialog, "Action_DialogPlayScene_Begin");
        return;
    }
    PushMode(kReplay, ReplayCommand("Action_DialogPlayScene_OK", "start_color",
                                    m_entries.scenes[static_cast<size_t>(index)].startColor));
}

// A trophy is looked at by selecting it (it opens nothing else), so that is
// when its "New" mark goes, as a picture's goes when it is opened.
void CGalleryScene::SelectTrophy(int32_t index) {
    if (!m_entries.IsUnlocked(kGalleryTrophy, 0, index)) return;
    m_selectedTrophy = index;
    MarkLookedAt(kGalleryTrophy, index);
    UpdateNewMarks();
    Send(FormatString("List/Panel%d", index), "ButtonPressLock");
}

// The replay is started and the stage popped on entering the mode, not in the handler of the click
// that asked for it.
void CGalleryScene::EnterMode(int32_t mode) {
    if (mode == kReplay) {
        StartReplay();
    } else if (mode == kLeave) {
        if (CStageManager* manager = GetManager()) (void)manager->PopStage("");
    }
}

// Marks the selected scene as looked at, resets the play and builds the child scene that fits the
// entry's kind. Without a valid selection nothing happens.
void CGalleryScene::StartReplay() {
    if (m_selectedScene < 0 || static_cast<size_t>(m_selectedScene) >= m_entries.scenes.size()) return;
    const CGallerySceneEntry entry = m_entries.scenes[static_cast<size_t>(m_selectedScene)];
    MarkLookedAt(kGalleryScene, m_selectedScene);
    UpdateNewMarks();
    ResetCurrentPlay();
    // May be null; for the kinds built by the factory the replay then stays null, and the code
    // below goes straight back to browsing.
    CEpisodeReplayFactory* episodes = GetEpisodeReplayFactory();
    CStage* replay = nullptr;
    // Kind 1 replays a script scene, 2 and 3 a map, 4 a movie and 5 a flow. The factory's
    // unique_ptr is released because PushScene takes a plain pointer.
    switch (entry.kind) {
    case 1:
        if (episodes) replay = episodes->CreateSceneReplay(entry.script).release();
        break;
    case 2:
    case 3: {
        auto* map = new (std::nothrow) CMapScene();
        // Only kind 3 passes the entry's second text and sets the flag; kind 2 gives an empty
        // string and false.
        if (map) map->SetReplay({entry.script}, entry.kind == 3 ? entry.secondText : std::string(), entry.kind == 3);
        replay = map;
        break;
    }
    case 4:
        if (episodes) replay = episodes->CreateMovieReplay(entry.script).release();
        break;
    case 5:
        if (episodes) replay = episodes->CreateFlowReplay(entry.script).release();
        break;
    default: GalleryFault(1093, FormatString("the gallery scene %d has the kind %d", m_selectedScene, entry.kind));
    }
    TraceScene(FormatString("Gallery replays scene %d (kind %d)%s", m_selectedScene, entry.kind,
                            replay ? "" : ": no replay can be built"));
    if (!replay) {
        // Nothing to play: straight back to the browse mode.
        PopMode(ReplayCommand("Action_DialogPlayScene_Return", "return_color", entry.returnColor));
        return;
    }
    PushScene(replay);
}

// The mode tells which child has ended: a replay runs in kReplay, while the viewer is opened from
// a browse mode and only needs its picture hidden again. "EndGame" is checked first, because it
// ends the game from either.
void CGalleryScene::OnChildResult(const std::string& result) {
    if (result == "EndGame") {
        ExitGame(*this);
        return;
    }
    if (GetCurrentMode() != kReplay) {
        CCommand hide("HideCG");
        hide.AddIntParam("number", m_shownPicture);
        (void)CallSceneFunctionNow(hide);
        return;
    }
    // The play is reset before the entries are rebuilt, so the unlock conditions are not evaluated
    // on what the replay left in it.
    ResetCurrentPlay();
    BuildEntries();
    // Loads the chosen track again after the replay. An index of -1 brings back the music that was
    // playing when the gallery opened, and false keeps the track from being marked as looked at.
    PlayMusic(m_playingMusic, false);
    // Read after the rebuild, so the index is checked against the new list; 0 is used when it no
    // longer fits.
    const uint32_t color = m_selectedScene >= 0 && static_cast<size_t>(m_selectedScene) < m_entries.scenes.size()
                               ? m_entries.scenes[static_cast<size_t>(m_selectedScene)].returnColor
                               : 0;
    // There must be a mode to return to, and no change may be pending already.
    if (GetModeStackSize() != 0 && !IsPending()) {
        PopMode(ReplayCommand("Action_DialogPlayScene_Return", "return_color", color));
    }
}

// Decides what becomes of the music. If the track chosen is the one the gallery opened with, it
// goes on playing; any other is faded out.
void CGalleryScene::Leave() {
    if (CScriptSound* track = Track()) {
        CSoundGroup* bgm = GetSoundManager()->GetBGMGroup();
        // The test for -1 matters: with unlisted music and no track chosen, both indices are -1
        // and would otherwise count as a match.
        if (m_entryBgmIndex != -1 && m_entryBgmIndex == m_playingMusic) {
            CSoundVoice& voice = track->GetVoice();
            // Continuous play turns looping off; the music that stays on after the gallery has to
            // loop again.
            if (!voice.IsLoop()) (void)voice.SetLoop(true);
            // A track that has ended or is paused would leave only silence behind, so it is
            // removed.
            if (!voice.IsPlaying() || voice.IsPaused()) bgm->DeleteSound(0);
        } else {
            bgm->ApplyCommandToHandle(0, CSoundFadeCommand(0.0, false, 200, nullptr));
        }
    }
    ChangeModeByName(kLeave, "Action_Exit");
}

void CGalleryScene::UpdateFrame(uint32_t elapsedMs) {
    // Continuous play: a track that ended is followed by the next one.
    if (m_continuous) {
        // A paused track is not an ended one and must not be skipped.
        if (CScriptSound* track = Track(); track && !track->GetVoice().IsPlaying() && !track->GetVoice().IsPaused()) {
            StepMusic(1);
        }
    }
    // Only the scene's own time runs 32 times faster; the music display reads the voice's position
    // and is not affected.
    if (IsSpeedUpHeld()) elapsedMs = elapsedMs > UINT32_MAX / 32 ? UINT32_MAX : elapsedMs * 32;
    ShowTime();
    CGameScene::UpdateFrame(elapsedMs);
}

// While the caution dialog is open, a click outside it, the right button, a wheel notch, the page
// keys and the leave keys all mean "No". Any other input is left untaken.
int32_t CGalleryScene::HandleDialogInput(UINT message, WPARAM wParam, LPARAM lParam) {
    bool back = false;
    switch (message) {
    case WM_LBUTTONDOWN: {
        std::string name;
        const CDecor* caution = GetRoot().FindByPath("Caution");
        // Inside means that the decor hit is "Caution" itself or lies below it. When nothing is
        // hit the click counts as outside.
        const bool inside = caution &&
                            HitTestAt(0, name, static_cast<int16_t>(lParam & 0xFFFF),
                                      static_cast<int16_t>((lParam >> 16) & 0xFFFF)) &&
                            IsNameAtOrBelow(name, caution->GetFullName());
        back = !inside;
        break;
    }
    case WM_RBUTTONDOWN: back = true; break;
    case WM_MOUSEWHEEL: back = static_cast<int16_t>((wParam >> 16) & 0xFFFF) / kWheelNotch != 0; break;
    case WM_KEY_PRESSED: {
        const auto key = static_cast<int32_t>(wParam);
        back = key == kVkPageUp || key == kVkPageDown || IsLeaveKey(key, ELeaveKeys::kSaveLoad);
        break;
    }
    default: break;
    }
    if (!back) return 0;
    // Pushing the dialog's own button ends in the same "No" order as a click on it.
    Push("Caution/Back/No");
    return 1;
}

// The base is asked first, then the dialog if it is open. Outside the browse modes, such as during
// a replay's transition, no input is taken here.
int32_t CGalleryScene::HandleInput(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const int32_t taken = CGameScene::HandleInput(message, wParam, lParam)) return taken;
    const int32_t mode = GetCurrentMode();
    if (mode == kReplayDialog) return HandleDialogInput(message, wParam, lParam);
    if (mode != kGraphics && mode != kMusic && mode != kScene && mode != kTrophy) return 0;
    switch (message) {
    case WM_RBUTTONDOWN: Push("Exit"); return 1;
    case WM_MOUSEWHEEL: {
        const int32_t notches = static_cast<int16_t>((wParam >> 16) & 0xFFFF) / kWheelNotch;
        // Less than a full notch is taken but does nothing.
        if (notches == 0) return 1;
        // Over the music bar the wheel is the bar's: it seeks.
        if (CDecorSlider* bar = MusicBarAt(true)) {
            SeekBySteps(*bar, notches);
            return 1;
        }
        // Turning the wheel towards the user gives a negative value and goes forward. However many
        // notches arrive at once, it moves by one page.
        const int32_t step = notches < 0 ? 1 : -1;
        if (IsKeyDownWhileActive(kVkShift)) ModeStepByWheel(step);
        else PageStep(step, true);
        return 1;
    }
    case WM_KEY_PRESSED:
    case WM_KEY_REPEATED: {
        const auto key = static_cast<int32_t>(wParam);
        if (key == kVkPageUp || key == kVkPageDown) {
            // The bar holding the keys' light takes them as its steps.
            if (CDecorSlider* bar = MusicBarAt(false)) SeekBySteps(*bar, key == kVkPageUp ? 1 : -1);
            else PageStep(key == kVkPageUp ? -1 : 1, false);
            return 1;
        }
        // The page keys above also act on repeats; leaving and the digits need a fresh press.
        if (message != WM_KEY_PRESSED) return 0;
        if (IsLeaveKey(key, ELeaveKeys::kSaveLoad)) {
            Push("Exit");
            return 1;
        }
        // Digits of the main row and of the number pad (0x61 to 0x69) open pages 1 to 9 directly:
        // '3' and 0x63 both push "Page/3".
        if ((key >= '1' && key <= '9') || (key >= 0x61 && key <= 0x69)) {
            Push(FormatString("Page/%d", key >= 0x61 ? key - 0x60 : key - '0'));
            return 1;
        }
        return 0;
    }
    default: return 0;
    }
}

// ---- The music player -----------------------------------------------------

CScriptSound* CGalleryScene::Track() {
    // The gallery plays everything on handle 0 of the BGM group. The result can be null, so
    // callers test it before use.
    CSoundManager* sounds = GetSoundManager();
    CSoundGroup* bgm = sounds ? sounds->GetBGMGroup() : nullptr;
    return bgm ? bgm->GetSound(0) : nullptr;
}

bool CGalleryScene::IsMusicPlaying() {
    CScriptSound* track = Track();
    return track && track->GetVoice().IsPlaying() && !track->GetVoice().IsPaused();
}

// Starts a track of the list, or for a negative index the music the gallery opened with. The flag
// mark says whether the player chose or reached the track, which counts as looking at it if the
// music collection is shown.
void CGalleryScene::PlayMusic(int32_t index, bool mark) {
    if (!IsSoundAvailable()) return;
    const auto count = static_cast<int32_t>(m_entries.music.size());
    if (index >= count) return;
    // Refused before m_playingMusic changes, so a locked track leaves the current one playing and
    // selected.
    if (index >= 0 && !m_entries.music[static_cast<size_t>(index)].unlocked) return;
    m_playingMusic = index;
    const bool musicShown = Screens().galleryHead[0] == kGalleryMusic;
    if (musicShown && mark) {
        MarkLookedAt(kGalleryMusic, index);
        UpdateNewMarks();
    }
    const CPath file = index < 0 ? m_entryBgm : m_entries.music[static_cast<size_t>(index)].music;
    CSoundManager* sounds = GetSoundManager();
    CSoundGroup* bgm = sounds ? sounds->GetBGMGroup() : nullptr;
    if (file.GetRelativeString().empty() || !bgm) return;
    TraceScene(FormatString("Gallery plays music %d %s", index, file.GetRelativeString().c_str()));
    // The order matters: the old sound is removed to free the handle, and the slider takes its
    // range from the newly loaded track before that starts.
    bgm->DeleteSound(0);
    bgm->LoadSound(0, file);
    SetUpSlider();
    // A looping track does not end, and UpdateFrame waits for the end to go on to the next, so
    // looping is off exactly when continuous play is on.
    bgm->PlaySound(0, !m_continuous, 1.0, 0.0, 1.0);
    Send("Music/Play", "UpdateCheck");
    Send("Music/Pause", "UpdateCheck");
    // The panels of every collection share the names "List/Panel<n>", so the check mark is sent
    // only while music is shown.
    if (musicShown) MarkPanelPlaying(index);
}

void CGalleryScene::MarkPanelPlaying(int32_t index) {
    if (index < 0) return;
    const int32_t perPage = m_entries.counts[kGalleryMusic].perPage;
    // Only the page on show has panels. With 8 to a page, track 17 belongs to 17 / 8 + 1 = page 3,
    // and nothing is marked while another page is open.
    if (index / perPage + 1 != Screens().galleryTail[0]) return;
    Send("List/*", "CheckOff");
    Send(FormatString("List/Panel%d", index), "CheckOn");
}

// Resumes a paused track, pauses a playing one and starts an ended one again.
void CGalleryScene::PlayOrPause() {
    if (!IsSoundAvailable()) return;
    CScriptSound* track = Track();
    if (!track) return;
    CSoundVoice& voice = track->GetVoice();
    if (voice.IsPaused()) {
        voice.Resume();
    } else if (voice.IsPlaying()) {
        voice.Pause();
    } else {
        track->Stop();
        track->SetVolume(1.0);
        CDecorSlider* slider = FindMusicSlider(GetRoot());
        const int32_t at = slider ? slider->GetValue() : 0;
        // ShowTime puts the slider at the full length once a track has ended. That is not below
        // the length, so such a track starts from the beginning; a position inside the track is
        // played from there.
        if (at > 0 && static_cast<uint32_t>(at) < voice.GetLength()) {
            (void)voice.SetLoop(!m_continuous);
            voice.PlayFrom(static_cast<uint32_t>(at));
        } else {
            GetSoundManager()->GetBGMGroup()->PlaySound(0, !m_continuous, 1.0, 0.0, 1.0);
        }
    }
    Send("Music/Play", "UpdateCheck");
    Send("Music/Pause", "UpdateCheck");
}

// Moves the track to the slider's value. A stopped track is left alone, because PlayFrom would
// start it.
void CGalleryScene::Seek() {
    if (!IsSoundAvailable()) return;
    CScriptSound* track = Track();
    CDecorSlider* slider = FindMusicSlider(GetRoot());
    if (!track || !slider) return;
    CSoundVoice& voice = track->GetVoice();
    if (!voice.IsPlaying() && !voice.IsPaused()) return;
    // Noted before PlayFrom, which sets the track playing; a paused one is paused again at the new
    // position.
    const bool paused = voice.IsPaused();
    voice.PlayFrom(static_cast<uint32_t>(std::max(slider->GetValue(), 0)));
    if (paused) voice.Pause();
}

// Gives the music slider if the wheel or the page keys should go to it: with pointer set, when the
// mouse is over it, otherwise when it has the key focus. A hidden or disabled bar gives null, and
// the input then turns pages.
CDecorSlider* CGalleryScene::MusicBarAt(bool pointer) {
    if (GetCurrentMode() != kMusic) return nullptr;
    CDecorSlider* bar = FindMusicSlider(GetRoot());
    if (!bar || !bar->IsEnabled() || !bar->IsVisibleOnScreen()) return nullptr;
    if (pointer) return IsNameAtOrBelow(GetDecorNameAtMouse(false), bar->GetFullName()) ? bar : nullptr;
    const CFocusManager* focus = GetFocusKeyDispatcher();
    return focus && focus->GetFocused() == bar ? bar : nullptr;
}

void CGalleryScene::SeekBySteps(CDecorSlider& bar, int32_t steps) {
    // A step is the bar's page (the pitch is a millisecond, so that the head
    // follows the track smoothly); a bar without one steps by five seconds.
    const CDecorSlider::CRange& range = bar.GetRange();
    const int64_t page = range.page > 0 ? range.page : kSeekStepMs;
    // Turned up, a reversed bar goes forward, as the settings' bars do.
    const int64_t delta = page * steps * (bar.IsReverse() ? 1 : -1);
    // From 60000 with a page of 5000, one step up leads to 65000 on a reversed bar and to 55000 on
    // another. The sum is 64-bit and held within the range before it is cut to 32 bits.
    const int64_t target = std::clamp<int64_t>(bar.GetValue() + delta, range.min, range.max);
    // When the bar does not accept the value as a change, the track is not restarted.
    if (!bar.SetValue(static_cast<int32_t>(target))) return;
    TraceScene(FormatString("Gallery seeks to %d ms", bar.GetValue()));
    Seek();
}

void CGalleryScene::ToggleContinuous() {
    m_continuous = !m_continuous;
    // The running track is adjusted as well; otherwise the switch would first take effect with the
    // next one.
    if (CScriptSound* track = Track(); track && track->GetVoice().IsLoop() != !m_continuous) {
        (void)track->GetVoice().SetLoop(!m_continuous);
    }
}

// Looks for the nearest unlocked track in the given direction and wraps round at the end. With
// tracks 0, 2 and 3 unlocked and 2 playing, forward gives 3 and back gives 0; from 3, forward
// gives 0. The playing track is tried last, so it comes up again if it is the only one. The answer
// is -1 when nothing is playing or unlocked.
int32_t NextUnlockedTrack(const std::vector<bool>& unlocked, int32_t playing, int32_t direction) {
    const auto count = static_cast<int32_t>(unlocked.size());
    if (playing < 0) return -1;
    const auto at = [&](int32_t i) { return unlocked[static_cast<size_t>(i)]; };
    if (direction < 0) {
        // The min keeps the index inside the list if the playing number lies beyond its end.
        for (int32_t i = std::min(playing, count) - 1; i >= 0; --i) {
            if (at(i)) return i;
        }
        for (int32_t i = count - 1; i >= playing; --i) {
            if (at(i)) return i;
        }
        return -1;
    }
    for (int32_t i = playing + 1; i < count; ++i) {
        if (at(i)) return i;
    }
    for (int32_t i = 0; i <= playing && i < count; ++i) {
        if (at(i)) return i;
    }
    return -1;
}

// Serves the "before" and "next" buttons as well as continuous play, and turns the music page to
// the one holding the new track.
void CGalleryScene::StepMusic(int32_t direction) {
    if (m_playingMusic == -1) return;
    std::vector<bool> unlocked;
    for (const CGalleryMusicEntry& entry : m_entries.music) unlocked.push_back(entry.unlocked);
    const int32_t found = NextUnlockedTrack(unlocked, m_playingMusic, direction);
    if (found < 0) return;
    PlayMusic(found, true);
    int32_t& page = Screens().galleryTail[0];
    // With 8 to a page, track 8 is the first of page 2. When the page stays the same, PlayMusic
    // has already marked the panel.
    const int32_t wanted = found / m_entries.counts[kGalleryMusic].perPage + 1;
    if (wanted == page) return;
    // Stored even while another collection is shown, so that the music collection later opens at
    // the page of the playing track.
    page = wanted;
    if (Screens().galleryHead[0] == kGalleryMusic) ShowPage(wanted);
}

// Fits the slider to the loaded track, in milliseconds. Without a track or a slider nothing
// changes.
void CGalleryScene::SetUpSlider() {
    CScriptSound* track = Track();
    CDecorSlider* slider = FindMusicSlider(GetRoot());
    if (!track || !slider) return;
    // The bar keeps its length and steps; its range becomes the track's.
    CDecorSlider::CRange range = slider->GetRange();
    range.min = 0;
    range.max = static_cast<int32_t>(std::min<uint32_t>(track->GetVoice().GetLength(), INT32_MAX));
    // The current value is kept as far as it fits: a bar at 90000 comes down to 60000 for a track
    // of that length.
    range.init = std::clamp(slider->GetValue(), range.min, range.max);
    range.pitch = 1;
    slider->SetRange(range);
    (void)slider->SetValue(range.init, true);
}

// Called every frame to bring the slider and the time display up to the track's position.
void CGalleryScene::ShowTime() {
    CScriptSound* track = Track();
    if (!track) return;
    CSoundVoice& voice = track->GetVoice();
    // While paused the display is left as it is, so the slider can be moved without being set back
    // each frame.
    if (voice.IsPaused()) return;
    const uint32_t length = voice.GetLength();
    // A track that is not playing is shown at its full length, as having ended.
    const uint32_t position = voice.IsPlaying() ? voice.GetPositionInPass() : length;
    if (CDecorSlider* slider = FindMusicSlider(GetRoot())) {
        slider->SetValueAndNotify(static_cast<int32_t>(std::min<uint32_t>(position, INT32_MAX)));
    }
    CCommand time("SetTime");
    // The display takes whole seconds, rounded down: 83500 ms is shown as 83.
    time.AddIntParam("play", static_cast<int32_t>(position / 1000));
    time.AddIntParam("total", static_cast<int32_t>(length / 1000));
    GetRoot().SendCommandByPath("Music/Time", time);
}
