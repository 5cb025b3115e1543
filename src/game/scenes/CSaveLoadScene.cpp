/*
 * Drives the save and load screen as a set of modes over one flat row of slots: play first, then
 * quick, then auto. Requests from the script's buttons enter at ExecuteSystemOrder and pass
 * through AnswerOrder and HandlePanel, which note the slot and ask for a mode; EnterMode then does
 * the file work. Keys and the wheel press the same buttons, so they take that path too. Slot
 * summaries are cached in m_slots: whatever changes a file must call Forget before RefreshPanel,
 * or the panel goes on showing the old save.
 */
#include "game/scenes/CSaveLoadScene.h"

#include "core/CFile.h"
#include "core/EngineMessages.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "decor/CDecor.h"
#include "decor/kinds/CDecorImage.h"
#include "engine/CStageManager.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/UserData.h"
#include "game/scenes/MapSceneEntry.h"
#include "game/scenes/SceneServices.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/SystemScreens.h"
#include "graphics/image/CImage.h"
#include "platform/WindowMessages.h"
#include "script/runtime/ShareVariables.h"
#include "widget/ButtonInput.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

// Made per scene: a path takes the base folder of its making.
constexpr const char* kSaveLoadScript = "ZELSysMain\\Script\\SaveLoad.txt";
// Source-file number of the save/load screen's faults.
constexpr int kSaveLoadFile = 40239;
// File numbers start at 1 and are written with four digits, so 9999 is the last that fits the name
// pattern.
constexpr int32_t kMaxSlotsPerKind = 9999;

CUserData* FindUser() { return HasGameData() ? GetGameData().FindUserData() : nullptr; }

CStorySource StorySource() { return CStorySource{&GetGameData().GetDefinitions(), &GetPersistentDeclarations()}; }

// The pages of one kind, so that its slots stay within the file numbers.
int32_t BoundPages(int32_t pages, int32_t perPage) {
    if (pages <= 0) return 0;
    // With 12 slots a page this allows 9999 / 12 = 833 pages, or 9996 slots. The divisor must be
    // at least 1, which Bounded sees to before it calls here.
    return std::min(pages, kMaxSlotsPerKind / perPage);
}

bool SameTime(const CDateTime& a, const CDateTime& b) {
    return a.year == b.year && a.month == b.month && a.dayOfMonth == b.dayOfMonth && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

} // namespace

// ---- Slot layout
// -------------------------------------------------------------

CSlotLayout CSlotLayout::Bounded(int32_t perPage, int32_t play, int32_t quick, int32_t autoSaves) {
    CSlotLayout layout;
    // Clamped before the page counts are worked out, since BoundPages divides by it.
    layout.slotsPerPage = std::clamp(perPage, 1, kMaxSlotsPerKind);
    layout.playPages = BoundPages(play, layout.slotsPerPage);
    layout.quickPages = BoundPages(quick, layout.slotsPerPage);
    layout.autoPages = BoundPages(autoSaves, layout.slotsPerPage);
    return layout;
}

// Pages are numbered through the kinds in order. With 2 play pages and 1 quick page, pages 0 and 1
// give 0, page 2 gives 1 and any later page gives 2.
int32_t CSlotLayout::GetPageKind(int32_t page) const {
    if (page < playPages) return 0;
    if (page < playPages + quickPages) return 1;
    return 2;
}

// Turns the flat slot index into a number within its kind. With 10 slots a page, 2 play pages and
// 1 quick page, slot 0 is ZELPlay0001.dat, slot 20 is ZELQuick0001.dat and slot 30 is
// ZELAuto0001.dat. The index itself is not checked here.
CPath CSlotLayout::GetSlotPath(int32_t slot) const {
    const int32_t play = playPages * slotsPerPage;
    const int32_t quick = quickPages * slotsPerPage;
    if (slot < play) return MakeUserFilePath("ZELPlay%04d.dat", slot + 1);
    if (slot < play + quick) return MakeUserFilePath("ZELQuick%04d.dat", slot - play + 1);
    return MakeUserFilePath("ZELAuto%04d.dat", slot - play - quick + 1);
}

bool SlotFileExists(const CPath& path) { return IsPlainFile(path); }

// ---- The scene
// -----------------------------------------------------------------

// What a panel shows of its slot: the summary and thumbnail only.
struct CSaveLoadScene::SlotInfo {
    // While set, GetSlotInfo answers from the record without looking at the file; Forget clears
    // it.
    bool read = false;
    // Read, but the summary was damaged: the panel shows it as empty.
    bool damaged = false;
    // Read ahead with the rest of its page, not yet taken in: the code the
    // reader gave.
    bool fetched = false;
    // Has a meaning only while fetched is set.
    int fetchedCode = 0;
    CPlayRecord record;
};

CSaveLoadScene::CSaveLoadScene(std::unique_ptr<CImage> background, bool saveMode)
    : CGameScene(CPath(kSaveLoadScript), CCommand()), m_background(std::move(background)), m_saveMode(saveMode) {}

// Defined here because SlotInfo, which m_slots owns through unique_ptr, is a complete type only in
// this file.
CSaveLoadScene::~CSaveLoadScene() = default;

