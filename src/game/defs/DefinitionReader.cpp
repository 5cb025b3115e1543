/*
 * Turns definition texts into calls on handlers supplied by the caller. ReadDefinitionFile loads a
 * file and loops over its tokens: "#" goes to ReadDirective, which changes the reading state or
 * recurses for an include, and a name goes to ReadEntry, which evaluates the parameters, fills in
 * defaults and passes the entry on. ReadTableFile runs a similar loop for row-shaped files, with
 * no includes or defaults. State of one file lives in CFileReading, while the include stack and
 * the unread-key collector are globals shared by nested reads. Faults pass upwards as exceptions,
 * so the globals are restored by destructors.
 */
#include "game/defs/DefinitionReader.h"

#include "core/CException.h"
#include "core/CFile.h"
#include "core/CPath.h"
#include "core/CTextLexer.h"
#include "core/DataPath.h"
#include "core/ErrorCause.h"
#include "core/NearestNames.h"
#include "core/PathText.h"
#include "core/SjisString.h"
#include "core/TokenSet.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/CDefinitionFunctionHost.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionPaths.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/defs/CDefTokenSource.h"
#include "script/defs/LiteralReader.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {
// The token that stands next, for a cause: quoted, or the end of the text.
std::string NextTokenText(CLexer& lexer) {
    std::string token;
    const int32_t kind = lexer.PeekToken(token);
    if (kind == LexerCode::kEnd || kind == LexerCode::kLineEnd) return "the end of the entry";
    if (kind == LexerCode::kString) return "the text \"" + token + "\"";
    return "\"" + token + "\"";
}

// The files being read, outermost first (lower-cased full texts).
std::vector<std::string> g_includeStack;

// Keeps one file on the include stack for as long as it is being read. Both checks stand before
// the push: when one of them throws out of the constructor the destructor does not run, so nothing
// may have been pushed by then.
class CIncludeFrame {
public:
    explicit CIncludeFrame(const CPath& path) {
        // Lower-cased, so two spellings of a path that differ only in case count as the same file.
        const std::string key = path.GetLowerString();
        // A file that includes itself (through others or not), and a chain
        // too deep, each with a line of its own.
        if (std::find(g_includeStack.begin(), g_includeStack.end(), key) != g_includeStack.end()) {
            DefinitionSyntaxFault(kReaderSource, 1070, path.GetText() + " includes itself (through #include)");
        }
        // The outermost file counts too: with a limit of 32, the 32nd nested file finds 31 on the
        // stack and enters, the 33rd finds 32 and stops.
        if (g_includeStack.size() >= static_cast<size_t>(kMaxIncludeDepth)) {
            DefinitionSyntaxFault(kReaderSource, 1072, "#include nests deeper than " + std::to_string(kMaxIncludeDepth) +
                                                           " files at " + path.GetText());
        }
        g_includeStack.push_back(key);
    }
    ~CIncludeFrame() { g_includeStack.pop_back(); }
    CIncludeFrame(const CIncludeFrame&) = delete;
    CIncludeFrame& operator=(const CIncludeFrame&) = delete;
};

// The whole file as text; the reader's Load Error when it cannot be opened.
std::string LoadText(const CPath& path, int line) {
    // `line` is the number shown when the file does not open, 1011 for definition files and 846
    // for tables; wrong line ends give 1013 for both. The text is built from pointer and size, so
    // a zero byte does not cut it short, and it is a copy that outlives the CFile.
    CFile file;
    if (const int code = file.OpenRead(path, true)) DefinitionLoadFault(kReaderSource, line, code, path.GetText());
    std::string text(reinterpret_cast<const char*>(file.GetImage()), file.GetSize());
    RequireCrLfLines(text, path.GetText(), kReaderSource, 1013);
    return text;
}

std::string FolderOf(const CPath& path) { return path.GetDirectory() + "\\"; }

