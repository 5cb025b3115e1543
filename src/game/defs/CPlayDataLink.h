#pragma once
#include <cstdint>
#include <string>

struct CUnitState;

// The most equipment slots a unit holds; a larger count is cut to it.
constexpr int32_t kMaxUnitSlots = 256;

// What the run-time reloads of a unit file and of a city file change in the
// running campaign: the campaign's play data implements it.
class CPlayDataLink {
public:
    virtual ~CPlayDataLink() = default;
    // The unit's run-time state; an unknown unit is the campaign's own box
    // when `required`, else null.
    virtual CUnitState* FindUnitState(const std::string& unit, bool required) = 0;
    // What the reloads check before they change anything, so that a refused
    // file leaves the campaign as it was.
    virtual bool HasCountryState(const std::string& country) const = 0;
    virtual bool HasCityState(const std::string& city) const = 0;
    virtual std::string GetPlayerCountryId() const = 0;
    // The unit and slot that wear `item`, if any unit does.
    virtual bool FindItemEquipper(const std::string& item, std::string& unit, int32_t& slot) const = 0;

    virtual void SetUnitCountry(const std::string& unit, const std::string& country) = 0;
    virtual void SetUnitPowerMax(const std::string& unit, int32_t power) = 0;
    virtual void AddUnitTech(const std::string& unit, const std::string& tech) = 0;
    virtual void AddUnitAbility(const std::string& unit, const std::string& ability) = 0;
    virtual void SetUnitSkillLevel(const std::string& unit, const std::string& skill, int32_t level) = 0;
    virtual void SetUnitSlotCount(const std::string& unit, int32_t count) = 0;
    virtual void UnequipAllItems(const std::string& unit) = 0;
    virtual void EquipItem(const std::string& unit, int32_t slot, const std::string& item) = 0;

    // The city reload: owner, money, wall, and the battle field, which the
    // city's play state keeps (the shared definition keeps the one read at
    // start-up, for the next new game).
    virtual void SetCityCountry(const std::string& city, const std::string& country) = 0;
    virtual void SetCityMoney(const std::string& city, int32_t money) = 0;
    virtual void SetCityWall(const std::string& city, int32_t wall) = 0;
    virtual void SetCityBattleField(const std::string& city, const std::string& field) = 0;
};