CStageBase* CSaveLoadScene::Clone() const {
    return new (std::nothrow) CSaveLoadScene(CopyPicture(m_background.get()), m_saveMode);
}

int32_t CSaveLoadScene::GetCurrentPage() const { return m_page; }

void CSaveLoadScene::Start() {
    // The background is moved out of the scene, so m_background is empty from here on.
    AttachOldVision(*this, std::move(m_background));
    CCommand start("Action_Start");
    start.AddBoolParam("IsSave", m_saveMode);
    RunFunction(GetPath(), start);
    int32_t values[4] = {0, 0, 0, 0};
    static const char* const kSettings[] = {"GetSetting_MatrixSize", "GetSetting_PlayPageNum",
                                            "GetSetting_QuickPageNum", "GetSetting_AutoPageNum"};
    // The array starts at zeros. Bounded makes a page size of 0 into 1, and page counts of 0 or
    // less into no pages of that kind.
    for (int i = 0; i < 4; ++i) (void)CallSceneFunctionForInt(CCommand(kSettings[i]), values[i]);
    m_layout = CSlotLayout::Bounded(values[0], values[1], values[2], values[3]);
    m_slots.clear();
    // The entries begin as null; a SlotInfo is made when a slot is first read or asked for.
    m_slots.resize(static_cast<size_t>(m_layout.GetSlotCount()));
    CUserData* user = FindUser();
    int32_t page = user ? user->share.screens.saveSlotIndex : 0;
    // The stored page may lie outside the layout just built, so it is tested against it. With no
    // pages at all it becomes 0, and the count test below keeps CreatePage, which raises a fatal
    // error for such a page, from being called.
    if (page < 0 || page > m_layout.GetPageCount() - 1) page = 0;
    // The page is shared with the load screen: its quick or auto page holds
    // no slot a save may take, so saving opens on the first play page.
    if (m_saveMode && m_layout.GetPageKind(page) != 0) page = 0;
    // A load most often wants the save just made: the screen opens on the
    // page that holds the newest one and tells the script, whose key light
    // starts there, which slot it is. With no one newest it opens on the
    // page shown last.
    const int32_t newest = m_saveMode ? -1 : FindNewestSlot();
    // Slot 23 with 10 slots a page is on page 2.
    if (newest >= 0) page = newest / m_layout.slotsPerPage;
    // State 1 matches no case in IsSelectable, so the panels are built greyed and stay so until
    // entering kMain sets the real state.
    m_selectability = 1;
    if (m_layout.GetPageCount() > 0) CreatePage(page);
    if (newest >= 0) {
        CCommand told("Action_NewestSlot");
        told.AddIntParam("slot", newest);
        (void)CallSceneFunctionNow(told);
    }
    // With no slot holding a save there is nothing to load: the script says
    // so instead of asking for a slot.
    if (!m_saveMode) {
        bool any = false;
        for (int32_t slot = 0; slot < m_layout.GetSlotCount() && !any; ++slot) {
            any = SlotFileExists(m_layout.GetSlotPath(slot));
        }
        if (!any) (void)CallSceneFunctionNow(CCommand("Action_NoData"));
    }
    SetStartMode(kStarting);
    ChangeModeByName(kMain, "Action_Enter");
}

void CSaveLoadScene::UpdateFrame(uint32_t elapsedMs) {
    // The product is capped at the largest value; unchecked, the unsigned multiplication would
    // wrap and a long frame would turn into a short one.
    if (IsSpeedUpHeld()) elapsedMs = elapsedMs > UINT32_MAX / 32 ? UINT32_MAX : elapsedMs * 32;
    CGameScene::UpdateFrame(elapsedMs);
}

void CSaveLoadScene::Send(const std::string& path, const CCommand& command) {
    TraceDecorCommand(*this, path, command);
    GetRoot().SendCommandByPath(path, command);
}

void CSaveLoadScene::Press(const std::string& path) { Send(path, CCommand("ButtonPush")); }

bool CSaveLoadScene::IsOnPage(int32_t slot) const {
    // Widened to 64 bits so that the product and the sum below cannot overflow.
    const int64_t first = int64_t{m_page} * m_layout.slotsPerPage;
    return slot >= first && slot < first + m_layout.slotsPerPage && slot < m_layout.GetSlotCount();
}

