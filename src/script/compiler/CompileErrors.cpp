/*
 * Raises the compiler's error boxes and supplies the source position they and the compiled
 * instructions carry. Each CSourcePositionScope pushes a file and its lexer on a chain headed by
 * g_position, and its destructor restores the one before. Line numbers are asked of the lexer at
 * the moment of use, so they follow the reading.
 */
#include "script/compiler/CompileErrors.h"

#include "core/CException.h"
#include "core/CLexer.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "script/runtime/CScriptProgram.h"

#include <mutex>
#include <set>

namespace {
struct CSourcePosition {
    const std::string* file = nullptr; // interned: instructions keep it
    CLexer* lexer = nullptr;
    const CSourcePosition* outer = nullptr;
};
const CSourcePosition* g_position = nullptr;

// The names of the files compiled in this run, each kept once for the
// instructions that point at it.
const std::string* InternFileName(const std::string& file) {
    static std::mutex mutex;
    static std::set<std::string> names;
    std::lock_guard<std::mutex> lock(mutex);
    // Set elements do not move when others are inserted and none is erased here, so the address
    // stays valid.
    return &*names.insert(file).first;
}

bool CompilePosition(CScriptPosition& position) {
    if (!g_position || !g_position->lexer) return false;
    position.file = *g_position->file;
    position.line = g_position->lexer->GetLine();
    return true;
}

void InstructionSource(const std::string*& file, int32_t& line) {
    if (!g_position || !g_position->lexer) return;
    file = g_position->file;
    line = g_position->lexer->GetLine();
}

// Gives, for example, a new line and "main.txt (12)", or nothing when no file is being read.
std::string PositionText() {
    if (!g_position || !g_position->lexer) return std::string();
    return "\n" + *g_position->file + " (" + std::to_string(g_position->lexer->GetLine()) + ")";
}
} // namespace

void SyntaxError(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました" + PositionText());
}

void SyntaxErrorWith(int sourceFile, int line, const std::string& detail) {
    // A cause noted earlier is kept; the detail still appears in the message.
    if (GetErrorCause().empty() && !detail.empty()) SetErrorCause(detail);
    ThrowFatalError(sourceFile, line, 0, "Sintax Error",
                    "スクリプト解析中に不正な処理を行いました" + PositionText() + (detail.empty() ? "" : "\n" + detail));
}

void NoteFailure(const CException& failure) {
    if (!failure.GetMessage().empty()) SetErrorCause(failure.GetMessage());
}

void NoteCause(const std::string& cause) { SetErrorCause(cause); }

void CompileInternalError(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました" + PositionText());
}

CSourcePositionScope::CSourcePositionScope(const std::string& file, CLexer& lexer) : m_previous(g_position) {
    SetCompilePositionProvider(&CompilePosition);
    SetInstructionSource(&InstructionSource);
    // The old head becomes `outer` before it is replaced. The lexer is only pointed at and must
    // outlive the scope.
    g_position = new CSourcePosition{InternFileName(file), &lexer, g_position};
}

CSourcePositionScope::~CSourcePositionScope() {
    // Deletes whatever is the head, so scopes must end in reverse order of their creation.
    delete g_position;
    g_position = static_cast<const CSourcePosition*>(m_previous);
}
