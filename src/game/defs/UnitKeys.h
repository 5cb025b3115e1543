/*
 * Collects the keys of a unit entry in one object as they were written, without checking or
 * resolving them. Building the object reads the entry; what a missing key means is left to the
 * code that uses the result.
 */
#pragma once
// The keys of a unit entry, read by the loader and the run-time reload (not
// for other folders).
#include "script/value/CCommand.h"

#include <string>

// An integer key with this value counts as not given.
constexpr int32_t kNotGiven = -1;

struct CUnitKeys {
    std::string id, base, unitClass, country, name, ruby, icon, missionFace, standing, second, model;
    CCommand piece, troop, ai;
    std::string voice;
    // These start at the mark for not given, so 0 remains a value an entry can set, while a
    // written -1 has no effect.
    int32_t power = kNotGiven, attack = kNotGiven, defense = kNotGiven, speed = kNotGiven, critical = kNotGiven,
            recover = kNotGiven;
    std::string attribute, techs, abilities, skills;
    int32_t slots = kNotGiven;
    std::string equips;
    bool purge = false;
    int32_t recovery = kNotGiven, reinforcement = kNotGiven;
    // A variant, so that a missing key, which leaves it empty, can be told from a written false.
    CVariant hitPoints;
    std::string clearActions;
    bool clearDone = false;

    // The member initializers run before this body, so they are what remains of keys the entry
    // lacks.
    explicit CUnitKeys(const CCommand& entry) {
        GetParams(entry, {ParamString("id", id), ParamString("ベース", base), ParamString("分類", unitClass),
                          ParamString("所属", country), ParamString("名前", name), ParamString("ルビ", ruby),
                          ParamString("アイコン", icon), ParamString("ミッション顔", missionFace),
                          ParamString("立ち絵", standing), ParamString("裸絵", second), ParamString("モデル", model),
                          ParamCommand("コマ", piece), ParamCommand("部隊", troop), ParamCommand("AI", ai),
                          ParamString("声", voice), ParamInt("兵", power), ParamInt("攻", attack),
                          ParamInt("防", defense), ParamInt("速", speed), ParamInt("運", critical),
                          ParamInt("治", recover), ParamString("属性", attribute), ParamString("技", techs),
                          ParamString("特性", abilities), ParamString("スキル", skills), ParamInt("装備数", slots),
                          ParamString("装備", equips), ParamBool("パージ", purge), ParamInt("回復", recovery),
                          ParamInt("増強", reinforcement), ParamValue("体力扱い", hitPoints),
                          ParamString("キャラクリ", clearActions), ParamBool("キャラクリ完了", clearDone)});
    }
};