// Builds the page from nothing: page buttons, then panels made by the script, then their contents,
// then the marks that depend on those contents. Pages count from 0 here but from 1 in the button
// names and in what the script is told, so page 2 locks the button "Page/3".
void CSaveLoadScene::CreatePage(int32_t page) {
    if (page < 0 || page > m_layout.GetPageCount() - 1) {
        SetErrorCause("the save screen was asked for page " + std::to_string(page) + " of " +
                      std::to_string(m_layout.GetPageCount()));
        ThrowFatalError(kSaveLoadFile, 1167, 0, "Internal Error", "内部で不正な処理を行いました");
    }
    m_page = page;
    if (CUserData* user = FindUser()) user->share.screens.saveSlotIndex = page;
    m_overshoot = 0;
    Send("Page/*", CCommand("ButtonPressRelease"));
    Send("Page/" + std::to_string(page + 1), CCommand("ButtonPressLock"));
    // The panels of the former page must go before the script makes those of the new one under
    // "Data".
    GetRoot().DestroyByPath("Data/*");
    CCommand create("Action_CreatePage");
    create.AddIntParam("page", page + 1);
    create.AddIntParam("kind", m_layout.GetPageKind(page));
    (void)CallSceneFunctionNow(create);
    const int32_t first = page * m_layout.slotsPerPage;
    // Comes before the loop, so that RefreshPanel finds the summaries already fetched instead of
    // opening the files one after another.
    ReadPageAhead(first, first + m_layout.slotsPerPage);
    for (int32_t slot = first; slot < first + m_layout.slotsPerPage; ++slot) RefreshPanel(slot);
    const int32_t mode = GetCurrentMode();
    // The user may turn pages between choosing a source and choosing its target. When the source's
    // page is shown again its panel is a new decor, so the pressed look has to be given to it once
    // more.
    if ((mode == kMoveTo || mode == kCopyTo) && IsOnPage(m_source)) {
        Send(PanelName(m_source), CCommand("ButtonPressLock"));
    }
    // The panels are new and know nothing of the state in force, so it is sent to them again.
    ApplySelectability(m_selectability);
    UpdateNewMarks();
}

// Gives the cached entry of a slot, reading its summary when needed. Null means a slot out of
// range or no memory; an entry with read still false means that the slot has no file. Callers must
// therefore test read and damaged before they use the record.
CSaveLoadScene::SlotInfo* CSaveLoadScene::GetSlotInfo(int32_t slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= m_slots.size()) return nullptr;
    std::unique_ptr<SlotInfo>& entry = m_slots[static_cast<size_t>(slot)];
    if (!entry) {
        entry.reset(new (std::nothrow) SlotInfo());
        if (!entry) return nullptr;
    }
    if (entry->read) return entry.get();
    const CPath path = m_layout.GetSlotPath(slot);
    if (!SlotFileExists(path)) {
        // A file that was fetched but has vanished since must not be taken in later under the old
        // result.
        entry->fetched = false;
        return entry.get();
    }
    // Marked read either way: a damaged file shows its box once, until
    // the slot changes.
    entry->read = true;
    entry->damaged = false;
    // The summary needs neither the share data nor the definitions.
    const int code =
        entry->fetched ? entry->fetchedCode : ReadPlayFileSummary(entry->record, nullptr, nullptr, path);
    // The fetched result is used once; after Forget the next read goes to the file again.
    entry->fetched = false;
    if (code != PlayFileCode::kOk) {
        entry->damaged = true;
        entry->record.thumbnail.Free();
        SetErrorCause("the summary of the save slot did not read (code " + std::to_string(code) + ")");
        ShowDataError(kSaveLoadFile, 1493, static_cast<uint32_t>(code), path.GetFullString());
    }
    return entry.get();
}

// Clears the flags but keeps the entry, so pointers to it stay valid. Until something asks for the
// slot through GetSlotInfo or ReadPageAhead, it counts as unread.
void CSaveLoadScene::Forget(int32_t slot) {
    if (slot >= 0 && static_cast<size_t>(slot) < m_slots.size() && m_slots[static_cast<size_t>(slot)]) {
        m_slots[static_cast<size_t>(slot)]->read = false;
        m_slots[static_cast<size_t>(slot)]->fetched = false;
    }
}

void CSaveLoadScene::ReadPageAhead(int32_t first, int32_t end) {
    // The unread slots of a page read together, their summaries opened side
    // by side; each is taken in (and its box shown) when its panel asks, in
    // the order the panels always have.
    std::vector<CPath> paths;
    // The three lists run in step: records[i] and infos[i] belong to paths[i], and so does
    // codes[i] after the read.
    std::vector<CPlayRecord*> records;
    std::vector<SlotInfo*> infos;
    for (int32_t slot = std::max(first, 0); slot < end && static_cast<size_t>(slot) < m_slots.size(); ++slot) {
        std::unique_ptr<SlotInfo>& entry = m_slots[static_cast<size_t>(slot)];
        if (!entry) entry.reset(new (std::nothrow) SlotInfo());
        // Slots taken in or fetched before are left alone, so a page shown again does not read its
        // files twice.
        if (!entry || entry->read || entry->fetched) continue;
        CPath path = m_layout.GetSlotPath(slot);
        if (!SlotFileExists(path)) continue;
        paths.push_back(std::move(path));
        // The address holds while the batch is read, because the record lives in its own
        // allocation and m_slots is not resized meanwhile.
        records.push_back(&entry->record);
        infos.push_back(entry.get());
    }
    // A single file gains nothing from a batch; GetSlotInfo reads it when its panel asks.
    if (paths.size() < 2) return;
    std::vector<int> codes;
    ReadPlayFileSummaries(paths, records, codes);
    for (size_t i = 0; i < infos.size(); ++i) {
        infos[i]->fetched = true;
        infos[i]->fetchedCode = codes[i];
    }
}

