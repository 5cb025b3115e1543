// Items: their definitions, the player's items and the shop line-up, the
// sell rate, and mixing.
#include "game/api/GameFamilies.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/CShareCollection.h"
#include "game/defs/CDefinitionDatabase.h"

namespace {
using namespace game_codes;

// Each built-in using this takes the item id as argument 0. The record is only read: scripts
// change which items are held, not their definitions.
const CItemDefinition& Item(const CGameCall& call) { return Definitions().GetItem(call.Str(0)); }

// The field is a template argument, so each registration below gets its own plain function that
// fits GameHandler. A new picture field needs only one more registration line.
template <CPath CItemDefinition::*Field>
void ItemPath(CGameCall& call) {
    call.result.SetPath(Item(call).*Field);
}

// The counterpart of ItemPath for text fields; they are separate because the result is set as a
// string here and as a path there.
template <std::string CItemDefinition::*Field>
void ItemString(CGameCall& call) {
    call.result.SetString(Item(call).*Field);
}

// Items that share a name stand in for each other as ingredients.
bool Alike(const std::string& a, const std::string& b) {
    // Names are compared, not ids, so two different records with equal names match. Renaming an
    // item in the definitions can therefore change which mixes it fits.
    return Definitions().GetItem(a).name == Definitions().GetItem(b).name;
}

void GetItemMixed(CGameCall& call) {
    const std::string& a = call.Str(0);
    const std::string& b = call.Str(1);
    // The first mix that fits wins, so where several share ingredients the order of itemMixes
    // decides the answer.
    for (const auto& [mixed, mix] : Definitions().itemMixes) {
        const std::string& first = mix->materials[0];
        const std::string& second = mix->materials[1];
        // Ingredients may come in either order: for a mix of P and Q, both (P, Q) and (Q, P)
        // match. Passing P twice does not, unless P and Q share a name, because each ingredient
        // has to cover its own material.
        if ((Alike(a, first) && Alike(b, second)) || (Alike(b, first) && Alike(a, second))) {
            call.result.SetString(mixed);
            return;
        }
    }
    // An empty string tells the script that the two items do not mix.
    call.result.SetString(std::string());
}

void GetItemEquipUnit(CGameCall& call) {
    (void)Item(call);
    // FindItemEquipper fills in both, but only the unit is answered, and only when the search
    // succeeds; otherwise the script gets an empty string.
    std::string unit;
    int32_t slot = 0;
    call.result.SetString(Play().FindItemEquipper(call.Str(0), unit, slot) ? unit : std::string());
}

} // namespace

