/*
 * Stores trophy, succession, medal and bonus entries in the definition database. Each handler
 * returns 0 for an entry of another name, so the caller can offer it elsewhere, and 1 once it has
 * stored its own. The order inside is shared: read the parameters into locals whose initial values
 * act as defaults, refuse a repeated id, then fill the record. Picture names become paths through
 * Joined.
 */
#include "core/CPath.h"
#include "game/defs/BonusDefinition.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/RecordSupport.h"

namespace {
constexpr int kSource = kCampaignSource;

// The pictures of these files are joined to the base path as text: the file
// need not exist when the definitions load. No name is no picture.
std::string Joined(const std::string& basePath, const std::string& name) {
    // Without this return an absent name would yield the folder itself followed by a backslash.
    if (name.empty()) return std::string();
    std::string base = basePath;
    // One trailing backslash is dropped so that the separator is not doubled: "pic\" and "a.png"
    // give "pic\a.png", the same as "pic" does.
    if (!base.empty() && base.back() == '\\') base.pop_back();
    return base + "\\" + name;
}

// A key these files give no default must be written (directly or through a
// "base_instruction").
void RequireKeys(const CCommand& entry, std::initializer_list<const char*> keys, int line) {
    // Presence is asked of the entry and not of the value read, because a number left out and a
    // written 0 look the same in the local.
    for (const char* key : keys) {
        if (!entry.FindParam(key)) MissingKeyFault(kSource, line, key);
    }
}
} // namespace

int OnTrophyEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                  DefinitionLoadContext&, CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "trophy") return 0;
    std::string id, explain, image, icon;
    int32_t point = 0, condition = 0;
    GetParams(entry, {ParamString("id", id), ParamString("説明", explain), ParamString("画像", image),
                      ParamString("アイコン", icon), ParamInt("得点", point), ParamInt("条件", condition)});
    RequireNewRecord(database.trophies, "trophy", id, kSource, 592);
    RequireKeys(entry, {"得点", "条件"}, 596);
    // Taken before the insertion, so numbering starts at 0; read afterwards, the size would
    // already count this trophy.
    const auto number = static_cast<int32_t>(database.trophies.size());
    CTrophyDefinition& trophy = InsertRecord(database.trophies, id);
    trophy.number = number;
    trophy.label = id;
    trophy.explain = explain;
    trophy.point = point;
    trophy.condition = condition;
    trophy.image = CPath(Joined(basePath, WithId(image, id)));
    trophy.icon = CPath(Joined(basePath, WithId(icon, id)));
    return 1;
}

int OnSuccessionEntry(CDefinitionDatabase& database, CCommand& entry, const std::string&, DefinitionLoadContext&,
                      CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "succession") return 0;
    std::string id, name, explain, unit;
    int32_t sequence = 0, point = 0;
    bool visible = false;
    GetParams(entry, {ParamString("id", id), ParamInt("順番", sequence), ParamString("名前", name),
                      ParamString("説明", explain), ParamInt("得点", point), ParamBool("可視", visible),
                      ParamString("英雄", unit)});
    RequireNewRecord(database.successions, "succession", id, kSource, 670);
    RequireKeys(entry, {"順番", "得点", "可視"}, 674);
    CSuccessionDefinition& succession = InsertRecord(database.successions, id);
    succession.name = WithId(name, id);
    // The name is tested by its final text rather than through RequireKeys, so a name that is
    // present but comes out empty faults as well.
    if (succession.name.empty()) MissingKeyFault(kSource, 684, "名前");
    succession.sequence = sequence;
    succession.explain = explain;
    succession.point = point;
    succession.visible = visible;
    succession.unit = unit;
    return 1;
}

int OnMedalEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath, DefinitionLoadContext&,
                 CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "medal") return 0;
    std::string id, name, japanese, explain, series, bonus, detail, battle, text;
    int32_t point = 0, condition = 0, value = 0;
    // A medal that does not say otherwise may repeat, unlike the other switches here, which start
    // as false.
    bool multiple = true;
    GetParams(entry, {ParamString("id", id), ParamString("名前", name), ParamString("日本語名", japanese),
                      ParamInt("得点", point), ParamString("説明", explain), ParamString("系列", series),
                      ParamBool("重複", multiple), ParamInt("条件", condition), ParamString("ボーナス", bonus),
                      ParamInt("数値", value), ParamString("画像_詳細", detail), ParamString("画像_戦闘", battle),
                      ParamString("画像_文字", text)});
    RequireNewRecord(database.medals, "medal", id, kSource, 761);
    CMedalDefinition& medal = InsertRecord(database.medals, id);
    medal.name = WithId(name, id);
    if (medal.name.empty()) MissingKeyFault(kSource, 775, "名前");
    medal.japaneseName = WithId(japanese, id);
    medal.point = point;
    medal.explain = explain;
    medal.series = WithId(series, id);
    medal.multiple = multiple;
    medal.condition = condition;
    medal.bonus = bonus;
    medal.value = value;
    // Medal pictures are kept as joined text, whereas trophies hold CPath; the definition dump
    // converts these three itself.
    medal.imageDetail = Joined(basePath, WithId(detail, id));
    medal.imageBattle = Joined(basePath, WithId(battle, id));
    medal.imageText = Joined(basePath, WithId(text, id));
    return 1;
}

int OnBonusEntry(CDefinitionDatabase& database, CCommand& entry, const std::string&, DefinitionLoadContext& context,
                 CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "bonus") return 0;
    std::string id, explanation, item, condition;
    bool effect = false;
    float step = 0.0F;
    GetParams(entry, {ParamString("id", id), ParamString("説明", explanation), ParamString("宝", item),
                      ParamString("条件", condition), ParamBool("効果", effect), ParamPercent("戦力率", step)});
    RequireNewRecord(database.bonuses, "bonus", id, kSource, 1210);
    // The lookup needs the text WithId returns, as that is what the record keeps. An empty item is
    // allowed and skips the check; otherwise the items must be loaded before the bonuses.
    item = WithId(item, id);
    if (!item.empty()) RequireRecord(database.items, "item", item, kSource, 1214);
    // The step is added to the all-countries power rate, which must stay
    // above zero: a step down of a whole rate or more could never apply.
    if (!(step >= -99.0F && step <= 1000.0F)) KeyRangeFault(kSource, 1218, "戦力率", PercentText(step), "-99% to 1000%");
    // The record joins the table only at the end, so a fault while compiling the condition leaves
    // no half-filled bonus behind.
    auto record = std::make_unique<CBonusDefinition>();
    record->id = id;
    record->explanation = WithId(explanation, id);
    record->item = item;
    // No condition: the bonus is never offered.
    if (!condition.empty()) record->condition = CompileLoadCondition(context, WithId(condition, id), false);
    record->getEffect = effect;
    // Percent becomes a fraction: 25 is stored as 0.25, -99 as -0.99 and 1000 as 10.
    record->powerRateStep = static_cast<double>(step) / 100.0;
    database.bonuses[id] = std::move(record);
    return 1;
}
