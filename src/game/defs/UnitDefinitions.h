#pragma once
#include "core/CPath.h"
#include "game/defs/SharedValue.h"
#include "game/defs/StartStates.h"
#include "script/value/CCommand.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Unit classes.
enum : int32_t { kUnitMain = 1, kUnitSub = 2, kUnitTemp = 3 };

// A picture of a record kept as its text alone, shared like the values
// above: a unit's path is read when its picture is shown, seldom, while a
// path body (with its derived texts) would cost a unit more than its line.
class CStoredPath {
public:
    CStoredPath() = default;
    CStoredPath(const CPath& path) { // NOLINT: set from a resolved path as before
        if (!path.IsEmpty()) m_text = path.GetText();
    }
    CPath Get() const { return CPath(m_text.Get()); }
    operator CPath() const { return Get(); } // NOLINT: read as the path it was
    const std::string& GetText() const { return m_text.Get(); }
    bool IsEmpty() const { return m_text.Get().empty(); }
    bool SameAs(const CStoredPath& other) const { return m_text.SameAs(other.m_text); }

private:
    CSharedValue<std::string> m_text;
};

struct CModelDefinition {
    std::string id;
    std::string attribute;
    CStoredPath standingPicture;
    CStoredPath secondPicture;
    // Shared with every unit built on the model.
    CSharedValue<CCommand> piece;
    CSharedValue<CCommand> troop;
    CSharedValue<CCommand> ai;
    std::string voiceSet;
    CSharedValue<std::list<std::string>> techs;
    CSharedValue<std::list<std::string>> abilities;
    int32_t critical = 10;
    int32_t recover = 10;
    bool powerAsHitPoints = false;
    bool purge = false;
    bool movable = true;
};

// One numbered group of clear actions: "Tech", "Item", "Ability", "Slot",
// "Param" and "Skill" commands in text order.
class CClearActionGroup {
public:
    virtual ~CClearActionGroup() = default;
    std::vector<CCommand> actions;
};
using CClearActionTable = std::map<int32_t, std::unique_ptr<CClearActionGroup>>;

// A unit's state as its definition starts it: what a new campaign copies
// into its CUnitState (the conversion), the rest of that state being a new
// unit's (not down, no like level, no counts). Lists,
// skills and texts are shared with the model or base they came from, and a
// load keeps equal ones once.
struct CUnitStartState {
    CUnitStartState() = default;
    // The parts a definition keeps of `state`.
    explicit CUnitStartState(const CUnitState& state);
    CUnitState ToState() const;
    operator CUnitState() const { return ToState(); } // NOLINT: copied into a play as the state it was

    int32_t powerNow = 0;
    int32_t powerMax = 0;
    int32_t recover = 0;
    int32_t slotNum = 0;
    int32_t attack = 0;
    int32_t defense = 0;
    int32_t speed = 0;
    int32_t critical = 0;
    int32_t favorite = 0;
    bool active = true;
    bool used = false;
    bool charaMakeDone = false;
    bool purge = false;
    CSharedValue<std::string> country;
    CSharedValue<std::string> attribute;
    CSharedValue<std::list<std::string>> techs;
    CSharedValue<std::list<std::string>> abilities;
    CSharedValue<std::map<std::string, int32_t>> skills;
    CSharedValue<std::vector<std::string>> equips; // one item id per slot
};

// A unit record. A game may define a million of them, so what most units
// share with their model or base is shared, and what few units have (like
// rewards, a linked unit) is kept apart.
class CUnitDefinition {
public:
    std::string id;
    std::string name;
    std::string reading;
    CSharedValue<std::string> model;
    CStoredPath icon;
    CStoredPath standingPicture;
    CStoredPath secondPicture;
    CStoredPath missionFace;
    CSharedValue<CCommand> piece;
    CSharedValue<CCommand> troop;
    CSharedValue<CCommand> ai;
    CSharedValue<std::string> voiceSet;
    int32_t unitClass = kUnitSub;
    int32_t recovery = 0;
    int32_t reinforcement = 0;
    int32_t ordinal = 0;
    bool powerAsHitPoints = false;
    bool purge = false;
    bool movable = true;
    CUnitStartState initialState;

    // No key fills these two yet: the like maximum stays 0 and the linked
    // unit of a purge empty.
    int32_t LikeMax() const { return 0; }
    const std::string& LinkedUnit() const;
    // The like rewards, by level; most units have none.
    const CClearActionTable& ClearActions() const;
    CClearActionTable& EditClearActions();

private:
    std::unique_ptr<CClearActionTable> m_clearActions;
};