// Finds the slot whose save is the latest, or -1 when there is none or several share the lead.
// Start relies on the whole range being read ahead here: CreatePage then finds its summaries
// already fetched.
int32_t CSaveLoadScene::FindNewestSlot() {
    const int32_t count = m_layout.GetSlotCount();
    ReadPageAhead(0, count);
    int32_t newest = -1, existing = 0, only = -1;
    int64_t newestSeconds = 0;
    int32_t newestPlay = 0;
    // Saves alike to the millisecond of play (copied files) name no newest.
    bool tied = false;
    for (int32_t slot = 0; slot < count && static_cast<size_t>(slot) < m_slots.size(); ++slot) {
        if (!SlotFileExists(m_layout.GetSlotPath(slot))) continue;
        ++existing;
        only = slot;
        // Only what was read whole counts; a damaged summary shows its box
        // when its own page is shown, not here.
        const SlotInfo* info = m_slots[static_cast<size_t>(slot)].get();
        if (!info) continue;
        // A slot already taken in is judged by its damaged flag, one merely fetched by the code
        // its reader gave.
        const bool known = info->read ? !info->damaged : info->fetched && info->fetchedCode == PlayFileCode::kOk;
        if (!known) continue;
        // Saves keep the second they were made; a turn's autosave and a save
        // made just after it share one, and within a play the longer play
        // time is the later save.
        const int64_t seconds = info->record.saveTime.ToCalendarSeconds();
        const int32_t play = info->record.playTime;
        // Compared with the leader so far. Saves at second 100 with play times 5, 9 and 9 leave
        // the second one leading but tied; a fourth at second 101 takes the lead and clears the
        // tie.
        if (newest >= 0 && seconds == newestSeconds && play == newestPlay) {
            tied = true;
        } else if (newest < 0 || seconds > newestSeconds || (seconds == newestSeconds && play > newestPlay)) {
            newest = slot;
            newestSeconds = seconds;
            newestPlay = play;
            tied = false;
        }
    }
    // A lone file is not read ahead (there is nothing to read beside it).
    if (newest < 0 && existing == 1) return only;
    return tied ? -1 : newest;
}

// Fills the picture at the panel's thumbnail size, copying when the size already fits and scaling
// otherwise. On false the caller must not use the picture, as it may be empty.
bool MakeSlotPanelPicture(const CImage& thumbnail, CImage& picture) {
    if (!thumbnail.HasPixels()) return false;
    if (thumbnail.GetWidth() == kThumbnailWidth && thumbnail.GetHeight() == kThumbnailHeight) {
        return picture.CopyFrom(thumbnail) == 0;
    }
    if (picture.Create(kThumbnailWidth, kThumbnailHeight) != CImage::kCreateOk) return false;
    ScalePictureSmooth(thumbnail, picture);
    return true;
}

CCommand MakeSlotPanelData(const CPlayRecord& record) {
    const CPlayData& play = record.play;
    CCommand data("ResetData");
    data.AddIntParam("play", record.playTime);
    // The stored date counts years from 1900 and months from 0: 124 and 0 are sent as 2024 and 1.
    data.AddIntParam("year", record.saveTime.year + 1900);
    data.AddIntParam("month", record.saveTime.month + 1);
    data.AddIntParam("day", record.saveTime.dayOfMonth);
    data.AddIntParam("hour", record.saveTime.hour);
    data.AddIntParam("min", record.saveTime.minute);
    data.AddStringParam("player", play.player.name);
    data.AddIntParam("turn", play.turn);
    data.AddIntParam("country", play.countryTurn);
    data.AddIntParam("point_max", play.player.actionPointMax);
    data.AddIntParam("point_now", play.player.actionPointNow);
    data.AddIntParam("unit", play.summaryUnitNum);
    data.AddIntParam("city", play.summaryCityNum);
    data.AddIntParam("money", play.player.money);
    data.AddStringParam("mission", play.selectMission);
    data.AddStringParam("last", play.lastClearMission);
    data.AddBoolParam("inherit", play.inherit);
    data.AddFloatParam("hard", static_cast<float>(play.modeRate));
    return data;
}

// Brings one panel in line with its slot. An empty slot, a damaged one and one without an entry
// all end the same way, with no thumbnail and cleared data.
void CSaveLoadScene::RefreshPanel(int32_t slot) {
    SlotInfo* info = GetSlotInfo(slot);
    const std::string panel = PanelName(slot);
    // The former thumbnail goes first in every case; otherwise an emptied slot would keep its
    // picture and a filled one would get a second child called "Image".
    if (CDecor* old = GetRoot().FindByPath(panel + "/Node/Thumb/Image")) old->GetParent()->DestroyChild(old);
    const bool shown = info && info->read && !info->damaged;
    CDecor* thumbParent = GetRoot().FindByPath(panel + "/Node/Thumb");
    if (shown && thumbParent) {
        auto picture = std::make_unique<CImage>();
        if (MakeSlotPanelPicture(info->record.thumbnail, *picture)) {
            auto* image = new CDecorImage(0, 0, 0, CPath(), 1, true);
            thumbParent->AddChild("Image", image);
            // Ownership of the picture passes to the decor here.
            image->AttachImage(std::move(picture));
            image->Show();
        }
    }
    if (!shown) {
        Send(panel + "/Node/Data", CCommand("ClearData"));
        return;
    }
    Send(panel + "/Node/Data", MakeSlotPanelData(info->record));
    Send(panel + "/Node/Data", CCommand("Update"));
}