// Null means no reports are wanted, and then CKeysAsked does nothing at all.
UnreadKeyReport g_unreadKeyReport = nullptr;
// The name set of the innermost entry being handled, owned by its CKeysAsked; null while no entry
// is collecting.
std::set<std::string>* g_keysAsked = nullptr;

void NoteKeyAsked(const char* name) {
    if (g_keysAsked) g_keysAsked->insert(name);
}

// Collects the keys readers ask for while one entry is handled (entries
// read inside it, from an included file, collect their own).
class CKeysAsked {
public:
    // Remembers the collector of the enclosing entry, if there is one, so that nested entries form
    // a chain through m_outer.
    CKeysAsked() : m_outer(g_keysAsked) {
        if (!g_unreadKeyReport) return;
        g_keysAsked = &m_names;
        SetParamNameWatcher(&NoteKeyAsked);
    }
    // Hands collecting back to the enclosing entry. The watcher is removed only by the outermost
    // collector; removing it earlier would lose the keys an outer handler asks for after a nested
    // read.
    ~CKeysAsked() {
        if (!g_unreadKeyReport) return;
        g_keysAsked = m_outer;
        if (!m_outer) SetParamNameWatcher(nullptr);
    }
    CKeysAsked(const CKeysAsked&) = delete;
    CKeysAsked& operator=(const CKeysAsked&) = delete;

    // Compares the keys the entry carries with those asked for: if the handler asked for id and
    // power and the entry has id and pwoer, pwoer is reported. Defaults have been merged by then,
    // so an unread default key is reported as well. With no key asked for there is nothing to
    // compare against, and the entry is passed over.
    void ReportUnread(const CCommand& entry, const std::string& file, int32_t line) const {
        if (!g_unreadKeyReport || m_names.empty()) return;
        const std::vector<std::string> known(m_names.begin(), m_names.end());
        for (int32_t i = 0; i < entry.GetParamCount(); ++i) {
            const std::string& key = entry.GetParamAt(i)->GetName();
            if (m_names.count(key)) continue;
            // The game ignores it; a slip of the pen is the likely cause.
            g_unreadKeyReport(file + " (" + std::to_string(line) + "): " +
                              DescribeUnknownName("no key of the " + entry.GetName() + " entry is named", key, known));
        }
    }

private:
    std::set<std::string> m_names;
    std::set<std::string>* m_outer;
};

// The reading state of one file; an included file gets its own.
struct CFileReading {
    CDefinitionDatabase& database;
    DefinitionLoadContext& context;
    DefinitionEntryHandler handler;
    CTextLexer& lexer;
    // The file's own folder with a trailing backslash. It stays fixed, and #include and #base_path
    // both resolve against it.
    std::string folder;
    // Starts as `folder` and is replaced by #base_path; entries receive the value in force where
    // they stand.
    std::string basePath;
    std::string file;
    // Defaults and templates belong to this file alone: an included file starts with empty tables,
    // and what it defines does not come back to the including one.
    CDefaultsTable defaults;
    CDefineValueTable templates;
    CDefinitionFunctionHost host;
    CScriptEnvironment environment;

    // Members are initialised in declaration order, so `folder` is copied before the parameter is
    // moved into `basePath`, and `host` exists before `environment` is given its address. Keep
    // these declarations in this order. The host also points at this object's own template table,
    // so the object has to stay where it was built.
    CFileReading(CDefinitionDatabase& database, DefinitionLoadContext& context, DefinitionEntryHandler handler,
                 CTextLexer& lexer, std::string folder)
        : database(database), context(context), handler(handler), lexer(lexer), folder(folder),
          basePath(std::move(folder)), host(nullptr, &database), environment(&host, nullptr) {
        host.SetTemplates(&templates);
    }
};

