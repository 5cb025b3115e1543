#include "game/defs/DefinitionErrors.h"

#include <cstdio>

#include "core/BaseFolder.h"
#include "core/CLexer.h"
#include "core/ErrorCause.h"
#include "core/ErrorBox.h"
#include "core/FileLoadError.h"
#include "core/PathText.h"
#include "core/TextForm.h"
#include "script/compiler/CompileErrors.h"
#include "script/value/ParamFaultPlace.h"

namespace {
const CDefinitionPosition* g_innermost = nullptr;
const CDefinitionEntryScope* g_entry = nullptr;

// A fault raised while an entry is read names the entry with its cause, or
// in place of one.
void NameTheEntryInTheCause() {
    const std::string entry = DefinitionEntryText();
    if (entry.empty()) return;
    const std::string cause = GetErrorCause();
    SetErrorCause(cause.empty() ? entry + " is refused: a key it needs is missing or a value is out of its range"
                                : cause + " (in " + entry + ")");
}
} // namespace

CDefinitionEntryScope::CDefinitionEntryScope(const std::string& name, const std::string& id)
    : m_outer(g_entry), m_text("the entry " + name + (id.empty() ? std::string() : " id = " + id)) {
    g_entry = this;
}

CDefinitionEntryScope::~CDefinitionEntryScope() { g_entry = m_outer; }

std::string DefinitionEntryText() { return g_entry ? g_entry->m_text : std::string(); }

// The compiler's scope makes its own boxes (a bad literal inside a value)
// name the definition file too.
CDefinitionPosition::CDefinitionPosition(const std::string& file, CLexer& lexer)
    : m_compilerScope(std::make_unique<CSourcePositionScope>(file, lexer)), m_outer(g_innermost), m_file(file),
      m_lexer(&lexer) {
    // A value of the wrong type for a record's key names the place as well.
    SetParamFaultPlace(DefinitionPositionText);
    g_innermost = this;
}

CDefinitionPosition::~CDefinitionPosition() { g_innermost = m_outer; }

int CDefinitionPosition::GetLine() const { return m_lexer->GetLine(); }

std::string DefinitionPositionText() {
    if (!g_innermost) return std::string();
    // Paths are shown with "/", as the desktop writes them, and below the
    // data folder: a tool reads a temporary copy of it.
    std::string file = g_innermost->GetFile();
    const std::string& base = GetBaseFolder();
    if (!base.empty() && file.size() > base.size() && file.compare(0, base.size(), base) == 0) file.erase(0, base.size());
    BackslashToSlash(file);
    return "\n" + file + " (" + std::to_string(g_innermost->GetLine()) + ")";
}

void RequireCrLfLines(const std::string& text, const std::string& file, int sourceFile, int line) {
    const int bare = FindBareLineFeed(text);
    if (bare == 0) return;
    std::string shown = file;
    BackslashToSlash(shown);
    SetErrorCause(shown + " ends its lines with LF only (first at line " + std::to_string(bare) +
                  "); definition files end each line with CR LF");
    ThrowFatalError(sourceFile, line, 0, "Sintax Error",
                    "スクリプト解析中に不正な処理を行いました\n" + shown + " (" + std::to_string(bare) + ")");
}

void DefinitionSyntaxFault(int sourceFile, int line) {
    NameTheEntryInTheCause();
    ThrowFatalError(sourceFile, line, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました" + DefinitionPositionText());
}

void DefinitionSyntaxFault(int sourceFile, int line, const std::string& cause) {
    SetErrorCause(cause);
    DefinitionSyntaxFault(sourceFile, line);
}

void MissingKeyFault(int sourceFile, int line, const std::string& key) {
    DefinitionSyntaxFault(sourceFile, line, "the key " + key + " is missing");
}

void KeyRangeFault(int sourceFile, int line, const std::string& key, const std::string& value,
                   const std::string& range) {
    DefinitionSyntaxFault(sourceFile, line, key + " = " + value + " is out of its range (" + range + ")");
}

std::string IntText(int32_t value) { return std::to_string(value); }

std::string PercentText(float percent) {
    // Percent values are written whole or with a few decimals; no trailing zeros.
    char text[32];
    std::snprintf(text, sizeof text, "%g%%", static_cast<double>(percent));
    return text;
}

void DefinitionInternalFault(int sourceFile, int line) {
    NameTheEntryInTheCause();
    ThrowFatalError(sourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました" + DefinitionPositionText());
}

void DefinitionScriptFault(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Script Error", "スクリプト処理中に不正な処理を行いました" + DefinitionPositionText());
}

void DefinitionLoadFault(int sourceFile, int line, unsigned errorNumber, const std::string& file) {
    ThrowLoadError(sourceFile, line, errorNumber, file + DefinitionPositionText());
}
