#pragma once
#include <cstdint>
#include <string>

struct CUnitState;

// What the run-time reload of a unit file changes in the running campaign:
// the campaign's play data implements it.
class CPlayDataLink {
public:
    virtual ~CPlayDataLink() = default;
    // The unit's run-time state; an unknown unit is the campaign's own box
    // when `required`, else null.
    virtual CUnitState* FindUnitState(const std::string& unit, bool required) = 0;
    virtual void SetUnitCountry(const std::string& unit, const std::string& country) = 0;
    virtual void SetUnitPowerMax(const std::string& unit, int32_t power) = 0;
    virtual void AddUnitTech(const std::string& unit, const std::string& tech) = 0;
    virtual void AddUnitAbility(const std::string& unit, const std::string& ability) = 0;
    virtual void SetUnitSkillLevel(const std::string& unit, const std::string& skill, int32_t level) = 0;
    virtual void SetUnitSlotCount(const std::string& unit, int32_t count) = 0;
    virtual void UnequipAllItems(const std::string& unit) = 0;
    virtual void EquipItem(const std::string& unit, int32_t slot, const std::string& item) = 0;
};