// Reads the rest of a directive such as #define_value @twice(x = 1), x * 2. The parameter values
// are evaluated at once and stored with their types; the expression is only compiled here. The
// template enters the table last, so the table does not hold it while its own expression compiles.
void ReadDefineValue(CFileReading& reading) {
    CLexer& lexer = reading.lexer;
    if (lexer.ExpectSymbol("@") != LexerCode::kOk)
        DefinitionSyntaxFault(kReaderSource, 1077, "\"@\" is missing before a value template's name");
    std::string name;
    if (lexer.ReadIdentifier(name) != LexerCode::kOk)
        DefinitionSyntaxFault(kReaderSource, 1083, "a value template's name is missing after \"@\"");
    if (reading.templates.count(name))
        DefinitionSyntaxFault(kReaderSource, 1088, "the value template @" + name + " is defined twice");
    if (lexer.ExpectSymbol("(") != LexerCode::kOk)
        DefinitionSyntaxFault(kReaderSource, 1095, "\"(\" is missing after the value template @" + name);
    CCommand params(name);
    // No entry is being read here, so the host must not be left with one while the parameter
    // values are evaluated.
    reading.host.SetEntry(nullptr);
    reading.host.SetBasePath(reading.basePath);
    ReadEntryParams(lexer, params, &reading.environment);
    if (lexer.ExpectSymbol(")") != LexerCode::kOk)
        DefinitionSyntaxFault(kReaderSource, 1113, "\")\" is missing after the parameters of @" + name);
    if (lexer.ExpectSymbol(",") != LexerCode::kOk)
        DefinitionSyntaxFault(kReaderSource, 1116, "\",\" is missing before the expression of @" + name);
    auto value = std::make_unique<CDefineValue>();
    for (int32_t i = 0; i < params.GetParamCount(); ++i) {
        const CCommandParam* param = params.GetParamAt(i);
        value->params.FindOrAdd(param->GetName()).Set(param->GetType(), *param->GetValue());
    }
    // The expression finds its names in `value->params`, which is why these are filled before
    // compiling. CDefineValue is on the heap, so their address stays the same when the pointer
    // moves into the table.
    CDefinitionVariableSource variables(nullptr, &value->params);
    CScriptEnvironment environment(&reading.host, &variables);
    value->expression = CompileExpression(lexer, environment, false);
    if (value->expression.IsEmpty())
        DefinitionSyntaxFault(kReaderSource, 1125,
                              "the expression of @" + name + " does not compile: " + environment.GetErrorText());
    reading.templates.emplace(name, std::move(value));
}

void ReadDirective(CFileReading& reading) {
    CLexer& lexer = reading.lexer;
    std::string name;
    if (lexer.ReadIdentifier(name) != LexerCode::kOk)
        DefinitionSyntaxFault(kReaderSource, 1135, "a directive name is missing after \"#\"");
    if (name == "base_path") {
        std::string text;
        if (lexer.ReadString(text) != LexerCode::kOk)
            DefinitionSyntaxFault(kReaderSource, 1042, "#base_path needs a folder in quotes");
        // Resolved against the file's folder and not the current base path, so a second #base_path
        // replaces the first instead of going deeper from it.
        reading.basePath = ResolvePath(reading.folder, text);
    } else if (name == "base_instruction") {
        std::string entry;
        if (lexer.ReadIdentifier(entry) != LexerCode::kOk)
            DefinitionSyntaxFault(kReaderSource, 1051, "#base_instruction needs an entry name");
        CCommand params(entry);
        // Without an environment only plain literals are taken, so defaults cannot hold
        // expressions. A repeated directive for the same entry name is merged into the earlier
        // one, and entries already read are not affected.
        ReadEntryParams(lexer, params, nullptr);
        auto found = reading.defaults.find(entry);
        if (found == reading.defaults.end()) {
            reading.defaults.emplace(entry, std::move(params));
        } else {
            CCommand::MergeParams(found->second, params);
        }
    } else if (name == "include") {
        std::string text;
        if (lexer.ReadString(text) != LexerCode::kOk)
            DefinitionSyntaxFault(kReaderSource, 1069, "#include needs a file in quotes");
        // Against the file's own folder, never its base path; a name outside
        // the data folders names no file.
        const std::string resolved = ResolveDataPath(reading.folder, text);
        if (resolved.empty()) DefinitionLoadFault(kReaderSource, 1011, 1, text);
        // The included file is read to its end here, before the next token of this one, with the
        // same handler and context but a CFileReading of its own.
        ReadDefinitionFile(reading.database, CPath(resolved), reading.context, reading.handler);
    } else if (name == "define_value") {
        ReadDefineValue(reading);
    } else {
        DefinitionSyntaxFault(kReaderSource, 1130,
                              "#" + name + " is none of base_path, base_instruction, include, define_value");
    }
}

