#pragma once
#include <string>

class CException;
class CLexer;

// Source-file numbers of the compiler's units, which name the unit of a
// fault in its error box; the line number names the check.
namespace CompileUnit {
constexpr int kDeclarations = 20566;
constexpr int kCommands = 20568;
constexpr int kNames = 20569;
constexpr int kStatements = 20570;
constexpr int kMoreCommands = 20572;
constexpr int kDispatch = 20573;
constexpr int kReaders = 20575;
constexpr int kLiterals = 20584;
constexpr int kParser = 20690;
} // namespace CompileUnit

// The "Sintax Error" box; while a script file is read the message also
// names the file and the line the reader stands on.
[[noreturn]] void SyntaxError(int sourceFile, int line);
// The same with what the expression compiler said about the fault.
[[noreturn]] void SyntaxErrorWith(int sourceFile, int line, const std::string& detail);
// Keeps what a caught fault said (when it said anything) as the cause of
// the box that follows.
void NoteFailure(const CException& failure);
// The cause of the box that follows, in words (CP932).
void NoteCause(const std::string& cause);
// The "Internal Error" box of a value out of range.
[[noreturn]] void CompileInternalError(int sourceFile, int line);

// Marks the file and token source being read, for the position in the
// boxes above; nests with included files.
class CSourcePositionScope {
public:
    CSourcePositionScope(const std::string& file, CLexer& lexer);
    ~CSourcePositionScope();
    CSourcePositionScope(const CSourcePositionScope&) = delete;
    CSourcePositionScope& operator=(const CSourcePositionScope&) = delete;

private:
    const void* m_previous;
};
