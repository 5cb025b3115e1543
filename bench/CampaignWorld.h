/*
 * Builds a campaign from index arithmetic alone, so the same unit count gives the same definitions
 * on each run. The constructor fills the database first, then starts a new game from it and sets
 * city owners and output on the resulting play state. HalfPower and Turn work on that same state:
 * one sets the units' strength, the other begins the turn of each country in order and returns the
 * player's money.
 */
#pragma once
// The benchmark world of the campaign: 20 countries, 300 cities and N units
// carrying four items each (attack, recovery or city-income effects), as our
// play state after its new game.
#include "game/campaign/CPlayData.h"
#include "game/campaign/CShareCollection.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/MapDefinitions.h"
#include "script/value/CCommand.h"

#include <memory>
#include <string>

namespace campaign_bench {
constexpr int kCountries = 20;
constexpr int kCities = 300;
constexpr int kItemsPerUnit = 4;

// Definitions and later lookups both build their keys with these four helpers, so an id changed
// here stays consistent in the database and the play.
inline std::string CountryId(int i) { return "国" + std::to_string(i); }
inline std::string UnitId(int i) { return "将" + std::to_string(i); }
inline std::string ItemId(int i) { return "品" + std::to_string(i); }
inline std::string CityId(int i) { return "町" + std::to_string(i); }

// The effect of item i: attack, recovery, or city income (every fourth).
enum class EEffect { kAttack, kRecover, kIncome };
// The cycle of four matches kItemsPerUnit, so each unit gets the same mix: unit 1 holds items 4 to
// 7, which are income, recovery, attack, attack.
inline EEffect EffectOf(int item) { return item % 4 == 0 ? EEffect::kIncome : item % 4 == 1 ? EEffect::kRecover : EEffect::kAttack; }
// Runs from 5 to 11. The recovery items of units 0, 1 and 2 are items 1, 5 and 9, which add 6, 10
// and 7.
inline int RecoverAdd(int item) { return 5 + item % 7; }

// Our world: definitions, a collection and a play after its new game.
struct COurs {
    CDefinitionDatabase database;
    CShareCollection share;
    CPlayData play;

    explicit COurs(int units) {
        for (int c = 0; c < kCountries; ++c) {
            auto country = std::make_unique<CCountryDefinition>();
            country->id = CountryId(c);
            database.countryOrder.push_back(country->id);
            // std::move is only a cast here, so the key is still read from a live object before
            // the map takes ownership.
            database.countries[country->id] = std::move(country);
        }
        const char* states[] = {"攻", "治", "収"};
        for (int s = 0; s < 3; ++s) {
            auto state = std::make_unique<CBattleStateDefinition>();
            state->id = states[s];
            state->effect = CCommand(s == 2 ? "戦略準備" : "ステータス");
            state->effect.AddStringParam("kind", s == 0 ? "攻" : s == 1 ? "治" : "都市収入");
            if (s == 2) state->effect.AddPercentParam("add", 1);
            else state->effect.AddIntParam("add", 5);
            database.battleStates[state->id] = std::move(state);
        }
        for (int i = 0; i < units * kItemsPerUnit; ++i) {
            auto item = std::make_unique<CItemDefinition>();
            item->id = ItemId(i);
            CCommand effect("戦闘状態");
            const EEffect kind = EffectOf(i);
            // Each recovery item gets its own state so the add varies.
            if (kind == EEffect::kRecover) {
                // Item 5, for example, gets state "治5" with an add of 10, and its effect refers to
                // that state by id.
                auto state = std::make_unique<CBattleStateDefinition>();
                state->id = "治" + std::to_string(i);
                state->effect = CCommand("ステータス");
                state->effect.AddStringParam("kind", "治");
                state->effect.AddIntParam("add", RecoverAdd(i));
                effect.AddStringParam("id", state->id);
                database.battleStates[state->id] = std::move(state);
            } else {
                effect.AddStringParam("id", kind == EEffect::kIncome ? "収" : "攻");
            }
            item->effects.push_back(effect);
            database.items[item->id] = std::move(item);
        }
        for (int u = 0; u < units; ++u) {
            auto unit = std::make_unique<CUnitDefinition>();
            unit->id = UnitId(u);
            unit->unitClass = kUnitMain;
            CUnitStartState& state = unit->initialState;
            state.country = CountryId(u % kCountries);
            state.powerMax = 1000 + u % 500;
            state.recover = 10;
            state.slotNum = kItemsPerUnit;
            for (int k = 0; k < kItemsPerUnit; ++k) state.equips.Edit().push_back(ItemId(u * kItemsPerUnit + k));
            // The countries must already be in the map: an unknown id would insert a null pointer
            // here and dereference it.
            database.countries[state.country.Get()]->initialState.units.insert(unit->id);
            database.units[unit->id] = std::move(unit);
        }
        for (int c = 0; c < kCities; ++c) {
            auto city = std::make_unique<CCityDefinition>();
            city->id = CityId(c);
            database.cities[city->id] = std::move(city);
        }
        // The share points into this object's own database, so the world must stay where it was
        // built.
        share.definitions = &database;
        play.NewGame(database, share);
        play.player.country = CountryId(0);
        for (int c = 0; c < kCities; ++c) {
            // Each country owns 15 cities. Country 0 has cities 0, 20, ... 280, whose productMoney
            // adds up to 3600.
            play.SetCityCountry(CityId(c), CountryId(c % kCountries));
            CCityState& city = play.GetCityState(CityId(c));
            city.productMoney = 100 + c;
            city.productNeed = 1 + c % 3;
        }
    }
    // Half is taken from powerMax, not from powerNow, so calling this again gives the same start
    // instead of halving twice.
    void HalfPower() {
        for (auto& entry : play.units) entry.second.powerNow = entry.second.powerMax / 2;
    }
    // The money is set anew on each call, so income doesn't pile up between runs; other play state
    // carries over. countryTurn is set before each begin call, with 0 for the player's country and
    // then 1 to 19.
    int64_t Turn(int64_t money) {
        play.player.money = static_cast<int32_t>(money);
        play.countryTurn = 0;
        play.BeginPlayerTurn();
        for (int c = 1; c < kCountries; ++c) {
            play.countryTurn = c;
            play.BeginCountryTurn();
        }
        return play.player.money;
    }
};

} // namespace campaign_bench