// ReadFileBody has already peeked an identifier, so the result of reading the name needs no check.
void ReadEntry(CFileReading& reading) {
    std::string name;
    (void)reading.lexer.ReadIdentifier(name);
    CCommand entry(name);
    reading.host.SetBasePath(reading.basePath);
    // The host knows the entry only while its values are evaluated; `entry` is a local, so the
    // pointer is taken back right afterwards.
    reading.host.SetEntry(&entry);
    ReadEntryParams(reading.lexer, entry, &reading.environment);
    reading.host.SetEntry(nullptr);
    // Comes after the written parameters, so those win: with defaults hp = 10, mp = 5 and a
    // written hp = 20, the entry ends up with hp 20 and mp 5.
    ApplyDefaults(entry, reading.defaults);
    // Emptied so that a cause found after a refusal can only have been set while this entry was
    // handled; the choice between the two faults below depends on it.
    SetErrorCause("");
    const CCommandParam* id = entry.FindParam("id");
    // Taken before the handler runs, since the handler may read on through further lines and the
    // report should point at the entry.
    const int32_t line = reading.lexer.GetLine();
    // Created after the id lookup above, so that lookup is not counted as a key the handler asked
    // for.
    CKeysAsked asked;
    // The lambda limits CDefinitionEntryScope to the handler call; the report and the faults below
    // run after it has ended. An entry without an id is scoped with an empty text.
    const bool handled = [&] {
        CDefinitionEntryScope scope(name, id && id->GetValue() ? id->GetValue()->ToText() : std::string());
        return reading.handler(reading.database, entry, reading.basePath, reading.context, reading.lexer,
                               reading.defaults);
    }();
    if (handled) asked.ReportUnread(entry, reading.file, line);
    if (!handled) {
        // A handler that knows the entry but refuses it has said why.
        if (!GetErrorCause().empty()) DefinitionSyntaxFault(kReaderSource, 1163);
        DefinitionSyntaxFault(kReaderSource, 1163, "\"" + name + "\" is no entry this file takes");
    }
}

// Peeking consumes nothing, so each branch has to take tokens itself or fault. A handler that
// reads past the parameters must stop just before the next entry name or "#", because the loop
// resumes from there.
void ReadFileBody(CFileReading& reading) {
    CLexer& lexer = reading.lexer;
    while (!lexer.IsEnd()) {
        std::string token;
        const int32_t kind = lexer.PeekToken(token);
        if (kind == LexerCode::kSymbol && token == "#") {
            lexer.SkipToken();
            ReadDirective(reading);
        } else if (kind == LexerCode::kIdentifier) {
            ReadEntry(reading);
        } else {
            DefinitionSyntaxFault(kReaderSource, 1168,
                                  "an entry begins with its name, or a directive with \"#\", not " + NextTokenText(lexer));
        }
    }
}
} // namespace

// The kind is compared as well as the text, so a quoted "#" is not mistaken for the symbol.
bool NextIsSymbol(CLexer& tokens, const char* symbol) {
    std::string token;
    return tokens.PeekToken(token) == LexerCode::kSymbol && token == symbol;
}

bool NextIsName(CLexer& tokens) {
    std::string token;
    return tokens.PeekToken(token) == LexerCode::kIdentifier;
}

// To be called between reads, not from inside a handler: CKeysAsked tests this pointer both when
// it starts and when it ends, and the two answers must agree for the collector to be restored.
void SetUnreadKeyReport(UnreadKeyReport report) { g_unreadKeyReport = report; }