void CSaveLoadScene::UpdateNewMarks() {
    const CUserData* user = FindUser();
    const int32_t first = m_page * m_layout.slotsPerPage;
    for (int32_t slot = first; slot < first + m_layout.slotsPerPage; ++slot) {
        // Looks into the cache directly rather than through GetSlotInfo, so that marking never
        // opens a file or shows an error box. The panels must have been refreshed before, since an
        // unread slot gets no mark.
        const SlotInfo* info =
            slot < static_cast<int32_t>(m_slots.size()) ? m_slots[static_cast<size_t>(slot)].get() : nullptr;
        // SaveToSlot writes the save count into the file before raising it: a save made at count 7
        // carries 7 and leaves the count at 8, so 7 + 1 matches. The 64-bit sum cannot overflow. A
        // copy of the newest save carries the same values and is marked as well.
        const bool isNew = user && info && info->read && !info->damaged &&
                           SameTime(info->record.saveTime, user->share.lastSaveTime) &&
                           int64_t{info->record.slotId} + 1 == user->share.SaveNum;
        Send(PanelName(slot) + "/Node/New", CCommand(isNew ? "Show" : "Hide"));
    }
}

// Decides by the current state and by the file as it is on disk now, not by the cache. A slot off
// the page shown is refused in any state. In state 7 an empty play slot passes, while a used one
// or an empty quick slot does not.
bool CSaveLoadScene::IsSelectable(int32_t slot) const {
    if (!IsOnPage(slot)) return false;
    const bool exists = SlotFileExists(m_layout.GetSlotPath(slot));
    const bool play = m_layout.IsPlaySlot(slot);
    switch (m_selectability) {
    case 2: return true;
    case 3: return exists;
    case 4: return !exists;
    case 5: return play;
    case 6: return play && exists;
    case 7: return play && !exists;
    default: return false;
    }
}

void CSaveLoadScene::ApplySelectability(int32_t state) {
    // Stored before the loop, because IsSelectable reads the member and not the argument.
    m_selectability = state;
    const int32_t first = m_page * m_layout.slotsPerPage;
    for (int32_t slot = first; slot < first + m_layout.slotsPerPage; ++slot) {
        Send(PanelName(slot), CCommand(IsSelectable(slot) ? "SetSelectable" : "SetUnSelectable"));
    }
}

void CSaveLoadScene::ReleasePanels() { Send("Data/*", CCommand("ButtonPressRelease")); }

void CSaveLoadScene::SaveToSlot(int32_t slot) {
    CUserData* user = FindUser();
    if (!user) return;
    const CPath path = m_layout.GetSlotPath(slot);
    // Set before writing, so that the file carries the number UpdateNewMarks later compares with
    // the save count.
    user->current.slotId = user->share.SaveNum;
    if (const int code = WritePlayFile(path, user->current, &user->snapshot); code != 0) {
        // Nothing is counted or marked for a save that did not happen.
        SetErrorCause("the play could not be written to the save slot (code " + std::to_string(code) + ")");
        ShowSaveError(kSaveLoadFile, 1137, static_cast<uint32_t>(code), path.GetFullString());
        TraceScene(TraceSceneName(*this) + " save failed " + path.GetFileName());
        return;
    }
    // The count stops at the largest value, as adding to it there would be signed overflow.
    user->share.SaveNum = user->share.SaveNum == INT32_MAX ? INT32_MAX : user->share.SaveNum + 1;
    user->share.lastSaveTime = user->current.saveTime;
    (void)SaveUserData(*user);
    TraceScene(TraceSceneName(*this) + " saved " + path.GetFileName() + " (saves " +
               std::to_string(user->share.SaveNum) + ")");
    // Without this the refresh below would show the summary the slot had before the save.
    Forget(slot);
    if (IsOnPage(slot)) {
        RefreshPanel(slot);
        UpdateNewMarks();
    }
}

// Loads straight into the current play. The load is counted only after it succeeded, and the
// result tells EnterMode whether to go on to the map or back to choosing.
bool CSaveLoadScene::LoadFromSlot(int32_t slot) {
    CUserData* user = FindUser();
    if (!user) return false;
    const CPath path = m_layout.GetSlotPath(slot);
    const CStorySource source = StorySource();
    if (const int code = LoadPlayFile(&user->share, &source, user->current, path, &user->snapshot); code != 0) {
        SetErrorCause("the save slot did not read (code " + std::to_string(code) + "): the play stays as it was");
        ShowDataError(kSaveLoadFile, 1154, static_cast<uint32_t>(code), path.GetFullString());
        TraceScene(TraceSceneName(*this) + " load failed " + path.GetFileName());
        return false;
    }
    user->share.LoadNum = user->share.LoadNum == INT32_MAX ? INT32_MAX : user->share.LoadNum + 1;
    TraceScene(TraceSceneName(*this) + " loaded " + path.GetFileName() + " (loads " +
               std::to_string(user->share.LoadNum) + ")");
    return true;
}

