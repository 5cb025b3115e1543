// Money, the power cost bands and the ownership moves.
#include "game/campaign/CPlayData.h"

#include "game/campaign/CShareCollection.h"
#include "game/campaign/CampaignErrors.h"
#include "game/defs/CDefinitionDatabase.h"

#include <algorithm>
#include <iterator>

namespace {
constexpr int32_t kMoneyLimit = 99999999;
constexpr int32_t kBandWidth = 250;
constexpr int32_t kBandCount = 40;
constexpr int32_t kPowerUpLimit = 999999;

// Per-point prices by power band of 250 points; band 39 covers everything
// from 9,750 on.
constexpr double kPowerUpPrices[kBandCount] = {1,  2,  3,  4,  6,  8,  12, 16, 24,  32,  35,  38,  40,  40,
                                               40, 40, 40, 40, 40, 40, 42, 45, 47, 50,  55,  60,  65,  70,
                                               75, 80, 90, 100, 125, 150, 175, 200, 250, 300, 350, 400};
static_assert(std::size(kPowerUpPrices) == kBandCount);
constexpr double kRecoverPrice = 1;

// Expects a power of 0 or more. 9,800 gives band 39, and 12,000 would give 48 but is held at 39.
int32_t BandOf(int32_t power) { return std::min(power / kBandWidth, kBandCount - 1); }

// The sum of the band prices of every power value p with from <= p < to,
// in three runs: the head of the first band, whole bands, the tail.
double BandSum(const double (&prices)[kBandCount], int32_t from, int32_t to) {
    // A range that is empty or runs backwards costs nothing, so lowering a value is free and gives
    // no refund.
    if (to <= from) return 0.0;
    double sum = 0.0;
    int32_t p = from;
    while (p < to) {
        const int32_t band = BandOf(p);
        // The last band has no upper edge, so it ends where the range does.
        const int64_t bandEnd = band == kBandCount - 1 ? int64_t{to} : int64_t{band + 1} * kBandWidth;
        const int32_t end = static_cast<int32_t>(std::min<int64_t>(bandEnd, to));
        // The price is cut to a whole number first. With the power-up prices, 240 to 510 is 10
        // points at 1, 250 at 2 and 10 at 3, which makes 540.
        sum += static_cast<double>(static_cast<int32_t>(prices[band])) * (end - p);
        p = end;
    }
    return sum;
}

// One price in all bands makes the sum equal to the number of points recovered. Each of the 40
// entries is written out because omitted ones would be 0.
constexpr double kRecoverPrices[kBandCount] = {kRecoverPrice, kRecoverPrice, kRecoverPrice, kRecoverPrice,
                                               kRecoverPrice, kRecoverPrice, kRecoverPrice, kRecoverPrice,
                                               kRecoverPrice, kRecoverPrice, kRecoverPrice, kRecoverPrice,
                                               kRecoverPrice, kRecoverPrice, kRecoverPrice, kRecoverPrice,
                                               kRecoverPrice, kRecoverPrice, kRecoverPrice, kRecoverPrice,
                                               kRecoverPrice, kRecoverPrice, kRecoverPrice, kRecoverPrice,
                                               kRecoverPrice, kRecoverPrice, kRecoverPrice, kRecoverPrice,
                                               kRecoverPrice, kRecoverPrice, kRecoverPrice, kRecoverPrice,
                                               kRecoverPrice, kRecoverPrice, kRecoverPrice, kRecoverPrice,
                                               kRecoverPrice, kRecoverPrice, kRecoverPrice, kRecoverPrice};

// Takes 64 bits so that callers can add first and narrow afterwards without overflow.
int32_t Clamp(int64_t value, int32_t low, int32_t high) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}
} // namespace

// Gives the bare band sum, without the unit's reinforcement factor or the limits that the cost
// methods below apply.
double PowerCostBandSum(bool powerUp, int32_t from, int32_t to) {
    return BandSum(powerUp ? kPowerUpPrices : kRecoverPrices, from, to);
}

void CPlayData::AddMoney(int32_t delta) {
    // A step of the whole limit already carries any balance within range to one end, so capping it
    // loses nothing.
    const int64_t step = std::clamp<int64_t>(delta, -kMoneyLimit, kMoneyLimit);
    player.money = Clamp(player.money + step, 0, kMoneyLimit);
}

