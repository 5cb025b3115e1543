// Turn starts, recovery, income and the power rates.
#include "game/campaign/CPlayData.h"

#include "game/campaign/CampaignErrors.h"
#include "game/defs/CDefinitionDatabase.h"

#include <cmath>

namespace {
// A rate must be a finite number above 0: anything else would poison every
// power it rescales.
void RequireRate(double rate, int line) {
    // Written as a negated comparison so that NaN is refused too: every comparison with NaN is
    // false. Infinity passes the first test and is caught by the second.
    if (!(rate > 0.0) || !std::isfinite(rate)) CampaignFault(kCampaignSource, line);
}
} // namespace

std::string CPlayData::GetNowCountryId() const {
    // Turn 0 belongs to the player, whatever country stands first in the order. The others are
    // read by position, so turn 1 is `order[1]`.
    if (countryTurn == 0) return player.country;
    const std::vector<std::string>& order = Defs().countryOrder;
    if (countryTurn < 0 || static_cast<size_t>(countryTurn) >= order.size()) CampaignFault(kCampaignSource, 746);
    return order[static_cast<size_t>(countryTurn)];
}

void CPlayData::BeginPlayerTurn() {
    CCountryState& country = GetPlayerCountryState();
    // This must come before the money is added, since it sets the income rate used below from what
    // the units wear now.
    ApplyIncomeItemEffects(country);
    int64_t total = 0;
    for (const std::string& id : country.cities) {
        CCityState& city = GetCityState(id);
        city.productElapse = SaturateToInt32(static_cast<int64_t>(city.productElapse) + 1);
        // A city pays once every `productNeed` turns: with a need of 3 the counter goes 1, 2, 3,
        // pays on the third turn and starts again from 0.
        if (city.productElapse >= city.productNeed) {
            total += city.productMoney;
            city.productElapse = 0;
        }
    }
    // The income is not held to the money limit, only to the int32 range.
    player.money = SaturateToInt32(static_cast<double>(total) * incomeRate + player.money);
    RecoverCountryUnits(country);
    player.actionPointNow = player.actionPointMax;
}

void CPlayData::BeginCountryTurn() { RecoverCountryUnits(GetCountryState(GetNowCountryId())); }

void CPlayData::RecoverCountryUnits(const CCountryState& country) {
    VisitCountryUnits(country, [&](const std::string&, CUnitState& unit) { RecoverUnitPowerTurn(unit); });
}

void CPlayData::RecoverUnitPowerTurn(CUnitState& unit) {
    // These two lines come before the early return, so a unit at full power is freed and its
    // `down` counts on as well.
    unit.used = false;
    if (unit.down > 0) --unit.down;
    if (unit.powerNow >= unit.powerMax) return;
    CUnitParamModifiers block;
    InitParamModifiers(block);
    GetUnitEffectParam(unit, block);
    const CParamModifier& entry = block.entry[kModRecover];
    // The result is a percentage of the maximum power. With `recover` 20, a rate of 0.1, a base
    // rate of 1 and an add of 3 it is 2 + 20 + 3 = 25, so a unit with a maximum of 200 gains 50.
    const double r = unit.recover * entry.rate + unit.recover * entry.baseRate + entry.add;
    const int32_t gain = SaturateToInt32(r * 0.01 * unit.powerMax);
    unit.powerNow = SaturateToInt32(static_cast<int64_t>(unit.powerNow) + gain);
    // The gain may overshoot, so the power is held to its maximum.
    if (unit.powerNow > unit.powerMax) unit.powerNow = unit.powerMax;
}

// One entry collects the income effects of all the country's units, so effects of 10% and 5% raise
// the rate by 0.15 together. Only the percentage part is used; a flat add has no influence on the
// income rate.
void CPlayData::ApplyIncomeItemEffects(const CCountryState& country) {
    CParamModifier entry;
    VisitCountryUnits(country, [&](const std::string&, const CUnitState& unit) {
        GetUnitStrategyEffect("都市収入", unit, entry);
    });
    SetIncomeRate(1.0 + entry.rate);
}

void CPlayData::SetIncomeRate(double rate) {
    RequireRate(rate, 1093);
    // The rate is replaced, not multiplied, so calling this every turn does not pile up.
    incomeRate = rate;
}

// Takes the old factor out of the units' powers and puts the new one in. From 1.0 to 1.5, a unit
// with 100 of 200 gets 150 of 300, so its share stays about the same. The current power is held to
// the new maximum because both are converted to whole numbers separately.
void CPlayData::ScaleCountryPower(double oldFactor, double newFactor, const CCountryState& country) {
    const double f = 1.0 / oldFactor;
    VisitCountryUnits(country, [&](const std::string&, CUnitState& unit) {
        unit.powerMax = SaturateToInt32(unit.powerMax * f * newFactor);
        const int32_t p = SaturateToInt32(unit.powerNow * f * newFactor);
        unit.powerNow = p > unit.powerMax ? unit.powerMax : p;
    });
}

// The units store powers that already contain the factors, so a new rate has to rescale them. The
// player's country is left out. `modeRate` is set last because the old factor is computed from it
// in the loop.
void CPlayData::SetModeRate(double rate) {
    RequireRate(rate, 943);
    for (const auto& [id, country] : countries) {
        if (id == player.country) continue;
        ScaleCountryPower(modeRate * allPowerRate * country.powerRate, allPowerRate * country.powerRate * rate,
                          country);
    }
    modeRate = rate;
}

// Works like SetModeRate with the other rate: the old value must stay in place until all countries
// are rescaled.
void CPlayData::SetAllPowerRate(double rate) {
    RequireRate(rate, 1014);
    for (const auto& [id, country] : countries) {
        if (id == player.country) continue;
        ScaleCountryPower(allPowerRate * modeRate * country.powerRate, modeRate * country.powerRate * rate, country);
    }
    allPowerRate = rate;
}

// Only this country is rescaled, and unlike the two rates above it is not skipped when it is the
// player's.
void CPlayData::SetCountryPowerRate(const std::string& id, double rate) {
    RequireRate(rate, 1527);
    CCountryState& country = GetCountryState(id);
    const double a = modeRate * allPowerRate;
    ScaleCountryPower(a * country.powerRate, rate * a, country);
    country.powerRate = rate;
}

void CPlayData::SetPlayMode(int32_t mode) {
    // Valid modes are 0 to 3; too low and too high report different numbers.
    if (mode < 0) CampaignFault(kCampaignSource, 971);
    if (mode > 3) CampaignFault(kCampaignSource, 973);
    player.playMode = mode;
}
