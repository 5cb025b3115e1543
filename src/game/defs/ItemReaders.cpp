/*
 * Reads item and itemmix entries into the database. Each handler returns 0 for an entry name that
 * is not its own, and 1 once its record is stored. An item can name an earlier item as its base
 * and take over fields it leaves out, and a recipe must name a result that is already defined, so
 * both depend on the order of the entries.
 */
#include "core/CPath.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/DefinitionPaths.h"
#include "game/defs/RecordSupport.h"

namespace {
constexpr int kSource = kSkillTechItemSource;

// An empty value with a base takes the base's; otherwise the text as given.
std::string OrBase(const std::string& value, const CItemDefinition* base, std::string CItemDefinition::*field) {
    return value.empty() && base ? base->*field : value;
}

CPath PictureOrBase(const std::string& value, const CItemDefinition* base, CPath CItemDefinition::*field,
                    const std::string& basePath, const std::string& id) {
    // The base's path is already resolved, so it is copied without applying this entry's base path
    // or id.
    if (value.empty() && base) return base->*field;
    return ResolveDefinitionPath(basePath, WithId(value, id));
}
} // namespace

int OnItemEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath, DefinitionLoadContext&,
                CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "item") return 0;
    std::string id, baseId, name, ruby, icon, image, middle, large, silhouette, summary, explanation, memo;
    CCommand effects[5];
    int32_t price = -1;
    GetParams(entry, {ParamString("id", id), ParamString("元", baseId), ParamString("名前", name),
                      ParamString("ルビ", ruby), ParamString("アイコン", icon), ParamString("画像", image),
                      ParamString("中画像", middle), ParamString("大画像", large),
                      ParamString("シルエット", silhouette), ParamString("概略", summary),
                      ParamString("説明", explanation), ParamString("メモ", memo), ParamCommand("効果２", effects[1]),
                      ParamCommand("効果３", effects[2]), ParamCommand("効果４", effects[3]),
                      ParamCommand("効果５", effects[4]), ParamInt("価格", price)});
    ReadFirstEffect(entry, effects[0]);
    RequireNewRecord(database.items, "item", id, kSource, 909);
    // Taken before the insertion, so the first item gets 0.
    const auto ordinal = static_cast<int32_t>(database.items.size());
    const CItemDefinition* base = nullptr;
    if (!baseId.empty()) {
        auto found = database.items.find(baseId);
        if (found == database.items.end()) {
            // The record goes in before the fault is raised, so the table already holds this id
            // and its ordinal by then.
            InsertRecord(database.items, id).ordinal = ordinal;
            DefinitionSyntaxFault(kSource, 927, "元 = " + baseId + " names no item defined before " + id);
        }
        // The pointer outlives the insertion below because the table holds its records by pointer.
        // An item cannot be its own base, as its id is not in the table yet.
        base = found->second.get();
    }
    CItemDefinition& item = InsertRecord(database.items, id);
    item.ordinal = ordinal;
    item.base = base ? baseId : std::string();
    if (name.empty() && base) {
        // Copied as stored, without going through WithId for the new id.
        item.name = base->name;
    } else {
        item.name = WithId(name, id);
        if (item.name.empty()) MissingKeyFault(kSource, 939, "名前");
    }
    if (ruby.empty() && base) {
        item.ruby = base->ruby;
    } else {
        // Without a base, a missing ruby falls back to the finished name. With a base, the base's
        // ruby is used even if the item gives its own name.
        item.ruby = WithId(ruby.empty() ? item.name : ruby, id);
    }
    item.icon = PictureOrBase(icon, base, &CItemDefinition::icon, basePath, id);
    item.image = PictureOrBase(image, base, &CItemDefinition::image, basePath, id);
    item.middleImage = PictureOrBase(middle, base, &CItemDefinition::middleImage, basePath, id);
    item.largeImage = PictureOrBase(large, base, &CItemDefinition::largeImage, basePath, id);
    item.silhouette = PictureOrBase(silhouette, base, &CItemDefinition::silhouette, basePath, id);
    // The first effect decides for the whole list: when it is missing and there is a base, the
    // base's effects are taken and the second to fifth are not looked at.
    if (effects[0].GetName().empty() && base) {
        item.effects = base->effects;
    } else {
        for (const CCommand& effect : effects) {
            // Gaps close up: with only the first and third effects given, the list holds two
            // entries.
            if (effect.GetName().empty()) continue;
            RequireEffectReferences(database, effect, kSource, 960);
            item.effects.push_back(effect);
        }
    }
    item.summary = OrBase(summary, base, &CItemDefinition::summary);
    item.explanation = OrBase(explanation, base, &CItemDefinition::explanation);
    item.memo = OrBase(memo, base, &CItemDefinition::memo);
    // A price of 0 is a real price and is kept; a negative one counts as not given.
    item.price = price < 0 && base ? base->price : price;
    return 1;
}

int OnItemMixEntry(CDefinitionDatabase& database, CCommand& entry, const std::string&, DefinitionLoadContext&,
                   CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "itemmix") return 0;
    std::string first, second, mixed;
    int32_t money = 0, trustA = 0, trustB = 0;
    GetParams(entry, {ParamString("id1", first), ParamString("id2", second), ParamString("mixed", mixed),
                      ParamInt("資金", money), ParamInt("信頼Ａ", trustA), ParamInt("信頼Ｂ", trustB)});
    auto recipe = std::make_unique<CItemMixDefinition>();
    // The count before this recipe is stored. A recipe that replaces another takes the current
    // count, not the old ordinal.
    recipe->ordinal = static_cast<int32_t>(database.itemMixes.size());
    recipe->materials[0] = first;
    recipe->materials[1] = second;
    // The result's id is the key of the table, so it may not be empty, and its item has to be read
    // before the recipe.
    if (mixed.empty()) MissingKeyFault(kSource, 1169, "mixed");
    RequireRecord(database.items, "item", mixed, kSource, 1173);
    recipe->mixed = mixed;
    recipe->money = money;
    recipe->trustA = trustA;
    recipe->trustB = trustB;
    // A later recipe for the same item replaces the earlier one.
    database.itemMixes[mixed] = std::move(recipe);
    return 1;
}
