#pragma once
#include "core/CException.h"
#include "core/CPath.h"
#include "core/TempFolder.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionReader.h"
#include "script/compiler/ScriptCompiler.h"
#include "support/MessageBoxScript.h"

#include <functional>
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
