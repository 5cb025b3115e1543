#pragma once
// The script compiler's entry points beyond CCompileContext::CompileFile.
#include "script/value/CTypeInfo.h"
#include "script/value/CVariant.h"

#include <cstdint>
#include <string>
#include <vector>

class CCodeBlock;
class CCommand;
class CCompileContext;
class CLexer;
class CPath;
class CScriptProgram;
struct CSourceContext;

// Installs the compiler into the runtime's hooks: the declaration parser of
// CompileFile, the expression parsers and the declaration readers of the
// persistent variables. Idempotent.
void InstallScriptCompiler();

// Reads the rest of a type whose first word `name` was read (consumed), or
// only peeked (`consumeName`: consumed here once it is known to be a type).
// Code 0 when the word is not a type; a malformed type is fatal.
CTypeInfo ParseType(CLexer& lexer, const std::string& name, CScriptProgram* program, bool consumeName);
// Every "[N]" or "[]" after a name: the sizes (-1 for any) and one vector
// level around the type per pair.
void ParseArrayDimensions(CLexer& lexer, CTypeInfo& type, std::vector<int32_t>& dimensions);
// An initializer built from literals and operators, evaluated at once.
void ParseInitializer(CVariant& target, CCompileContext* context, CLexer& lexer);

// Compiles one command whose arguments were evaluated at run time into the
// block: 0 compiled, 1 the name is not a command.
int32_t CompileDeferredCommand(CCompileContext& context, const CSourceContext& source, const CCommand& command,
                               CScriptProgram* program, CCodeBlock& block);
// Compiles one class definition; the lexer stands after "class".
void CompileClass(CCompileContext& context, CLexer& lexer, CScriptProgram& program, const CPath& source,
                  const std::string& folder);

// Where Trace, Assert and MessageBox report. Without a sink they are
// checked and compile to nothing.
class CDiagnosticSink {
public:
    virtual ~CDiagnosticSink() = default;
    virtual void Trace(const std::string& text) = 0;
    virtual void AssertFailed(const std::string& message, int32_t line) = 0;
    virtual void MessageBox(const std::string& title, const std::string& message) = 0;
};
void SetDiagnosticSink(CDiagnosticSink* sink);
CDiagnosticSink* GetDiagnosticSink();

// Whether bodies compiled from now on read and declare their locals by
// compiled slot (the default) or by name alone, as code compiled at run time
// does. Both give the same results; tests compare them.
void SetCompiledSlots(bool on);

// Compiles a script text held in memory into the program, as if it were
// the contents of the context's current file (tests, tools, benchmarks).
void CompileText(CCompileContext& context, const std::string& text, CScriptProgram& program);
