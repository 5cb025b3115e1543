#pragma once
#include "script/value/CCommand.h"

#include <cstdint>
#include <map>
#include <string>

class CDefinitionDatabase;
class CDefTokenSource;
class CFunctionProvider;
class CLexer;
class CPath;
class CScriptEnvironment;
class CTextLexer;
class CVariableProvider;

// What every entry handler receives unchanged, through included files too.
// The scene's providers (both null without a hosting scene) are what
// conditions in the files are compiled against; `scratch` is the row counter
// of the table reader while it runs.
struct DefinitionLoadContext {
    CDefinitionDatabase* database = nullptr;
    int64_t sceneValue = 0;
    CFunctionProvider* sceneFunctions = nullptr;
    CVariableProvider* sceneVariables = nullptr;
    void* scratch = nullptr;
};

// Entry name → default parameters ("#base_instruction").
using CDefaultsTable = std::map<std::string, CCommand>;

// Non-zero when the handler took the entry; zero for a name its file does not
// know. It may read further tokens (diagrams, blocks) after the parameters.
using DefinitionEntryHandler = int (*)(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                                       DefinitionLoadContext& context, CTextLexer& tokens,
                                       const CDefaultsTable& defaults);
using DefinitionRowHandler = void (*)(CDefinitionDatabase& database, CDefTokenSource& tokens,
                                      const std::string& basePath, DefinitionLoadContext& context);
using DefinitionDirectiveHandler = int (*)(CDefinitionDatabase& database, CDefTokenSource& tokens,
                                           DefinitionLoadContext& context);

// At most this many files are read inside one another; a deeper include, or
// one of a file already being read, is a fault.
constexpr int kMaxIncludeDepth = 32;

// Reads one definition file: entries handed to `handler`, directives applied.
// Every failure is a fatal box.
void ReadDefinitionFile(CDefinitionDatabase& database, const CPath& path, DefinitionLoadContext& context,
                        DefinitionEntryHandler handler);
// The key = value pairs after an entry name, appended to `command`: with an
// environment each value is an expression compiled and evaluated in it,
// without one a single literal.
void ReadEntryParams(CLexer& tokens, CCommand& command, CScriptEnvironment* environment);
// Appends the defaults of the command's name that it does not carry itself.
void ApplyDefaults(CCommand& command, const CDefaultsTable& defaults);
// Reads a row-shaped file; each row is handed to `rows`, each "#" directive
// first to `directives` (when given), else it must be "base_path".
void ReadTableFile(const CPath& path, CDefinitionDatabase& database, DefinitionRowHandler rows,
                   DefinitionLoadContext& context, DefinitionDirectiveHandler directives);
// "skill:level, skill:level" into `levels`; skills must exist, once each.
void ParseSkillLevelList(const CDefinitionDatabase& database, const std::string& text,
                         std::map<std::string, int32_t>& levels);

// True when the next token is the symbol `symbol` (not consumed).
bool NextIsSymbol(CLexer& tokens, const char* symbol);
// True when the next token is an identifier (not consumed).
bool NextIsName(CLexer& tokens);

// An author's check: after each entry of a definition file is read, every
// key its reader never asked for is handed to `report` with the file, the
// line and the nearest keys the reader knows ("FILE (LINE): ..."). The game
// itself ignores such keys; null stops the reports.
using UnreadKeyReport = void (*)(const std::string& text);
void SetUnreadKeyReport(UnreadKeyReport report);