void CSaveLoadScene::ChangeWithPanel(int32_t mode, const char* function, const char* parameter, int32_t slot,
                                     bool force) {
    // The panel's name goes along as a parameter, so that the script function knows which slot the
    // change is about.
    CCommand transition(function);
    transition.AddStringParam(parameter, PanelName(slot));
    // The caller that passes force is EnterMode, which asks for the next mode while one is still
    // being entered.
    if (force) ForceChangeMode(transition, mode);
    else ChangeMode(transition, mode);
}

// Does the work that belongs to reaching a mode. The choosing modes set which panels may be
// pressed; the delete, move, copy and save modes act on the files at once and then force the
// change back to a choosing mode, so they are passed through without waiting for input.
void CSaveLoadScene::EnterMode(int32_t mode) {
    switch (mode) {
    case kMain:
        // State 2 lifts the grey from the whole page before the panels are released; the state
        // that fits the mode follows after that.
        ApplySelectability(2);
        ReleasePanels();
        // A save may take any play slot, used or not (5). A load may take any slot with a file,
        // quick and auto ones included (3).
        ApplySelectability(m_saveMode ? 5 : 3);
        return;
    case kDeleteFrom:
    case kMoveFrom:
        ApplySelectability(2);
        ReleasePanels();
        // Only play slots that hold a file can be deleted or moved.
        ApplySelectability(6);
        return;
    case kMoveTo:
    // The panels are not released here, so the source stays pressed while the target is chosen.
    // State 7 offers empty play slots, which also rules out the source itself.
    case kCopyTo: ApplySelectability(7); return;
    case kCopyFrom:
        ApplySelectability(2);
        ReleasePanels();
        // Unlike a move, a copy may start from a quick or auto slot, as the source stays where it
        // is.
        ApplySelectability(3);
        return;
    case kDelete: {
        const CPath path = m_layout.GetSlotPath(m_selected);
        if (DeleteFileWithRetry(path) == 0) TraceScene(TraceSceneName(*this) + " deleted " + path.GetFileName());
        Forget(m_selected);
        // Needs no page test: the slot was chosen on the page shown, and AnswerOrder takes no page
        // request during a caution. The panel is read anew even when the deletion failed, so it
        // shows what is on disk.
        RefreshPanel(m_selected);
        ForceChangeModeByName(kDeleteFrom, "Action_DeleteFromBegin");
        return;
    }
    case kMove: {
        const CPath from = m_layout.GetSlotPath(m_source);
        const CPath to = m_layout.GetSlotPath(m_target);
        int code = 0;
        // The target was empty when chosen, but a file there now is removed first. If that fails
        // the rename is not tried, and the source stays where it is.
        if (SlotFileExists(to)) code = DeleteFileWithRetry(to);
        if (code == 0) code = RenameFileWithRetry(from, to);
        if (code != 0) {
            SetErrorCause("the save slot could not be moved");
            ShowSaveError(kSaveLoadFile, 417, static_cast<uint32_t>(code), to.GetFullString());
        } else {
            TraceScene(TraceSceneName(*this) + " moved " + from.GetFileName() + " -> " + to.GetFileName());
            // Both slots have changed, the source losing its file and the target gaining one; the
            // source may be on another page than the one shown.
            for (int32_t slot : {m_source, m_target}) {
                Forget(slot);
                if (IsOnPage(slot)) RefreshPanel(slot);
            }
            UpdateNewMarks();
        }
        ForceChangeModeByName(kMoveFrom, "Action_MoveFromBegin");
        return;
    }
    case kCopy: {
        const CPath from = m_layout.GetSlotPath(m_source);
        const CPath to = m_layout.GetSlotPath(m_target);
        if (CopyFileWithRetry(from, to, false) == 0) {
            TraceScene(TraceSceneName(*this) + " copied " + from.GetFileName() + " -> " + to.GetFileName());
        }
        // Done whether or not the copy succeeded, so that the panel follows the file on disk.
        Forget(m_target);
        if (IsOnPage(m_target)) RefreshPanel(m_target);
        UpdateNewMarks();
        ForceChangeModeByName(kCopyFrom, "Action_CopyFromBegin");
        return;
    }
    case kSaveNow:
        SaveToSlot(m_selected);
        // Follows a failed save as well: SaveToSlot has shown its box by then and the screen
        // returns to choosing.
        ChangeWithPanel(kMain, "Action_SaveCautionOK", "target", m_selected, true);
        return;
    case kLoad:
        if (!LoadFromSlot(m_selected)) {
            // A load that failed leaves the play as it was and the screen
            // open.
            ForceChangeModeByName(kMain, "Action_Enter");
            return;
        }
        (void)EnterMapScene(*this);
        return;
    case kLeave:
        if (CStageManager* manager = GetManager()) (void)manager->PopStage("");
        return;
    default: return;
    }
}

