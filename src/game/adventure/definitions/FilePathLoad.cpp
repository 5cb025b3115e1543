// "FilePath.txt", the Data file's scopes and the start-up loads built on them.
#include "core/CException.h"
#include "core/CFile.h"
#include "core/CTextLexer.h"
#include "core/TokenSet.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/StoryFaults.h"
#include "game/campaign/CPlayRecord.h"
#include "game/campaign/CShareData.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionPaths.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CCompileContext.h"
#include "script/runtime/VectorDimensions.h"

namespace {

[[noreturn]] void RowFault(int line, const std::string& cause) { StorySyntaxFault(kFilePathFile, line, cause); }
[[noreturn]] void ScopeFault(int line, const std::string& cause) {
    StorySyntaxFault(kVariableScopesFile, line, cause);
}

// Reads pairs of a quoted row id and a quoted file, such as "Voice", "voice.txt", with "#"
// directives between them. A directive is always resolved against the index file's own folder, not
// against the base of the directive before it, and holds for the rows after it until the next one.
void ReadRows(CFileDefinitions& table, CLexer& lexer, const std::string& folder) {
    std::string base = folder;
    while (!lexer.IsEnd()) {
        std::string token;
        // Only peeked at, since a token other than "#" is the row id that ReadString has to read
        // below.
        if (lexer.PeekToken(token) == LexerCode::kSymbol && token == "#") {
            lexer.SkipToken();
            base = ReadBasePathDirective(lexer, folder);
            continue;
        }
        std::string id, file;
        if (lexer.ReadString(id) != LexerCode::kOk) RowFault(77, "a row starts with a quoted row id");
        if (lexer.ExpectSymbol(",") != LexerCode::kOk) RowFault(80, "no \",\" after the row id " + id);
        if (lexer.ReadString(file) != LexerCode::kOk) RowFault(84, "the file of " + id + " must be a quoted name");
        // The id is put in before the path is resolved, so the row "Voice" with the file
        // "[ID].txt" names "Voice.txt" under the current base.
        file = ReplaceMarker(file, "[ID]", id);
        const int row = CFileDefinitions::FindRow(id);
        if (row < 0) RowFault(108, "no row \"" + id + "\"");
        const auto which = static_cast<CFileDefinitions::ERow>(row);
        // An empty path stands for a row not given yet. The table therefore has to be cleared
        // before it is loaded again, or the first row of the second load is taken for a duplicate.
        if (!table.Get(which).IsEmpty()) RowFault(110, "the row " + id + " is given twice");
        table.Set(which, ResolveDefinitionPath(base, file));
    }
}

// Reads what follows the scope word, in the form type, "$", name, optional sizes, optional "="
// with a value, then ";". The member is added on the last line, after every check, so a faulty
// declaration leaves nothing in the scope.
void ReadDeclaration(CLexer& lexer, CScriptStruct& scope, const CFilePathRegistry& registry) {
    std::string word;
    if (lexer.ReadIdentifier(word) != LexerCode::kOk) ScopeFault(196, "a declaration starts with its type");
    CTypeInfo type = ParseType(lexer, word, nullptr, false);
    if (lexer.ExpectSymbol("$") != LexerCode::kOk) ScopeFault(199, "no \"$\" before the variable name");
    std::string name;
    if (lexer.ReadIdentifier(name) != LexerCode::kOk) ScopeFault(201, "no variable name after \"$\"");
    std::vector<int32_t> dimensions;
    ParseArrayDimensions(lexer, type, dimensions);
    CVariant value;
    std::string next;
    if (lexer.PeekToken(next) == LexerCode::kSymbol && next == "=") {
        lexer.SkipToken();
        CCompileContext context(nullptr, nullptr, nullptr, kStageHostKind);
        ParseInitializer(value, &context, lexer);
        if (value.IsEmpty()) ScopeFault(214, "the initializer of $" + name + " gives no value");
    } else {
        // With no initializer the value starts as the plain value of the type and is then given
        // the declared sizes, so that it passes the same type and size checks as a written one.
        value = CVariant(type);
        ApplyVectorDimensions(dimensions, type, value);
    }
    if (lexer.ExpectSymbol(";") != LexerCode::kOk) ScopeFault(226, "no \";\" after the declaration of $" + name);
    if (type.GetCode() == kTypeEmpty) ScopeFault(230, "$" + name + " has no type");
    if (type.GetCode() == kTypeVoid) ScopeFault(232, "$" + name + " cannot be void");
    // A variant variable takes a value of any type. For the others the types must be the same, as
    // nothing here converts the value.
    if (type.GetCode() != kTypeVariant && !CTypeInfo::IsSame(value.GetType(), type)) {
        ScopeFault(236, "the initial value of $" + name + " is not of its type");
    }
    // Names are unique across the three scopes; the line tells the scope
    // the second declaration was meant for.
    if (registry.scopes.share.HasMember(name) || registry.scopes.play.HasMember(name) || registry.temp.HasMember(name)) {
        // The scopes are told apart by address, so `scope` has to be one of the registry's own
        // three objects and not a copy.
        const int line = &scope == &registry.scopes.share ? 239 : &scope == &registry.scopes.play ? 241 : 243;
        ScopeFault(line, "$" + name + " is declared already");
    }
    if (!MatchesVectorDimensions(dimensions, value)) ScopeFault(247, "the value of $" + name + " has other sizes");
    scope.FindOrAdd(name).Set(type, value);
}

} // namespace

