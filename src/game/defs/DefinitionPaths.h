#pragma once
#include "core/CPath.h"

#include <string>

class CCommand;
class CDefTokenSource;
class CExpression;
class CFunctionProvider;
class CLexer;
class CScriptEnvironment;
class CVariableProvider;

// Helpers shared by every reader of definition files: names to paths,
// condition texts, the two styles of the "base_path" directive and compact
// parameter texts. Every fault is a fatal box (source 40047).

// `name` resolved against `baseFolder` and kept inside the data folders; the
// file must be one the engine can open, loose or packed in the archive of its
// folder, else the "Load Error" box (its number has bit 30 set: 0x40000200
// for a name outside the data folders or a folder without archive, 0x40000300
// for an archive that lacks the member, 0x40000100 + code for a damaged index).
CPath ResolveDefinitionPath(const std::string& baseFolder, const std::string& name);
// The same without the box: 0 when the file is there, else the box's number
// (`path` is the joined name, or empty for a name outside the data folders).
unsigned LocateDefinitionFile(const std::string& baseFolder, const std::string& name, CPath& path);
// Forgets the folder listings ResolveDefinitionPath keeps (each folder is
// read once, so checking thousands of names costs no file-system call each).
void ClearDefinitionPathCache();

// Stops with "Sintax Error" 114 for an empty expression and 120 for one whose
// result is not bool.
void RequireBoolValue(const CExpression& expression);
// The same for a condition compiled from `text` in `env` (an empty text
// for one read from tokens): the box's cause says why it did not compile
// (the compiler's own words) or what type it gives instead of bool.
void RequireBoolCondition(CScriptEnvironment& env, const CExpression& expression, const std::string& text);
// The whole text compiled as one bool expression over the given providers
// (either may be null); not evaluated.
CExpression CompileDefinitionCondition(CVariableProvider* variables, CFunctionProvider* functions,
                                       const std::string& text);

// `condition` marked with the definition file and line being read: a value
// the script language refuses while it runs stops with the "Script Error" box
// (132) naming that place and the cause.
CExpression PlacedCondition(const CExpression& condition);

// After "#": "base_path" and a string; the string resolved against `folder`.
std::string ReadBasePathDirective(CLexer& lexer, const std::string& folder);
// The same from a token source, which also keeps the new base.
void ReadSourceBasePathDirective(CDefTokenSource& source, const std::string& folder, std::string& base);

// Pairs of key "=" literal separated by blanks, appended to the command.
void ParseParamText(const std::string& text, CCommand& command);
