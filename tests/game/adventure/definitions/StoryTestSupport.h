#pragma once
#include "core/CException.h"
#include "core/TempFolder.h"
#include "game/defs/DefinitionPaths.h"
#include "script/compiler/ScriptCompiler.h"
#include "support/MessageBoxScript.h"

#include <functional>
#include <string>
#include <vector>

// A base folder holding the story files a test writes (CP932 already: the
// test's literals compile to it), each line ended with CR LF, and the
// pictures and sounds they name.
class CStoryTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        InstallScriptCompiler();
        ClearDefinitionPathCache();
        for (const char* file : {"Pic\\A.png", "Pic\\B.png", "Pic\\主人公.png", "Snd\\a.wav", "Snd\\b.ogg"}) {
            WriteNative(file, "x");
        }
    }
    void TearDown() override {
        ClearDefinitionPathCache();
        CTempFolderTest::TearDown();
    }

    void Write(const std::string& relative, const std::vector<std::string>& lines) const {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        WriteNative(relative, text);
    }

    // Runs `action`; the codes of the boxes it showed ("40045-302"), or "ok".
    std::string Codes(const std::function<void()>& action) {
        CMessageBoxScript boxes;
        try {
            action();
        } catch (const CException_Abort&) {
        }
        m_boxes = boxes.Shown();
        return boxes.TakeCodes();
    }
    // The first box's text: the file and line it names are in it.
    std::string FirstBoxText() const { return m_boxes.empty() ? std::string() : m_boxes.front().text; }

private:
    std::vector<CMessageBoxRequest> m_boxes;
};