void CSaveLoadScene::HandlePanel(int32_t slot) {
    const int32_t mode = GetCurrentMode();
    switch (mode) {
    case kMain: {
        m_selected = slot;
        Send(PanelName(slot), CCommand("ButtonPressLock"));
        const CUserData* user = FindUser();
        const CGameConfig* config = user ? &user->config : nullptr;
        if (m_saveMode) {
            const bool exists = SlotFileExists(m_layout.GetSlotPath(slot));
            // A used slot follows the overwrite setting and an empty one the save setting. Without
            // user data no question is asked.
            const bool caution = config && (exists ? config->IsCautionOverwrite : config->IsCautionSave);
            if (caution) {
                ChangeModeByName(kSaveCaution, exists ? "Action_OverwriteCaution" : "Action_SaveCaution");
            } else {
                // Without a question the save happens on the spot and the mode stays kMain.
                SaveToSlot(slot);
                CCommand end("Action_SaveEnd");
                end.AddStringParam("target", PanelName(slot));
                (void)CallSceneFunctionNow(end);
            }
        } else if (config && config->IsCautionLoad) {
            ChangeModeByName(kLoadCaution, "Action_LoadCaution");
        } else {
            ChangeModeByName(kLoad, "Action_LoadEnd");
        }
        return;
    }
    case kDeleteFrom: {
        m_selected = slot;
        Send(PanelName(slot), CCommand("ButtonPressLock"));
        const CUserData* user = FindUser();
        if (user && user->config.IsCautionDelete) ChangeModeByName(kDeleteCaution, "Action_DeleteCaution");
        else ChangeModeByName(kDelete, "Action_DeleteEnd");
        return;
    }
    case kMoveFrom:
    case kCopyFrom:
        m_source = slot;
        Send(PanelName(slot), CCommand("ButtonPressLock"));
        // Relies on each "to" mode being numbered directly after its "from" mode.
        ChangeModeByName(mode + 1, mode == kMoveFrom ? "Action_MoveToBegin" : "Action_CopyToBegin");
        return;
    case kMoveTo:
    case kCopyTo:
        m_target = slot;
        ChangeModeByName(mode == kMoveTo ? kMove : kCopy, mode == kMoveTo ? "Action_MoveEnd" : "Action_CopyEnd");
        return;
    default: return;
    }
}

// Sorts a request by the mode the screen is in; one that does not fit the mode is dropped
// silently. The order of the tests matters: the requests shared by the choosing modes come first,
// then those of kMain, then "Cancel", and at last the answers to a caution.
void CSaveLoadScene::AnswerOrder(const std::string& name, int32_t number) {
    const int32_t mode = GetCurrentMode();
    // Holds for the modes numbered from kMain to kCopyTo, so a mode added between them counts as
    // choosing too.
    const bool choosing = mode >= kMain && mode <= kCopyTo;
    if (name == "Panel") {
        // Only a panel of the page shown can be chosen, and only one the
        // screen has not greyed: a script or a key that presses a greyed
        // one anyway must not load, save over or move an unfit slot.
        if (!choosing || !IsOnPage(number)) return;
        if (IsSelectable(number)) HandlePanel(number);
        else TraceScene(TraceSceneName(*this) + " ignored greyed " + PanelName(number));
        return;
    }
    if (name == "Page") {
        if (choosing && number >= 1 && number <= m_layout.GetPageCount()) CreatePage(number - 1);
        return;
    }
    if (name == "Exit") {
        if (choosing) ChangeModeByName(kLeave, "Action_Exit");
        return;
    }
    if (mode == kMain) {
        if (name == "FileMove") ChangeModeByName(kMoveFrom, "Action_MoveFromBegin");
        else if (name == "FileCopy") ChangeModeByName(kCopyFrom, "Action_CopyFromBegin");
        else if (name == "FileDelete") ChangeModeByName(kDeleteFrom, "Action_DeleteFromBegin");
        // Ends here for any other name as well, so "Cancel", "Yes" and "No" do nothing in kMain.
        return;
    }
    if (name == "Cancel") {
        switch (mode) {
        case kDeleteFrom: ChangeModeByName(kMain, "Action_DeleteFromCancel"); return;
        case kMoveFrom: ChangeModeByName(kMain, "Action_MoveFromCancel"); return;
        // Goes back one step only, to choosing the source, and names the panel that was chosen
        // before.
        case kMoveTo: ChangeWithPanel(kMoveFrom, "Action_MoveToCancel", "from", m_source); return;
        case kCopyFrom: ChangeModeByName(kMain, "Action_CopyFromCancel"); return;
        case kCopyTo: ChangeWithPanel(kCopyFrom, "Action_CopyToCancel", "from", m_source); return;
        default: return;
        }
    }
    const bool yes = name == "Yes";
    if (!yes && name != "No") return;
    switch (mode) {
    case kDeleteCaution:
        ChangeWithPanel(yes ? kDelete : kDeleteFrom, yes ? "Action_DeleteCautionOK" : "Action_DeleteCautionCancel",
                        "target", m_selected);
        return;
    case kLoadCaution:
        if (yes) ChangeModeByName(kLoad, "Action_LoadCautionOK");
        else ChangeWithPanel(kMain, "Action_LoadCautionCancel", "target", m_selected);
        return;
    case kSaveCaution:
        // Entered without a script function: EnterMode saves first and then plays
        // "Action_SaveCautionOK".
        if (yes) ChangeModeNow(kSaveNow);
        else ChangeWithPanel(kMain, "Action_SaveCautionCancel", "target", m_selected);
        return;
    default: return;
    }
}