// Adds rows to the table as it stands, without clearing it. The abort clause comes first so that
// an abort reaches the caller unchanged instead of being reported as a script fault.
void CFileDefinitions::Load(const CPath& path) {
    InitDefaultTokenSet();
    const std::string text = LoadStoryText(path, kFilePathFile, 126);
    CTextLexer lexer(text, true);
    CDefinitionPosition position(path.GetText(), lexer);
    try {
        ReadRows(*this, lexer, StoryFolderOf(path));
    } catch (const CException_Abort&) {
        throw;
    } catch (const CException&) {
        StoryScriptFault(kFilePathFile, 154);
    }
}

// Empties all three scopes first, so a reload drops earlier declarations and their values and does
// not trip the duplicate check.
void LoadVariableScopes(CFilePathRegistry& registry, const CPath& path) {
    registry.scopes.Clear();
    registry.temp = CScriptStruct();
    InitDefaultTokenSet();
    InstallScriptCompiler();
    const std::string text = LoadStoryText(path, kVariableScopesFile, 133);
    CTextLexer lexer(text, true);
    CDefinitionPosition position(path.GetText(), lexer);
    try {
        for (;;) {
            std::string word;
            const int32_t kind = lexer.NextToken(word);
            // The end of the text is accepted only here, between declarations. A text that stops
            // inside one faults in ReadDeclaration.
            if (kind == LexerCode::kEnd) return;
            if (IsLexerError(kind)) ScopeFault(151, "the scope word cannot be read");
            if (kind != LexerCode::kIdentifier) ScopeFault(177, "a declaration starts with share, play or temp");
            CScriptStruct* scope = word == "share" ? &registry.scopes.share
                                   : word == "play" ? &registry.scopes.play
                                   : word == "temp" ? &registry.temp
                                                    : nullptr;
            if (!scope) ScopeFault(172, "no scope \"" + word + "\" (share, play, temp)");
            ReadDeclaration(lexer, *scope, registry);
        }
    } catch (const CException_Abort&) {
        throw;
    } catch (const CException&) {
        StoryScriptFault(kVariableScopesFile, 184);
    }
}

// The first path wins when it can be opened, OpenRead giving 0 on success. The second is returned
// without a probe, so a caller that must bear a missing index has to test it, as LoadStoryVoices
// does.
CPath FindFilePathIndex() {
    const CPath custom("ZELTolvane/Event/FilePath.txt");
    CFile probe;
    if (probe.OpenRead(custom, true) == 0) return custom;
    return CPath("ZELEvent/Define/FilePath.txt");
}

// Fills only the rows and the voices. With no index file it returns quietly and both tables stay
// empty, where LoadFilePathRegistry goes straight to the load.
void LoadStoryVoices(CFilePathRegistry& registry) {
    registry.files.Clear();
    registry.voices.Clear();
    const CPath index = FindFilePathIndex();
    CFile probe;
    if (probe.OpenRead(index, true) != 0) return;
    // The probe only tests that the file opens; it is closed before Load reads the same path.
    probe.Close();
    registry.files.Load(index);
    registry.voices.Load(registry.files.Get(CFileDefinitions::kVoice));
}

// The order matters. The rows come first because each later path is taken from them, and the
// variable scopes are read before the share and play data are reset from them. The share data is
// reset before the play record, which is handed it. Either may be null and is then skipped. The
// gallery rows are not read here but by LoadGalleryDefinitions, which relies on the rows filled
// here.
void LoadFilePathRegistry(CFilePathRegistry& registry, CShareData* share, CPlayRecord* play) {
    registry.files.Clear();
    registry.files.Load(FindFilePathIndex());
    LoadVariableScopes(registry, registry.files.Get(CFileDefinitions::kData));
    const CStorySource source{&registry.definitions, &registry.scopes};
    if (share) share->Reset(&registry.scopes, &registry.definitions);
    if (play) play->Reset(share, &source);
    registry.voices.Clear();
    registry.voices.Load(registry.files.Get(CFileDefinitions::kVoice));
    CAdvDefinitions& adventure = registry.adventure;
    adventure.Clear();
    // Set after the clear and before the first table is read, so that the row readers find the
    // voice units, loaded just above, through `adventure`.
    adventure.voices = &registry.voices;
    const CFileDefinitions& files = registry.files;
    ReadDefinitionTable(files.Get(CFileDefinitions::kStyle), adventure, ReadStyleRow);
    ReadDefinitionTable(files.Get(CFileDefinitions::kResourceSE), adventure, ReadSERow);
    ReadDefinitionTable(files.Get(CFileDefinitions::kResourceBGM), adventure, ReadBGMRow);
    ReadDefinitionTable(files.Get(CFileDefinitions::kChar), adventure, ReadCharacterRow);
    ReadDefinitionTable(files.Get(CFileDefinitions::kWindow), adventure, ReadMessageWindowRow);
    ReadDefinitionTable(files.Get(CFileDefinitions::kEpisode), adventure, ReadEpisodeRow);
}
