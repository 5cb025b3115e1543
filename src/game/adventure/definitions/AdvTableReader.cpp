// The definition-table reader of the six adventure tables: directives, rows
// of key = value pairs whose values are expressions evaluated at once.
#include "core/CException.h"
#include "core/CPath.h"
#include "core/CTextLexer.h"
#include "core/PathText.h"
#include "core/TokenSet.h"
#include "game/adventure/definitions/CAdvDefinitions.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/StoryFaults.h"
#include "game/defs/CDefinitionFunctionHost.h"
#include "game/defs/DefinitionErrors.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/value/CCommand.h"

#include <map>

namespace {

// Reads one definition file from start to end and passes each row to the entry reader as a command
// whose values are already evaluated. Directives change the state used by the lines after them:
// base_path sets the folder, and base_instruction keeps default parameters for an entry name. A
// row is therefore read with the current folder, completed from the defaults, and only then handed
// over. Errors leave through fault boxes, so a table may already hold the rows read before the
// fault.
[[noreturn]] void Fault(int line, const std::string& cause) { StorySyntaxFault(kAdvDefinitionsFile, line, cause); }

bool NextIsSymbol(CLexer& lexer, const char* symbol) {
    std::string token;
    return lexer.PeekToken(token) == LexerCode::kSymbol && token == symbol;
}

// key = value pairs separated by ","; the list ends at the first value not
// followed by ",", at the end of the text, or before a "{".
void ReadParamList(CLexer& lexer, CCommand& command, CScriptEnvironment& environment) {
    // A comma at the very end of the text is accepted, since the next round finds the end and
    // returns. A "{" is left unread, and the table loop then faults on it because it cannot start
    // a row.
    for (;;) {
        std::string key;
        const int32_t kind = lexer.PeekToken(key);
        if (kind == LexerCode::kEnd) return;
        if (kind == LexerCode::kSymbol && key == "{") return;
        // The key is only peeked at until here, so the fault can quote it; the token is consumed
        // once it is known to be a name.
        if (kind != LexerCode::kIdentifier) Fault(683, "a key must be a name, not \"" + key + "\"");
        lexer.SkipToken();
        if (lexer.ExpectSymbol("=") != LexerCode::kOk) Fault(696, "no \"=\" after the key " + key);
        const CExpression expression = CompileExpression(lexer, environment, false);
        if (expression.IsEmpty()) Fault(704, "the value of " + key + " does not compile");
        // Evaluated while reading, so the value depends on the base path set at this moment, not
        // on a later directive.
        command.AddParam(key, EvaluateExpression(environment, expression));
        if (!NextIsSymbol(lexer, ",")) return;
        lexer.SkipToken();
    }
}

} // namespace

void ReadDefinitionTable(const CPath& path, CAdvDefinitions& owner, DefinitionRowReader reader) {
    InitDefaultTokenSet();
    const std::string text = LoadStoryText(path, kAdvDefinitionsFile, 568);
    CTextLexer lexer(text, true);
    // Lives as long as the lexer is in use, so that faults raised inside the entry readers can
    // also name the place in the file.
    CDefinitionPosition position(path.GetText(), lexer);
    const std::string folder = StoryFolderOf(path);
    std::string base = folder;
    std::map<std::string, CCommand> defaults;
    CDefinitionFunctionHost functions(nullptr, &GetFilePathRegistry().definitions);
    // Holds a pointer to `functions`, which must therefore be declared first and outlive it.
    CScriptEnvironment environment(&functions, nullptr);
    try {
        while (!lexer.IsEnd()) {
            std::string token;
            const int32_t kind = lexer.NextToken(token);
            if (kind == LexerCode::kSymbol && token == "#") {
                std::string name;
                if (lexer.ReadIdentifier(name) != LexerCode::kOk) Fault(627, "no directive name after \"#\"");
                if (name == "base_path") {
                    std::string folderText;
                    if (lexer.ReadString(folderText) != LexerCode::kOk) Fault(598, "base_path needs a quoted folder");
                    // Resolved against the file's own folder, not the previous base: after "a" and
                    // then "b", the base is "b" beside the file, not "a/b".
                    base = ResolvePath(folder, folderText);
                } else if (name == "base_instruction") {
                    std::string entry;
                    if (lexer.ReadIdentifier(entry) != LexerCode::kOk) {
                        Fault(607, "base_instruction needs an entry name");
                    }
                    CCommand params(entry);
                    // Must come before the list is read, because functions called in the values
                    // may use the base path.
                    functions.SetBasePath(base);
                    ReadParamList(lexer, params, environment);
                    const auto found = defaults.find(entry);
                    if (found == defaults.end()) {
                        defaults.emplace(entry, std::move(params));
                    } else {
                        // A further base_instruction for the same entry name is merged into the
                        // defaults already kept, so they can be spread over several directives.
                        CCommand::MergeParams(found->second, params);
                    }
                } else {
                    Fault(622, "no directive #" + name + " (base_path, base_instruction)");
                }
            } else if (kind == LexerCode::kIdentifier) {
                CCommand row(token);
                functions.SetBasePath(base);
                ReadParamList(lexer, row, environment);
                const auto found = defaults.find(token);
                // Only parameters the row lacks are added, so its own values win. Defaults reach
                // just the rows that follow their directive.
                if (found != defaults.end()) CCommand::AddMissingParams(row, found->second);
                // False means only that the entry name does not belong to this file's reader; bad
                // values have already faulted inside it.
                if (!reader(owner, row, base)) Fault(653, "no entry \"" + token + "\" in this file");
            } else {
                Fault(658, "a row must start with an entry name, not \"" + token + "\"");
            }
        }
    } catch (const CException_Abort&) {
        // An abort passes through unchanged. Its handler stands first because handlers are tried
        // in order and the general one below could take it.
        throw;
    } catch (const CException&) {
        StoryScriptFault(kAdvDefinitionsFile, 665);
    }
}