int32_t CPlayData::GetRecoverCost(int32_t amount, const std::string& unit) {
    // Returns before the unit is looked up, so the id plays no part when the amount is 0.
    if (amount == 0) return 0;
    const CUnitDefinition& definition = Defs().GetUnit(unit);
    if (definition.powerAsHitPoints) return 0;
    const CUnitState& state = GetUnitState(unit);
    // A negative maximum counts as 0, which keeps the bounds of the clamps below in order.
    const int32_t top = std::max(state.powerMax, 0);
    const int32_t from = Clamp(state.powerNow, 0, top);
    // Only points up to the maximum are charged: at 900 of 1,000, an amount of 300 pays for 100
    // points, times the reinforcement factor.
    const int32_t to = Clamp(int64_t{state.powerNow} + amount, 0, top);
    return SaturateToInt32(BandSum(kRecoverPrices, from, to) * definition.reinforcement);
}

int32_t CPlayData::GetPowerMaxCost(int32_t amount, const std::string& unit) {
    if (amount == 0) return 0;
    const CUnitDefinition& definition = Defs().GetUnit(unit);
    if (definition.powerAsHitPoints) return 0;
    const CUnitState& state = GetUnitState(unit);
    const int32_t from = Clamp(state.powerMax, 0, kPowerUpLimit);
    // Raising a maximum of 1,000 by 100 stays in band 4 at price 6, so it costs 600 times the
    // reinforcement factor. Points above kPowerUpLimit are not charged.
    const int32_t to = Clamp(int64_t{state.powerMax} + amount, 0, kPowerUpLimit);
    return SaturateToInt32(BandSum(kPowerUpPrices, from, to) * definition.reinforcement);
}

int32_t CPlayData::GetRecoverCostAll() {
    int64_t total = 0;
    for (const std::string& id : GetPlayerCountryState().units) {
        const CUnitState& unit = GetUnitState(id);
        // Skips the same units as RecoverAllUsable, so the total prices what that method refills.
        if (Defs().GetUnit(id).powerAsHitPoints || !IsUsable(unit)) continue;
        total += GetRecoverCost(SaturateToInt32(int64_t{unit.powerMax} - unit.powerNow), id);
    }
    // The sum runs in 64 bits and is saturated once at the end, so many costly units cannot wrap
    // it.
    return SaturateToInt32(total);
}

int32_t CPlayData::GetUsableUnitNum() {
    int32_t count = 0;
    VisitCountryUnits(GetPlayerCountryState(),
                      [&](const std::string&, const CUnitState& unit) { count += IsUsable(unit) ? 1 : 0; });
    return count;
}

void CPlayData::RecoverAll() {
    // Refills every unit of the country, including unusable ones and those with powerAsHitPoints,
    // unlike RecoverAllUsable.
    VisitCountryUnits(GetPlayerCountryState(), [](const std::string&, CUnitState& unit) { unit.powerNow = unit.powerMax; });
}

void CPlayData::RecoverAllUsable() {
    VisitCountryUnits(GetPlayerCountryState(), [&](const std::string& id, CUnitState& unit) {
        if (IsUsable(unit) && !Defs().GetUnit(id).powerAsHitPoints) unit.powerNow = unit.powerMax;
    });
}

void CPlayData::ResetUnitStates() {
    VisitCountryUnits(GetPlayerCountryState(), [](const std::string&, CUnitState& unit) {
        unit.used = false;
        unit.down = 0;
    });
}

void CPlayData::SetUnitCountry(const std::string& unit, const std::string& country) {
    (void)Defs().GetUnit(unit);
    CUnitState& state = GetUnitState(unit);
    // Both countries are looked up before anything moves.
    CCountryState& target = GetCountryState(country);
    // A unit without a country has no list to leave. The old country has to be handled before
    // state.country is overwritten, since both the list and the player test depend on it.
    if (!state.country.empty()) {
        ChangeCountryUnits(GetCountryState(state.country), unit, false);
        if (state.country == player.country) UnequipAll(unit);
    }
    state.country = country;
    ChangeCountryUnits(target, unit, true);
    // Every move refills the unit's power, whichever country it joins.
    state.powerNow = state.powerMax;
    if (country != player.country) return;
    // Reached only when the unit joins the player. Slots count only while they lie within both the
    // equips array and slotNum; what they hold is passed to AddItem.
    for (size_t slot = 0; slot < state.equips.size() && static_cast<int64_t>(slot) < state.slotNum; ++slot) {
        if (!state.equips[slot].empty()) AddItem(state.equips[slot]);
    }
    state.active = true;
    Share().MarkUnit(unit);
}

