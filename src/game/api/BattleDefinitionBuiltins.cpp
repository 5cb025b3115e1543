// Read-only answers from the battle definitions: fields, panels, objects,
// walls and battle states, techs and their kinds, abilities, skills and
// attributes with their affinity table.
#include "game/api/GameFamilies.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionErrors.h"

namespace {
using namespace game_codes;

// These helpers take the definition's key from argument 0 and return a reference to the
// definition, so the handlers below copy only the field they answer with.
const CBattleStateDefinition& State(const CGameCall& call) { return Definitions().GetBattleState(call.Str(0)); }
const CTechDefinition& Tech(const CGameCall& call) { return Definitions().GetTech(call.Str(0)); }
// Two lookups in a row: argument 0 names a tech, and the techKind string of that tech names the
// kind. Callers pass a tech's key, never a kind's.
const CTechKindDefinition& TechKindOf(const CGameCall& call) { return Definitions().GetTechKind(Tech(call).techKind); }
const CAbilityDefinition& Ability(const CGameCall& call) { return Definitions().GetAbility(call.Str(0)); }
const CSkillDefinition& Skill(const CGameCall& call) { return Definitions().GetSkill(call.Str(0)); }
const CAttributeDefinition& Attribute(const CGameCall& call) { return Definitions().GetAttribute(call.Str(0)); }

// The panel at column x of row y; a cell outside the grid is no panel of
// it, never a read beside it.
void GetBattleFieldPanel(CGameCall& call) {
    const CFieldGrid& grid = Definitions().GetBattleField(call.Str(0)).panelGrid;
    // Scripts pass x before y, but the grid is stored by rows, so argument 2 picks the row first
    // and argument 1 then picks the cell in it. For x 3 and y 1 the answer is element 3 of row 1.
    // The width is checked against the chosen row itself, so rows may differ in length.
    const std::vector<std::string>& row = ElementAt(grid, call.Int(2), 5120);
    call.result.SetString(ElementAt(row, call.Int(1), 5122));
}

// Only the status and battle-calculation effects stack.
void IsBattleStateIncrease(CGameCall& call) {
    const CBattleStateDefinition& state = State(call);
    const std::string& effect = state.effect.GetName();
    // The effect is compared by the name of its command alone, without its arguments. A state with
    // a stack of 1 answers false even with one of the two effects.
    call.result.SetBool((effect == "ステータス" || effect == "戦闘計算") && state.stack > 1);
}

// The effect-kind words of the tech kinds, in code order from 1.
void IsTechType(CGameCall& call) {
    // The position in this array is the code, so the order must stay in step with the effectKind
    // values of the definitions. A new word also needs the loop bound and the list in the fault
    // message changed.
    static const char* const kWords[] = {"攻撃", "回復", "支援", "妨害", "変身", "その他"};
    int32_t code = 0;
    for (int32_t i = 0; i < 6; ++i) {
        // "支援" is found at i = 2 and gives code 3, so the answer is true for a kind whose
        // effectKind is 3. A word that matches nothing leaves the code at 0.
        if (call.Str(1) == kWords[i]) code = i + 1;
    }
    // The tech and its kind are looked up before the word is judged, so a problem with the tech's
    // key comes up ahead of one with the word.
    const CTechKindDefinition& kind = TechKindOf(call);
    // An unknown word is reported as a fault, since a plain false would look like a valid answer
    // about the tech.
    if (code == 0)
        DefinitionSyntaxFault(kSkillTechItemSource, 696,
                              "the family " + call.Str(1) + " is none of 攻撃, 回復, 支援, 妨害, 変身, その他");
    call.result.SetBool(kind.effectKind == code);
}

} // namespace

