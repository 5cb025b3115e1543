#include "game/defs/DefinitionErrors.h"

#include "core/CLexer.h"
#include "core/ErrorCause.h"
#include "core/ErrorBox.h"
#include "core/FileLoadError.h"
#include "script/compiler/CompileErrors.h"
#include "script/value/ParamFaultPlace.h"

namespace {
const CDefinitionPosition* g_innermost = nullptr;
} // namespace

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
    return "\n" + g_innermost->GetFile() + " (" + std::to_string(g_innermost->GetLine()) + ")";
}

void DefinitionSyntaxFault(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました" + DefinitionPositionText());
}

void DefinitionSyntaxFault(int sourceFile, int line, const std::string& cause) {
    SetErrorCause(cause);
    DefinitionSyntaxFault(sourceFile, line);
}

void DefinitionInternalFault(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました" + DefinitionPositionText());
}

void DefinitionScriptFault(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Script Error", "スクリプト処理中に不正な処理を行いました" + DefinitionPositionText());
}

void DefinitionLoadFault(int sourceFile, int line, unsigned errorNumber, const std::string& file) {
    ThrowLoadError(sourceFile, line, errorNumber, file + DefinitionPositionText());
}
