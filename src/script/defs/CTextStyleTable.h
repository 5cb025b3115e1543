#pragma once
#include "script/runtime/CScriptProgram.h"

#include <map>
#include <memory>
#include <string>

class CDefTokenSource;
class CFontTagAttributes;
class CPath;

// Source-file numbers of the text style reader's faults and of the
// frame-mode words.
constexpr int kTextStyleFile = 20667;
constexpr int kFrameModeFile = 10282;

// Named partial text styles: the global table from "System/TextStyle.def"
// and the tables of script programs (their `style` declarations).
class CTextStyleTable : public CProgramAttachment {
public:
    CTextStyleTable();
    ~CTextStyleTable() override;
    CTextStyleTable(const CTextStyleTable&) = delete;
    CTextStyleTable& operator=(const CTextStyleTable&) = delete;

    // Clears the table and reads the file's style blocks. A file that cannot
    // be opened is the non-fatal load error (the table stays empty); faults
    // inside it are fatal boxes.
    void Load(const CPath& path);
    // Reads style blocks from a text until its end; sound paths resolve
    // against `folder`.
    void LoadText(const std::string& text, const std::string& folder);
    // Reads one block after the word "style": name, optional ": Base", then
    // "{ key = value, ... }".
    void ReadStyleBlock(CDefTokenSource& source);
    // A name already present is fatal.
    void Add(const std::string& name, std::unique_ptr<CFontTagAttributes> record);
    const CFontTagAttributes* Find(const std::string& name) const;
    void Clear();

    size_t GetCount() const { return m_styles.size(); }
    const std::string& GetName() const { return m_name; }
    const std::string& GetBaseFolder() const { return m_baseFolder; }
    void SetBaseFolder(std::string folder) { m_baseFolder = std::move(folder); }

private:
    std::string m_name;
    std::string m_baseFolder;
    std::map<std::string, std::unique_ptr<CFontTagAttributes>> m_styles;
};

// The table read from "System/TextStyle.def".
CTextStyleTable& GetGlobalTextStyles();
// Loads "System/TextStyle.def" into the global table when the System
// archive holds it (else the table is just cleared).
void LoadGlobalTextStyles();

// The style table of a program, made on first use.
CTextStyleTable& GetProgramStyles(CScriptProgram& program);
// The style of that name in the program's own table, else in the global
// table; null when neither has it.
const CFontTagAttributes* FindTextStyle(const CScriptProgram* program, const std::string& name);

// The text motion id of a name ("Normal" 1 ... "Splash" 13); fatal for any
// other name (names are case-sensitive).
int32_t ReadTextMotion(const std::string& name);
// "Vivid" 1, "Fade" 2; fatal for any other name.
int32_t ParseFontEffect(const std::string& name);