void RegisterBattleDefinitionBuiltins() {
    // In each registration the first code stands for the result and the others for the arguments
    // in order, here a string from a string and two integers. The codes must agree with the setter
    // and the argument reads in the handler, so a change to one needs the other changed too.
    AddGameBuiltin("GetBattleFieldPanel", CheckCodes<S, S, I, I>, GetBattleFieldPanel, false);
    AddGameBuiltin("GetBattlePanelModel", CheckCodes<C, S>,
                   [](CGameCall& c) { c.result.SetCommand(Definitions().GetBattlePanel(c.Str(0)).model); }, false);
    AddGameBuiltin("GetBattlePanelStage", CheckCodes<C, S>,
                   [](CGameCall& c) { c.result.SetCommand(Definitions().GetBattlePanel(c.Str(0)).stage); }, false);
    AddGameBuiltin("GetBattleObjectModel", CheckCodes<C, S>,
                   [](CGameCall& c) { c.result.SetCommand(Definitions().GetBattleObject(c.Str(0)).model); }, false);
    AddGameBuiltin("GetBattleObjectName", CheckCodes<S, S>,
                   [](CGameCall& c) { c.result.SetString(Definitions().GetBattleObject(c.Str(0)).name); }, false);
    AddGameBuiltin("GetBattleWallModel", CheckCodes<C, S>,
                   [](CGameCall& c) { c.result.SetCommand(Definitions().GetBattleWall(c.Str(0)).model); }, false);
    AddGameBuiltin("GetBattleStateKind", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(State(c).kind); },
                   false);
    // The group scripts show is the state's class ("分類").
    AddGameBuiltin("GetBattleStateGroup", CheckCodes<S, S>,
                   [](CGameCall& c) { c.result.SetString(State(c).className); }, false);
    AddGameBuiltin("GetBattleStateLevel", CheckCodes<I, S>, [](CGameCall& c) { c.result.SetInt(State(c).level); },
                   false);
    AddGameBuiltin("GetBattleStateName", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(State(c).name); },
                   false);
    AddGameBuiltin("GetBattleStateExplain", CheckCodes<S, S>,
                   [](CGameCall& c) { c.result.SetString(State(c).explanation); }, false);
    AddGameBuiltin("GetBattleStateIcon", CheckCodes<P, S>, [](CGameCall& c) { c.result.SetPath(State(c).icon); },
                   false);
    // The whole effect command is returned, while IsBattleStateIncrease looks only at its name.
    AddGameBuiltin("GetBattleStateEffect", CheckCodes<C, S>, [](CGameCall& c) { c.result.SetCommand(State(c).effect); },
                   false);
    AddGameBuiltin("IsBattleStateIncrease", CheckCodes<B, S>, IsBattleStateIncrease, false);
    AddGameBuiltin("GetTechName", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(Tech(c).name); }, false);
    // The icon comes from the tech's kind, so all techs of one kind share it; the name and the
    // explanation are the tech's own.
    AddGameBuiltin("GetTechIcon", CheckCodes<P, S>, [](CGameCall& c) { c.result.SetPath(TechKindOf(c).icon); }, false);
    AddGameBuiltin("GetTechExplain", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(Tech(c).explanation); },
                   false);
    // This answers with the key of the kind, which can be passed on to GetTechKindName to get the
    // name.
    AddGameBuiltin("GetTechKind", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(Tech(c).techKind); }, false);
    AddGameBuiltin("IsTechType", CheckCodes<B, S, S>, IsTechType, false);
    AddGameBuiltin("GetTechLevel", CheckCodes<I, S>, [](CGameCall& c) { c.result.SetInt(Tech(c).level); }, false);
    // Like the icon, the attribute is stored with the kind and not with the tech.
    AddGameBuiltin("GetTechAttribute", CheckCodes<S, S>,
                   [](CGameCall& c) { c.result.SetString(TechKindOf(c).attribute); }, false);
    // The effect here is the tech's presentation command; it has nothing to do with the effectKind
    // that IsTechType tests.
    AddGameBuiltin("GetTechEffect", CheckCodes<C, S>, [](CGameCall& c) { c.result.SetCommand(Tech(c).presentation); },
                   false);
    AddGameBuiltin("GetTechBrave", CheckCodes<I, S>, [](CGameCall& c) { c.result.SetInt(Tech(c).brave); }, false);
    AddGameBuiltin("GetTechTimeDelay", CheckCodes<I, S>, [](CGameCall& c) { c.result.SetInt(Tech(c).delay); }, false);
    // The prepare time is read from the field called charge, the delay above from the field of
    // that name.
    AddGameBuiltin("GetTechTimePrepare", CheckCodes<I, S>, [](CGameCall& c) { c.result.SetInt(Tech(c).charge); },
                   false);
    AddGameBuiltin("GetTechEffectContinue", CheckCodes<B, S>,
                   [](CGameCall& c) { c.result.SetBool(Tech(c).continuousPresentation); }, false);
    // Argument 0 is the key of a kind here, not of a tech as in the GetTech builtins above.
    AddGameBuiltin("GetTechKindName", CheckCodes<S, S>,
                   [](CGameCall& c) { c.result.SetString(Definitions().GetTechKind(c.Str(0)).name); }, false);
    AddGameBuiltin("GetAbilityName", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(Ability(c).name); },
                   false);
    AddGameBuiltin("GetAbilityIcon", CheckCodes<P, S>, [](CGameCall& c) { c.result.SetPath(Ability(c).icon); }, false);
    AddGameBuiltin("GetAbilityExplain", CheckCodes<S, S>,
                   [](CGameCall& c) { c.result.SetString(Ability(c).explanation); }, false);
    // True only when the target is exactly kTargetFriend; every other target value answers false.
    AddGameBuiltin("IsAbilityTargetFriend", CheckCodes<B, S>,
                   [](CGameCall& c) { c.result.SetBool(Ability(c).target == kTargetFriend); }, false);
    AddGameBuiltin("GetSkillName", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(Skill(c).name); }, false);
    AddGameBuiltin("GetSkillIcon", CheckCodes<P, S>, [](CGameCall& c) { c.result.SetPath(Skill(c).icon); }, false);
    AddGameBuiltin("GetSkillImage", CheckCodes<P, S>, [](CGameCall& c) { c.result.SetPath(Skill(c).image); }, false);
    AddGameBuiltin("GetAttributeName", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(Attribute(c).name); },
                   false);
    AddGameBuiltin("GetAttributeListIcon", CheckCodes<P, S>,
                   [](CGameCall& c) { c.result.SetPath(Attribute(c).listPicture); }, false);
    AddGameBuiltin("GetAttributePieceIcon", CheckCodes<P, S>,
                   [](CGameCall& c) { c.result.SetPath(Attribute(c).piecePicture); }, false);
    // Despite its name this answers with the path of a picture that shows the name;
    // GetAttributeName gives the text.
    AddGameBuiltin("GetAttributePieceName", CheckCodes<P, S>,
                   [](CGameCall& c) { c.result.SetPath(Attribute(c).pieceNamePicture); }, false);
    AddGameBuiltin("GetAttributeDetailIcon", CheckCodes<P, S>,
                   [](CGameCall& c) { c.result.SetPath(Attribute(c).detailPicture); }, false);
    // Both attribute keys go to the lookup in the order the script gave them, so that order must
    // be kept here.
    AddGameBuiltin("GetAttributeRate", CheckCodes<F, S, S>,
                   [](CGameCall& c) { c.result.SetFloat(Definitions().GetAttributeRate(c.Str(0), c.Str(1))); }, false);
}
