#pragma once
#include "game/scenes/CGameScene.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CImage;
class CPath;
class CPlayRecord;

// Where the slots of the save/load screen lie: `slotsPerPage` slots to a
// page; the play pages first, then the quick saves' pages, then the auto
// saves'. Counts below 0 count as 0, a page holds at least one slot, and
// each kind holds at most 9,999 slots (its files have four-digit numbers).
struct CSlotLayout {
    int32_t slotsPerPage = 1;
    int32_t playPages = 0;
    int32_t quickPages = 0;
    int32_t autoPages = 0;

    static CSlotLayout Bounded(int32_t perPage, int32_t play, int32_t quick, int32_t autoSaves);
    int32_t GetPageCount() const { return playPages + quickPages + autoPages; }
    int32_t GetSlotCount() const { return GetPageCount() * slotsPerPage; }
    // 0 a play page, 1 a quick page, 2 an auto page.
    int32_t GetPageKind(int32_t page) const;
    bool IsPlaySlot(int32_t slot) const { return slot >= 0 && slot < playPages * slotsPerPage; }
    // "ZELPlay0001.dat", "ZELQuick0001.dat", "ZELAuto0001.dat", ... in the
    // share-data folder.
    CPath GetSlotPath(int32_t slot) const;
};

// What a slot's panel shows of its summary: the "ResetData" command of its
// play, and its picture from the stored thumbnail (scaled to the thumbnail
// size when stored in another; false for none).
CCommand MakeSlotPanelData(const CPlayRecord& record);
bool MakeSlotPanelPicture(const CImage& thumbnail, CImage& picture);

// The save and load screen, called on top of another scene: the slots page
// by page with a thumbnail and a summary each; saving to a play slot,
// loading any slot, moving and deleting play slots and copying any slot
// into an empty play slot, behind the cautions the configuration asks for.
// Its look is the script "ZELSysMain/Script/SaveLoad.txt". A load returns
// "Load" to the caller (which goes to the map); leaving returns "".
class CSaveLoadScene : public CGameScene {
public:
    static constexpr int32_t kStarting = 100, kMain = 101, kDeleteFrom = 102, kMoveFrom = 103, kMoveTo = 104,
                             kCopyFrom = 105, kCopyTo = 106, kDeleteCaution = 107, kLoadCaution = 108,
                             kSaveCaution = 109, kDelete = 110, kMove = 111, kCopy = 112, kSaveNow = 113, kLoad = 114,
                             kLeave = 115;

    CSaveLoadScene(std::unique_ptr<CImage> background, bool saveMode);
    bool IsSaveMode() const { return m_saveMode; }
    ~CSaveLoadScene() override;
    CStageBase* Clone() const override;

    void Start() override;
    void UpdateFrame(uint32_t elapsedMs) override;
    void ExecuteSystemOrder(const CCommand& order) override;
    int32_t HandleInput(UINT message, WPARAM wParam, LPARAM lParam) override;

    const CSlotLayout& GetLayout() const { return m_layout; }
    int32_t GetCurrentPage() const;
    // 1 none selectable, 2 all, 3 existing, 4 empty, 5 play pages all, 6
    // play pages existing, 7 play pages empty.
    int32_t GetSelectability() const { return m_selectability; }
    // Whether a panel of the page shown may be chosen in the current state.
    bool IsSelectable(int32_t slot) const;

protected:
    void EnterMode(int32_t mode) override;
    void GetModeKeyScope(int32_t mode, std::string& scope, std::string& fence) const override;

private:
    struct SlotInfo;

    void CreatePage(int32_t page);
    void RefreshPanel(int32_t slot);
    SlotInfo* GetSlotInfo(int32_t slot);
    // What the slot's panel read is forgotten: the next refresh reads again.
    void Forget(int32_t slot);
    // The unread slots in [first, end) read ahead together.
    void ReadPageAhead(int32_t first, int32_t end);
    // The slot of the latest save that reads whole; -1 for none, or when
    // two saves are alike in time and play time.
    int32_t FindNewestSlot();
    void UpdateNewMarks();
    void ApplySelectability(int32_t state);
    void SaveToSlot(int32_t slot);
    bool LoadFromSlot(int32_t slot);
    void StepPage(int32_t step, bool fromWheel);
    void Press(const std::string& path);
    void Send(const std::string& path, const CCommand& command);
    void ReleasePanels();
    // The mode change with the panel name of `slot` as `parameter`.
    void ChangeWithPanel(int32_t mode, const char* function, const char* parameter, int32_t slot, bool force = false);
    // Whether the slot lies on the page shown.
    bool IsOnPage(int32_t slot) const;
    std::string PanelName(int32_t slot) const { return "Data/Panel" + std::to_string(slot); }
    void HandlePanel(int32_t slot);
    void AnswerOrder(const std::string& name, int32_t number);

    std::unique_ptr<CImage> m_background;
    bool m_saveMode;
    CSlotLayout m_layout;
    int32_t m_selected = -1;
    int32_t m_source = -1;
    int32_t m_target = -1;
    int32_t m_selectability = 1;
    std::vector<std::unique_ptr<SlotInfo>> m_slots;
    int32_t m_overshoot = 0;
    int32_t m_page = 0;
};

// Whether a slot's file exists: a plain file under its name (a folder or a
// link is none).
bool SlotFileExists(const CPath& path);
