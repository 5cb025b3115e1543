/*
 * Writes a small, consistent set of definition files and reads them into a database, so tests can
 * start from records that refer to each other. WriteBasics has to run before LoadBasics, which
 * finds the files by the same names. The files are read so that an id is defined before a later
 * file uses it: tech 斬 names the tech kind 剣, which names attribute A, and the countries name the
 * battle kind 野.
 */
#include "DefinitionTestSupport.h"

#include "game/defs/DefinitionHandlers.h"

void CDefinitionTest::WriteBasics() const {
    // The one file behind every picture key, and behind the two music keys of the battle kind. It
    // lies in the base folder, which "../../" reaches from ZELGame\Define.
    WriteFile("p.png", {""});
    const std::string pictures = "#base_path \"../../\"";
    WriteDefine("Skill.txt", {pictures, "#base_instruction skill 画像 = \"p.png\", アイコン = \"p.png\"",
                              "skill id = \"剣\", 名前 = \"剣\"", "skill id = \"弓\", 名前 = \"弓\""});
    WriteDefine("Attribute.txt",
                {pictures,
                 "#base_instruction attribute リスト = \"p.png\", ピース = \"p.png\", ピース名前 = \"p.png\", 詳細 = \"p.png\"",
                 "attribute id = \"A\", 種類 = \"Both\", 名前 = \"A\"", "attribute id = \"B\", 種類 = \"Attack\", 名前 = \"B\"",
                 "attribute id = \"C\", 種類 = \"Defense\", 名前 = \"C\"", "attribute id = \"D\", 種類 = \"Both\", 名前 = \"D\""});
    // Three rows of three fit the attributes above: A, B and D can attack, and A, C and D can
    // defend. Adding an attribute or changing its 種類 means changing this table as well.
    WriteDefine("AttributeTable.txt", {"100%, 50%, 20%", "150%, 0%, 30%", "70%, 80%, 90%"});
    WriteDefine("BattleState.txt", {pictures, "state id = \"毒\", 種別 = \"[ID]\", アイコン = \"p.png\"",
                                    "state id = \"壁\", 種別 = \"地形\", アイコン = \"p.png\"",
                                    "state id = \"的\", 種別 = \"地形\", アイコン = \"p.png\""});
    WriteDefine("TechKind.txt", {pictures, "tech_kind id = \"剣\", 系統 = \"攻撃\", 属性 = \"A\", アイコン = \"p.png\"",
                                 "tech_kind id = \"他\", 系統 = \"その他\", アイコン = \"p.png\""});
    // The lines after the entry are free text and not entries, which is why techs and abilities
    // have file readers of their own in LoadBasics.
    WriteDefine("Tech.txt", {"tech id = \"斬\", 名前 = \"斬\", 種類 = \"剣\", 効果 = @Attack(), 演出 = \"\", 評価 = @標準(),",
                             "  選択範囲 = \"Enemy\", 効果範囲 = \"Enemy\", 効果対象 = \"Enemy\"", "■○■", "\\", "●", "\\"});
    WriteDefine("Ability.txt", {pictures, "ability id = \"守\", 名前 = \"守\", アイコン = \"p.png\", 効果対象 = \"None\"",
                                "●", "\\"});
    WriteDefine("Item.txt", {pictures,
                             "#base_instruction item アイコン = \"p.png\", 画像 = \"p.png\", 中画像 = \"p.png\", 大画像 = \"p.png\", シルエット = \"p.png\"",
                             "item id = \"薬\", 名前 = \"薬\", 効果 = @Heal(), 価格 = 10",
                             "item id = \"剣\", 名前 = \"剣\", 価格 = 30"});
    WriteDefine("BattleKind.txt", {pictures, "battle_kind id = \"野\", 準備曲 = \"p.png\", 交戦曲 = \"p.png\""});
    WriteDefine("BattleAI.txt", {"battle_AI id = \"AI\", 思考 = @Think(a = 1)"});
    // The two literals with no comma between them join into one long directive line. A comma there
    // would cut the directive in two.
    WriteDefine("Country.txt",
                {pictures,
                 "#base_instruction country 旗_詳細 = \"p.png\", 旗_地図 = \"p.png\", 旗_ミニ地図 = \"p.png\", 旗_スポット = \"p.png\", "
                 "旗_戦闘 = \"p.png\", 旗_行動順 = \"p.png\", 旗_リスト = \"p.png\", 旗_国ターン = \"p.png\", 国ターン演出 = @T(), 戦闘 = \"野\"",
                 "country id = \"赤\", 名前 = \"赤\"", "country id = \"青\", 名前 = \"青\""});
}

void CDefinitionTest::LoadBasics(CDefinitionDatabase& database) const {
    // A context of its own, so nothing set in the fixture's m_context takes part. Faults are not
    // caught here; a caller that expects boxes wraps the call in Codes.
    DefinitionLoadContext context;
    context.database = &database;
    ReadDefinitionFile(database, DefinePath("Skill.txt"), context, OnSkillEntry);
    ReadDefinitionFile(database, DefinePath("Attribute.txt"), context, OnAttributeEntry);
    // Comes after the attributes, whose number decides the size of the table.
    ReadAttributeTable(database, DefinePath("AttributeTable.txt"), context);
    ReadDefinitionFile(database, DefinePath("BattleState.txt"), context, OnBattleStateEntry);
    ReadDefinitionFile(database, DefinePath("TechKind.txt"), context, OnTechKindEntry);
    ReadTechFile(database, DefinePath("Tech.txt"), context);
    ReadAbilityFile(database, DefinePath("Ability.txt"), context);
    ReadDefinitionFile(database, DefinePath("Item.txt"), context, OnItemEntry);
    ReadDefinitionFile(database, DefinePath("BattleKind.txt"), context, OnBattleKindEntry);
    ReadDefinitionFile(database, DefinePath("BattleAI.txt"), context, OnBattleAIEntry);
    ReadDefinitionFile(database, DefinePath("Country.txt"), context, OnCountryEntry);
}