// The include frame is taken before the file is loaded, so a circular include stops without
// opening the file again. The text, lexer, position and reading state are declared in order of
// dependence and destroyed in reverse.
void ReadDefinitionFile(CDefinitionDatabase& database, const CPath& path, DefinitionLoadContext& context,
                        DefinitionEntryHandler handler) {
    InitDefaultTokenSet();
    CIncludeFrame frame(path);
    const std::string text = LoadText(path, 1011);
    CTextLexer lexer(text, true);
    CDefinitionPosition position(path.GetText(), lexer);
    CFileReading reading(database, context, handler, lexer, FolderOf(path));
    reading.file = path.GetText();
    // One box per fault: a fault that already showed its box goes on up; any
    // other exception (a value that fails while evaluated) gets this one.
    try {
        ReadFileBody(reading);
    } catch (const CException_Abort&) {
        throw;
    } catch (const CException&) {
        DefinitionScriptFault(kReaderSource, 1175);
    }
}

namespace {
// A value that is one string or number literal ending its pair (the next
// token is ",", a name, "#" or the end) is read without compiling: the
// compiler would read it with the same literal reader and hand it back
// unchanged. Anything else is left unread for the compiler.
bool ReadPlainLiteral(CLexer& tokens, CVariant& value) {
    std::string token;
    const int32_t kind = tokens.PeekToken(token);
    if (kind != LexerCode::kString && kind != LexerCode::kInteger) return false;
    CLexerPosition start;
    tokens.GetPosition(start);
    ReadLiteralValue(tokens, value, false, false);
    if (!value.IsEmpty()) {
        // Peeking leaves the position (and the line a fault names) alone.
        const int32_t next = tokens.PeekToken(token);
        if (next == LexerCode::kEnd || next == LexerCode::kIdentifier ||
            (next == LexerCode::kSymbol && (token == "," || token == "#"))) {
            return true;
        }
    }
    // Reached when the literal is only the start of something longer: for 5 + 3 the 5 is read, "+"
    // follows, and the lexer goes back to the 5 so that the compiler sees the whole expression.
    tokens.SetPosition(start);
    value = CVariant();
    return false;
}
} // namespace

// Each value is evaluated as soon as it is read, and the command stores the result. An entry
// without parameters returns at once, but a name standing directly after it is taken as its first
// key and must be followed by "=".
void ReadEntryParams(CLexer& tokens, CCommand& command, CScriptEnvironment* environment) {
    if (!NextIsName(tokens)) return;
    for (;;) {
        std::string key;
        if (tokens.ReadIdentifier(key) != LexerCode::kOk)
            DefinitionSyntaxFault(kReaderSource, 1202, "a key name was expected, not " + NextTokenText(tokens));
        if (tokens.ExpectSymbol("=") != LexerCode::kOk)
            DefinitionSyntaxFault(kReaderSource, 1214, "\"=\" was expected after the key " + key + ", not " +
                                                           NextTokenText(tokens));
        CVariant value;
        // One literal and no more: of 5 + 3 only the 5 is taken, and the "+" stays for the caller,
        // where ReadFileBody stops on it.
        if (!environment) {
            ReadLiteralValue(tokens, value, false, false);
        } else if (!ReadPlainLiteral(tokens, value)) {
            const CExpression expression = CompileExpression(tokens, *environment, false);
            if (expression.IsEmpty())
                DefinitionSyntaxFault(kReaderSource, 1222, "a value does not compile: " + environment->GetErrorText());
            value = EvaluateExpression(*environment, expression);
        }
        command.AddParam(key, value);
        // A missing comma ends the list, which is how the next entry's name is told from another
        // key. After a comma a key must follow, except at the very end of the text, where a
        // trailing comma is accepted.
        if (!NextIsSymbol(tokens, ",")) return;
        tokens.SkipToken();
        if (tokens.IsEnd()) return;
    }
}

