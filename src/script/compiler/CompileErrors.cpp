#include "script/compiler/CompileErrors.h"

#include "core/CLexer.h"
#include "core/ErrorBox.h"

namespace {
struct CSourcePosition {
    std::string file;
    CLexer* lexer = nullptr;
    const CSourcePosition* outer = nullptr;
};
const CSourcePosition* g_position = nullptr;

std::string PositionText() {
    if (!g_position || !g_position->lexer) return std::string();
    return "\n" + g_position->file + " (" + std::to_string(g_position->lexer->GetLine()) + ")";
}
} // namespace

void SyntaxError(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました" + PositionText());
}

void SyntaxErrorWith(int sourceFile, int line, const std::string& detail) {
    ThrowFatalError(sourceFile, line, 0, "Sintax Error",
                    "スクリプト解析中に不正な処理を行いました" + PositionText() + (detail.empty() ? "" : "\n" + detail));
}

void CompileInternalError(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました" + PositionText());
}

CSourcePositionScope::CSourcePositionScope(const std::string& file, CLexer& lexer) : m_previous(g_position) {
    g_position = new CSourcePosition{file, &lexer, g_position};
}

CSourcePositionScope::~CSourcePositionScope() {
    delete g_position;
    g_position = static_cast<const CSourcePosition*>(m_previous);
}
