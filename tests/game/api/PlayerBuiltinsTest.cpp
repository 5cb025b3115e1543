#include "GameApiFixture.h"

#include <clocale>
#include <cctype>

namespace {

using PlayerBuiltinsTest = CGameApiTest;

TEST_F(PlayerBuiltinsTest, MarksTurnAndPlayer) {
    m_play.player.name = "Leon";
    m_play.player.money = 1234;
    m_play.AddItem("薬草");
    m_share.MarkUnit("影");
    Run({
        {"Share_IsMarkUnit(\"影\")", "true"},
        {"Share_IsMarkUnit(\"弓兵\")", "false"},
        {"Share_IsMarkUnit(\"誰\")", "box 40055-597"},
        {"GetTurn()", "1"},
        {"GetCountryTurn()", "0"},
        {"GetNowCountry()", "\"赤国\""},
        {"GetPlayerCountry()", "\"赤国\""},
        {"GetMoney()", "1234"},
        {"IsHaveUnit(\"主人公\")", "true"},
        {"IsHaveUnit(\"影\")", "false"},
        {"IsHaveUnitAll(\"\")", "true"},
        {"IsHaveUnitAll(\"主人公\")", "true"},
        {"IsHaveUnitAll(\"主人公, 影\")", "false"},
        {"IsHaveItem(\"薬草\")", "true"},
        {"IsHaveItem(\"銅剣\")", "false"},
        {"IsHaveItem(\"なし\")", "box 40055-549"},
        {"GetPlayerUnitNum()", "6"},
        {"GetPlayerUnitID(0)", "\"家老\""},
        {"GetPlayerUnitID(1)", "\"主人公\""},
        {"GetPlayerUnitID(6)", "box 40218-251"},
        {"GetPlayerUnitID(-1)", "box 40218-251"},
        {"GetMapPosX()", "10000"},
        {"IsStageMap()", "false"},
        {"GetAllPowerRate()", "float 1.000000"},
        // At the player's turn the now-country is the player's, while the
        // test reads the first country of the definition order.
        {"IsNowCountry(\"無所属\")", "true"},
        {"IsNowCountry(\"ジパング_奥州\")", "false"},
        {"IsNowCountry(\"赤国\")", "false"},
        {"IsNowCountry(\"無い国\")", "box 40055-614"},
        {"SetMapPos(3, -4)", "void"},
        {"GetMapPosY()", "-4"},
        {"IncomeRateAdd(0.5)", "void"},
        {"GetIncomeRate()", "float 1.500000"},
        {"AllPowerRateAdd(-1.0)", "box 40041-1014"},
        {"GetAllPowerRate()", "float 1.000000"},
        {"ModeRateSet(0.0)", "box 40041-943"},
        {"IncomeRateSet(-2.0)", "box 40041-1093"},
    });
    m_play.countryTurn = 9;
    Run({{"IsNowCountry(\"赤国\")", "box 40218-242"}});
    m_play.countryTurn = 2;
    Run({{"IsNowCountry(\"赤国\")", "true"}, {"GetNowCountry()", "\"赤国\""}});
}
} // namespace

namespace {
// Each single byte against the C library's test in the "C" locale: a
// punctuation byte gets "&" before it, nothing else changes; a double-byte
// character whose trail byte is punctuation ("表", "ソ": trail "\") passes
// whole.
TEST_F(PlayerBuiltinsTest, PlayerNameEscapesWhatCCallsPunctuation) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    for (int byte = 0x20; byte <= 0xDF; ++byte) {
        if (byte >= 0x7F && byte < 0xA1) continue; // lead bytes and the gap
        const std::string mark(1, static_cast<char>(byte));
        m_play.player.name = "a" + mark + "z";
        const std::string want = std::ispunct(byte) ? "\"a&" + mark + "z\"" : "\"a" + mark + "z\"";
        EXPECT_EQ(Eval("GetPlayerName()"), want) << byte;
    }
    for (const char* name : {"表", "ソ", "表示ソフト"}) {
        m_play.player.name = name;
        EXPECT_EQ(Eval("GetPlayerName()"), std::string("\"") + name + "\"") << name;
        EXPECT_EQ(Eval("GetUnitName(\"主人公\")"), std::string("\"") + name + "\"") << name;
    }
    m_play.player.name = "表!";
    EXPECT_EQ(Eval("GetPlayerName()"), "\"表&!\"");
}
} // namespace