void CSaveLoadScene::ExecuteSystemOrder(const CCommand& order) {
    static const char* const kOrders[] = {"Panel",  "Page", "FileMove", "FileCopy", "FileDelete",
                                          "Cancel", "Exit", "Yes",      "No"};
    const std::string& name = order.GetName();
    if (std::find_if(std::begin(kOrders), std::end(kOrders), [&](const char* o) { return name == o; }) ==
        std::end(kOrders)) {
        CGameScene::ExecuteSystemOrder(order);
        return;
    }
    // Comes after the name test, so that requests meant for the base class are left for it to
    // handle.
    if (DeferDuringUpdate(order)) return;
    TraceRequest(*this, order);
    // Stays -1 when the parameter is missing or no integer; "Panel" and "Page" are then dropped
    // below, while the other requests do not use it.
    int32_t number = -1;
    if (const CCommandParam* param = order.FindParam("number")) {
        const CVariant* value = param->GetValue();
        if (value && value->IsInt()) number = value->GetInt();
    }
    if ((name == "Panel" || name == "Page") && number < 0) return;
    AnswerOrder(name, number);
}

// ---- Input
// ---------------------------------------------------------------------

void CSaveLoadScene::StepPage(int32_t step, bool fromWheel) {
    const int32_t next = m_page + step;
    const int32_t mode = GetCurrentMode();
    if (next < 0 || next > m_layout.GetPageCount() - 1) {
        // Counts attempts to go past either end. The wheel leaves on the fourth, so a fast scroll
        // does not close the screen by accident; a key leaves on the first. A step that finds a
        // page, or a new page, starts the count again.
        ++m_overshoot;
        if (!fromWheel || m_overshoot > 3) Press(mode == kMain ? "Exit" : "Control/Cancel");
        return;
    }
    m_overshoot = 0;
    // Presses the page's button instead of calling CreatePage, so a step goes the same way as a
    // click.
    if (next != m_page) Press("Page/" + std::to_string(next + 1));
}

// A caution holds the keys on its はい and いいえ: the slot behind it that
// asked the question is no place for Enter.
void CSaveLoadScene::GetModeKeyScope(int32_t mode, std::string& scope, std::string& fence) const {
    (void)fence;
    // The three cautions must stay numbered in a row from kDeleteCaution to kSaveCaution for this
    // test and the one in HandleInput.
    if (mode >= kDeleteCaution && mode <= kSaveCaution) scope = "Caution";
}

int32_t CSaveLoadScene::HandleInput(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const int32_t taken = CGameScene::HandleInput(message, wParam, lParam)) return taken;
    const int32_t mode = GetCurrentMode();
    const bool choosing = mode >= kMain && mode <= kCopyTo;
    const bool caution = mode >= kDeleteCaution && mode <= kSaveCaution;
    if (!choosing && !caution) return 0;
    // The one button that means "back" in the present mode; the right button, the leave keys and
    // some wheel and page keys all press it.
    const char* back = mode == kMain ? "Exit" : choosing ? "Control/Cancel" : "Caution/Back/No";
    switch (message) {
    case WM_RBUTTONDOWN: Press(back); return 1;
    case WM_LBUTTONDOWN: {
        // Outside a caution the click is left to the controls.
        if (!caution) return 0;
        std::string name;
        const CDecor* dialog = GetRoot().FindByPath("Caution");
        // The position is packed as two signed 16-bit halves, x in the low one and y in the high
        // one, so 0xFFFF is read as -1 and not 65535.
        const bool hit =
            HitTestAt(0, name, static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF));
        // A click on the dialog or on something inside it goes on to its buttons; a click
        // elsewhere answers No.
        if (dialog && hit && IsNameAtOrBelow(name, dialog->GetFullName())) return 0;
        Press(back);
        return 1;
    }
    case WM_MOUSEWHEEL: {
        const int32_t delta = static_cast<int16_t>((wParam >> 16) & 0xFFFF);
        if (delta == 0) return 0;
        if (caution) {
            // Over a caution only turning the wheel down means back; turning it up is left
            // untaken.
            if (delta > 0) return 0;
            Press(back);
            return 1;
        }
        StepPage(delta < 0 ? 1 : -1, true);
        return 1;
    }
    case WM_KEY_PRESSED:
    case WM_KEY_REPEATED: {
        const auto key = static_cast<int32_t>(wParam);
        const bool repeated = message == WM_KEY_REPEATED;
        if (IsLeaveKey(key, ELeaveKeys::kSaveLoad)) {
            Press(back);
            return 1;
        }
        if (key == kVkPageUp || key == kVkPageDown) {
            if (caution) {
                // A page key still held down from turning pages must not answer the question, so
                // only a fresh press counts.
                if (repeated) return 0;
                Press(back);
            } else {
                StepPage(key == kVkPageUp ? -1 : 1, false);
            }
            return 1;
        }
        // Takes the digit row and the number pad alike: '3' and 0x63 both give 3, and any other
        // key gives 0.
        const int32_t digit = key >= '1' && key <= '9' ? key - '0' : key >= 0x61 && key <= 0x69 ? key - 0x60 : 0;
        if (digit != 0 && choosing) {
            // The digit is not compared with the page count here; AnswerOrder drops a page request
            // beyond the last page.
            Press("Page/" + std::to_string(digit));
            return 1;
        }
        return 0;
    }
    default: return 0;
    }
}