void ApplyDefaults(CCommand& command, const CDefaultsTable& defaults) {
    auto found = defaults.find(command.GetName());
    if (found != defaults.end()) CCommand::AddMissingParams(command, found->second);
}

// `rows` must consume at least one token per call, or the loop would not advance. A `directives`
// handler that returns zero must leave the tokens after "#" unread, since
// ReadSourceBasePathDirective then expects to find base_path there.
void ReadTableFile(const CPath& path, CDefinitionDatabase& database, DefinitionRowHandler rows,
                   DefinitionLoadContext& context, DefinitionDirectiveHandler directives) {
    InitDefaultTokenSet();
    const std::string text = LoadText(path, 846);
    CDefTokenSource source(text);
    const std::string folder = FolderOf(path);
    std::string base = folder;
    // The source and the local `base` start out equal; ReadSourceBasePathDirective later changes
    // both together.
    source.SetBaseFolder(base);
    CDefinitionPosition position(path.GetText(), source.Lexer());
    try {
        while (!source.Lexer().IsEnd()) {
            if (NextIsSymbol(source.Lexer(), "#")) {
                source.Lexer().SkipToken();
                if (!directives || !directives(database, source, context))
                    ReadSourceBasePathDirective(source, folder, base);
            } else {
                rows(database, source, base, context);
            }
        }
    } catch (const CException_Abort&) {
        // Passed on untouched, as in ReadDefinitionFile, so that one fault does not show two
        // boxes.
        throw;
    } catch (const CException&) {
        DefinitionScriptFault(kReaderSource, 886);
    }
}

// For "fire:3, ice:1" the loop stores fire as 3 and ice as 1, provided both skills are in the
// database already; skills therefore have to be loaded before texts that name them. An empty text
// leaves `levels` as it was.
void ParseSkillLevelList(const CDefinitionDatabase& database, const std::string& text,
                         std::map<std::string, int32_t>& levels) {
    if (text.empty()) return;
    InitDefaultTokenSet();
    CTextLexer lexer(text, true);
    std::string id;
    if (lexer.ReadIdentifier(id) != LexerCode::kOk)
        DefinitionSyntaxFault(kReaderSource, 909, "a skill id is expected in \"" + text + "\"");
    for (;;) {
        if (!database.skills.count(id)) {
            std::vector<std::string> known;
            for (const auto& skill : database.skills) known.push_back(skill.first);
            DefinitionSyntaxFault(kReaderSource, 912, DescribeUnknownName("no skill", id, known) + " in \"" + text + "\"");
        }
        if (lexer.ExpectSymbol(":") != LexerCode::kOk)
            DefinitionSyntaxFault(kReaderSource, 917, "\":\" and a level were expected after the skill " + id +
                                                          " in \"" + text + "\"");
        std::string digits;
        int32_t level = 0;
        // Two conditions in one: the token must be an integer, and its digits must also convert to
        // an int32_t.
        if (lexer.ReadInteger(digits) != LexerCode::kOk || !ParseDecimal(digits, level))
            DefinitionSyntaxFault(kReaderSource, 922, "the level of the skill " + id + " is no whole number in \"" +
                                                          text + "\"");
        // Checked against the caller's map, so a skill that was in `levels` before the call counts
        // as a duplicate too.
        if (levels.count(id))
            DefinitionSyntaxFault(kReaderSource, 928, "the skill " + id + " is listed twice in \"" + text + "\"");
        levels[id] = level;
        // The text may end only after a level. A trailing comma, as in "fire:3,", leads to the id
        // fault below, unlike in ReadEntryParams.
        if (lexer.IsEnd()) return;
        if (lexer.ExpectSymbol(",") != LexerCode::kOk)
            DefinitionSyntaxFault(kReaderSource, 936, "\",\" is missing between the skills of \"" + text + "\"");
        if (lexer.ReadIdentifier(id) != LexerCode::kOk)
            DefinitionSyntaxFault(kReaderSource, 909, "a skill id is expected in \"" + text + "\"");
    }
}