// A released unit still belongs to a country entry, 無所属 (no affiliation), and goes through all the
// steps of a normal move.
void CPlayData::ReleaseUnit(const std::string& unit) { SetUnitCountry(unit, "無所属"); }

void CPlayData::SetPlayerCountry(const std::string& id) {
    (void)Defs().GetCountry(id);
    CCountryState& target = GetCountryState(id);
    // Moving onto itself, or away from a country without state, would empty
    // the units and cities that stay: only the id changes then.
    auto old = countries.find(player.country);
    if (id != player.country && old != countries.end()) {
        // The loop changes only the units' states and the target's list. The old list is cleared
        // afterwards, so it is not altered while being read.
        for (const std::string& unit : old->second.units) {
            GetUnitState(unit).country = id;
            ChangeCountryUnits(target, unit, true);
        }
        ClearCountryUnits(old->second);
        for (const std::string& city : old->second.cities) {
            GetCityState(city).country = id;
            target.cities.insert(city);
        }
        old->second.cities.clear();
    }
    // Set last because the lookup and the test above need the former id.
    player.country = id;
}

void CPlayData::SetBattleCountry(const std::string& id) {
    (void)Defs().GetCountry(id);
    // Only the ids change; units and cities stay with their countries, unlike in SetPlayerCountry.
    player.country = id;
    battleCountry = id;
}

std::string CPlayData::GetBattleCountry() const {
    // A stored id with no entry in `countries` is reported as an empty string.
    return countries.count(battleCountry) ? battleCountry : std::string();
}

void CPlayData::SetCityCountry(const std::string& city, const std::string& country) {
    (void)Defs().GetCity(city);
    CCityState& state = GetCityState(city);
    CCountryState& target = GetCountryState(country);
    // Erasing before inserting means that a city given to its present country is still in the set
    // at the end.
    if (!state.country.empty()) GetCountryState(state.country).cities.erase(city);
    state.country = country;
    target.cities.insert(city);
    // -1 marks a city with no turn recorded yet. The turn is written once, so losing and retaking
    // the city keeps the first value.
    if (state.hadTurn == -1 && country == player.country) state.hadTurn = turn;
}

bool CPlayData::CaptureCity(const std::string& city, const std::string& country) {
    (void)Defs().GetCity(city);
    CCityState& state = GetCityState(city);
    // Each call against a standing wall takes one level and fails: with wallNow at 2, two calls
    // return false and the third captures the city.
    if (state.wallNow > 0) {
        --state.wallNow;
        return false;
    }
    SetCityCountry(city, country);
    return true;
}

void CPlayData::SetCityMoney(const std::string& city, int32_t money) {
    (void)Defs().GetCity(city);
    GetCityState(city).productMoney = money;
}

void CPlayData::AddCityMoney(const std::string& city, int32_t money) {
    (void)Defs().GetCity(city);
    CCityState& state = GetCityState(city);
    // Added in 64 bits and saturated, so a large income stops at the int32 limits instead of
    // wrapping.
    state.productMoney = SaturateToInt32(int64_t{state.productMoney} + money);
}

void CPlayData::SubCityWall(const std::string& city, int32_t amount) {
    (void)Defs().GetCity(city);
    CCityState& state = GetCityState(city);
    // The wall stops at 0, the value at which CaptureCity succeeds; wallMax is not touched.
    state.wallNow = Clamp(int64_t{state.wallNow} - amount, 0, INT32_MAX);
}

void CPlayData::SetCityWall(const std::string& city, int32_t wall) {
    (void)Defs().GetCity(city);
    CCityState& state = GetCityState(city);
    // Sets the maximum as well as the current wall, so earlier damage is gone; negative input
    // becomes 0.
    state.wallNow = state.wallMax = std::max(wall, 0);
}

void CPlayData::SetCityBattleField(const std::string& city, const std::string& field) {
    (void)Defs().GetCity(city);
    GetCityState(city).battleField = field;
}

void CPlayData::SetCountryMainCity(const std::string& country, const std::string& city) {
    CCountryState& state = GetCountryState(country);
    // A main city must already belong to the country, so ownership has to be set first. An empty
    // id skips the test and clears the main city.
    if (!city.empty() && GetCityState(city).country != country) CampaignFault(kCampaignSource, 1516);
    state.mainCity = city;
}