void RegisterItemBuiltins() {
    AddGameBuiltin("GetItemName", CheckCodes<S, S>, ItemString<&CItemDefinition::name>, false);
    AddGameBuiltin("GetItemNameRuby", CheckCodes<S, S>, ItemString<&CItemDefinition::ruby>, false);
    AddGameBuiltin("GetItemIcon", CheckCodes<P, S>, ItemPath<&CItemDefinition::icon>, false);
    AddGameBuiltin("GetItemDetailImage", CheckCodes<P, S>, ItemPath<&CItemDefinition::image>, false);
    AddGameBuiltin("GetItemSilhouetteImage", CheckCodes<P, S>, ItemPath<&CItemDefinition::silhouette>, false);
    AddGameBuiltin("GetItemMiddleImage", CheckCodes<P, S>, ItemPath<&CItemDefinition::middleImage>, false);
    AddGameBuiltin("GetItemLargeImage", CheckCodes<P, S>, ItemPath<&CItemDefinition::largeImage>, false);
    AddGameBuiltin("GetItemSummary", CheckCodes<S, S>, ItemString<&CItemDefinition::summary>, false);
    AddGameBuiltin("GetItemExplain", CheckCodes<S, S>, ItemString<&CItemDefinition::explanation>, false);
    AddGameBuiltin("GetItemMemo", CheckCodes<S, S>, ItemString<&CItemDefinition::memo>, false);
    AddGameBuiltin("GetItemNumber", CheckCodes<I, S>, [](CGameCall& c) { c.result.SetInt(Item(c).ordinal); }, false);
    AddGameBuiltin("GetItemPrice", CheckCodes<I, S>, [](CGameCall& c) { c.result.SetInt(Item(c).price); }, false);
    // Only looks the result up. It neither takes the ingredients nor adds the mixed item, and it
    // does not mark the mix; a script does those with ItemRemove, ItemAdd and SetItemMixed.
    AddGameBuiltin("GetItemMixed", CheckCodes<S, S, S>, GetItemMixed, false);
    // The mark is kept in the collection, which spans plays, and not in the current play. It says
    // nothing about whether the player owns the item now.
    AddGameBuiltin("IsItemMixed", CheckCodes<B, S>, [](CGameCall& c) {
        (void)Item(c);
        c.result.SetBool(Collection().IsMixedItemMarked(c.Str(0)));
    }, false);
    AddGameBuiltin("SetItemMixed", CheckCodes<V, S>, [](CGameCall& c) {
        (void)Item(c);
        Collection().MarkMixedItem(c.Str(0));
    }, true);
    AddGameBuiltin("GetItemEquipUnit", CheckCodes<S, S>, GetItemEquipUnit, false);
    AddGameBuiltin("ItemAdd", CheckCodes<V, S>, [](CGameCall& c) { Play().AddItem(c.Str(0)); }, true);
    AddGameBuiltin("ItemRemove", CheckCodes<V, S>, [](CGameCall& c) { Play().RemoveItem(c.Str(0)); }, true);
    AddGameBuiltin("ItemAddAllShare", CheckCodes<V>, [](CGameCall&) { Play().AddAllCollectedItems(); }, true);
    // Despite the name there is no country argument: the count is of the player block's own items.
    // It is the bound for the positions GetCountryItemID accepts.
    AddGameBuiltin("GetCountryItemNum", CheckCodes<I>,
                   [](CGameCall& c) { c.result.SetInt(static_cast<int32_t>(Play().player.items.size())); }, false);
    // The owned items one by one, in the order of their ids: what a script
    // compares before and after a mission to say what was found.
    AddGameBuiltin("GetCountryItemID", CheckCodes<S, I>,
                   [](CGameCall& c) { c.result.SetString(ElementAt(Play().player.items, c.Int(0), 5124)); }, false);
    AddGameBuiltin("SaveHaveItem", CheckCodes<V>, [](CGameCall&) { Play().SaveOwnedItems(); }, true);
    AddGameBuiltin("LoadHaveItem", CheckCodes<V>, [](CGameCall&) { Play().LoadOwnedItems(); }, true);
    AddGameBuiltin("LoadShopItem", CheckCodes<V>, [](CGameCall&) { Play().LoadLineUpItems(); }, true);
    // The shop's line-up is a list of its own beside the owned items, so adding here does not give
    // the player the item.
    AddGameBuiltin("ItemLineUpAdd", CheckCodes<V, S>, [](CGameCall& c) { Play().AddLineUpItem(c.Str(0)); }, true);
    AddGameBuiltin("ItemLineUpRemove", CheckCodes<V, S>, [](CGameCall& c) { Play().RemoveLineUpItem(c.Str(0)); },
                   true);
    AddGameBuiltin("ItemLineUpAddAllShare", CheckCodes<V>, [](CGameCall&) { Play().AddAllCollectedLineUpItems(); },
                   true);
    // Only reads, yet registered as changing state.
    AddGameBuiltin("ItemLineUpListSize", CheckCodes<I>,
                   [](CGameCall& c) { c.result.SetInt(static_cast<int32_t>(Play().player.lineUpItems.size())); }, true);
    // The rate is kept in single precision.
    AddGameBuiltin("SetItemSellRate", CheckCodes<V, F>,
                   [](CGameCall& c) { Play().player.itemSellRate = static_cast<float>(c.Float(0)); }, true);
    // What comes back is the value rounded to single precision: 0.5 returns exactly, but 0.1
    // returns as about 0.1000000015. Scripts should not test it for equality with the number they
    // set.
    AddGameBuiltin("GetItemSellRate", CheckCodes<F>,
                   [](CGameCall& c) { c.result.SetFloat(Play().player.itemSellRate); }, false);
}
