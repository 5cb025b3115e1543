#pragma once
#include "core/CException.h"
#include "core/CPath.h"
#include "core/TempFolder.h"
#include "core/ErrorBox.h"
#include "game/defs/CPlayDataLink.h"
#include "game/defs/StartStates.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionReader.h"
#include "script/compiler/ScriptCompiler.h"
#include "support/MessageBoxScript.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// `text` `count` times.
inline std::string Repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// A base folder with definition files written by the test (texts are CP932
// already: the test source's literals are compiled to it). Each line given
// gets a CR LF.
class CDefinitionTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        InstallScriptCompiler();
    }

    void WriteFile(const std::string& relative, const std::vector<std::string>& lines) const {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        WriteNative(relative, text);
    }
    void WriteDefine(const std::string& name, const std::vector<std::string>& lines) const {
        WriteFile("ZELGame\\Define\\" + name, lines);
    }
    static CPath DefinePath(const std::string& name) { return CPath("ZELGame\\Define\\" + name); }

    // Runs `action`; the codes of the boxes it showed ("40055-1214"), or "ok".
    std::string Codes(const std::function<void()>& action) {
        CMessageBoxScript boxes;
        try {
            action();
        } catch (const CException_Abort&) {
        }
        m_lastBoxes = boxes.Shown();
        return boxes.TakeCodes();
    }
    // The text of the last box shown by Codes.
    std::string LastBoxText() const { return m_lastBoxes.empty() ? std::string() : m_lastBoxes.back().text; }

    // A minimal world the records refer to: skills, attributes, a table, a
    // state, a tech kind and tech, items, a battle kind, an AI and a country.
    void WriteBasics() const;
    // Reads the basic files into `database` in the load order.
    void LoadBasics(CDefinitionDatabase& database) const;

    CDefinitionDatabase m_database;
    DefinitionLoadContext m_context;

private:
    std::vector<CMessageBoxRequest> m_lastBoxes;
};

// A campaign that records what a reload asks of it, in order; it knows the
// units put into `units` (another unit is its own box).
class CRecordingPlay : public CPlayDataLink {
public:
    std::map<std::string, CUnitState> units;
    std::vector<std::string> calls;

    CUnitState* FindUnitState(const std::string& unit, bool required) override {
        auto found = units.find(unit);
        if (found != units.end()) return &found->second;
        if (required) ThrowFatalError(40041, 1, 0, "Internal Error", "unit");
        return nullptr;
    }
    bool HasCountryState(const std::string&) const override { return true; }
    bool HasCityState(const std::string&) const override { return true; }
    std::string GetPlayerCountryId() const override { return std::string(); }
    bool FindItemEquipper(const std::string&, std::string&, int32_t&) const override { return false; }
    void SetUnitCountry(const std::string& u, const std::string& c) override { calls.push_back("country " + u + " " + c); }
    void SetUnitPowerMax(const std::string& u, int32_t p) override { calls.push_back("power " + u + " " + std::to_string(p)); }
    void AddUnitTech(const std::string& u, const std::string& t) override { calls.push_back("tech " + u + " " + t); }
    void AddUnitAbility(const std::string& u, const std::string& a) override { calls.push_back("ability " + u + " " + a); }
    void SetUnitSkillLevel(const std::string& u, const std::string& s, int32_t l) override {
        calls.push_back("skill " + u + " " + s + " " + std::to_string(l));
    }
    void SetUnitSlotCount(const std::string& u, int32_t c) override {
        calls.push_back("slots " + u + " " + std::to_string(c));
        units[u].slotNum = c;
    }
    void UnequipAllItems(const std::string& u) override { calls.push_back("unequip " + u); }
    void EquipItem(const std::string& u, int32_t s, const std::string& i) override {
        calls.push_back("equip " + u + " " + std::to_string(s) + " " + i);
    }
    void SetCityCountry(const std::string& c, const std::string& o) override { calls.push_back("city country " + c + " " + o); }
    void SetCityMoney(const std::string& c, int32_t m) override { calls.push_back("city money " + c + " " + std::to_string(m)); }
    void SetCityWall(const std::string& c, int32_t w) override { calls.push_back("city wall " + c + " " + std::to_string(w)); }
    void SetCityBattleField(const std::string& c, const std::string& f) override { calls.push_back("city field " + c + " " + f); }
};
