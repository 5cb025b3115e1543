// The "#" lines: included files, named effects, user instructions,
// constants, base arguments, folders, the script version and voice counters.
#include "core/CExtendedLexer.h"
#include "core/CLexer.h"
#include "core/PathText.h"
#include "game/adventure/compiler/AdvCompileErrors.h"
#include "game/adventure/compiler/AdvNodes.h"
#include "game/adventure/compiler/AdvShared.h"
#include "game/adventure/compiler/CAdvScript.h"
#include "script/defs/LiteralReader.h"
#include "script/runtime/CScriptProgram.h"

namespace {
// Reads the operands of the "#" directives and keeps the results in the compiler object for the
// lines compiled afterwards. ParseDirectiveLine has already taken the "#" and the name; a handler
// here reads its operands and stays on the same line, because the caller then checks for leftover
// text and moves on. Definitions go into maps, with ReadTableSelector choosing the table where the
// directive takes an @name. Only an include and the script version change the page's code.
// AdvSyntaxError does not return, so the code after a check may rely on what was checked.
constexpr int kPage = AdvUnit::kPage;

// Looks without consuming, so the caller must still skip the token. The token kind is compared as
// well as the text, so a quoted string with the same characters does not count.
bool PeekSymbol(CExtendedLexer& lexer, const char* symbol) {
    std::string text;
    return lexer.PeekToken(text) == LexerCode::kSymbol && text == symbol;
}

// Everything but kAction lands in the flip table, so "@fade" and "@flip-fade" name the same effect
// and defining both is a duplicate.
EAdvEffectTable EffectTableOf(EAdvTable table) {
    return table == EAdvTable::kAction ? EAdvEffectTable::kAction : EAdvEffectTable::kFlip;
}

// One command literal after ","; `noComma` and `notCommand` are the lines.
CCommand ReadCommandOperand(CExtendedLexer& lexer, int noComma, int notCommand, const std::string& what) {
    if (lexer.ExpectSymbol(",") != 0) AdvSyntaxError(kPage, noComma, what + " needs \",\" and a command @Name(...)");
    CVariant value;
    ReadLiteralValue(lexer, value, false, false);
    if (value.GetCode() != kTypeCommand) AdvSyntaxError(kPage, notCommand, what + " must be given as a command @Name(...)");
    // Returns a copy, because the variant that holds the command ends with this function.
    return *value.GetCommand();
}
} // namespace

// "@name", "@flip-name" or "@action-name" (and "*" for the name where
// allowed); the "@" itself is read by the caller.
EAdvTable CAdvScript::ReadTableSelector(CExtendedLexer& lexer, std::string& name, bool allowStar, int noName,
                                        int noNameAfterKind, int badKind) {
    // Takes the error line as a parameter because it serves both positions, the name after "@" and
    // the name after "-". It can end without a return because AdvSyntaxError does not come back.
    auto readName = [&](int line) {
        std::string text;
        const int32_t kind = lexer.NextToken(text);
        if (kind == LexerCode::kIdentifier) return text;
        if (allowStar && kind == LexerCode::kSymbol && text == "*") return text;
        AdvSyntaxError(kPage, line, "an instruction or effect name must follow \"@\"");
    };
    // The first word is taken as the name until a "-" shows that it was the kind. "@fade" gives
    // name "fade" and kInstruction; "@action-fade" first reads "action", then moves it to `kind`
    // and reads "fade" as the name, giving kAction.
    name = readName(noName);
    if (!PeekSymbol(lexer, "-")) return EAdvTable::kInstruction;
    lexer.SkipToken();
    const std::string kind = name;
    name = readName(noNameAfterKind);
    if (kind == "action") return EAdvTable::kAction;
    if (kind == "flip") return EAdvTable::kFlip;
    AdvSyntaxError(kPage, badKind, "\"" + kind + "-\" selects no table (flip- or action-)");
}

// The included file compiles into the same page block, so the current page is closed with an end
// marker before it and opened again with a start marker after it. Swapping these steps would put
// the included code between the wrong markers.
void CAdvScript::DirectiveInclude(CExtendedLexer& lexer, CCodeBlock& page) {
    const CPath file = ReadPathArgument(lexer);
    AppendPageEndMarker(page);
    CompileIncludeFile(file, page);
    AppendPageStartMarker(page);
}

void CAdvScript::DirectiveDefineEffect(CExtendedLexer& lexer, CCodeBlock&) {
    const CPath file = ReadPathArgument(lexer);
    if (lexer.ExpectSymbol(",") != 0) AdvSyntaxError(kPage, 813, "#define_effect needs \",\" after the file");
    if (lexer.ExpectSymbol("@") != 0) AdvSyntaxError(kPage, 815, "#define_effect names the effect as @name");
    std::string name;
    const EAdvTable table = ReadTableSelector(lexer, name, false, 818, 831, 835);
    const CCommand command = ReadCommandOperand(lexer, 839, 843, "the effect " + name);
    const EAdvEffectTable effects = EffectTableOf(table);
    CAdvEffectTable& known = Effects(effects);
    // The duplicate check has to come before the store, since operator[] would silently replace
    // the earlier effect.
    if (known.count(name) != 0) AdvSyntaxError(kPage, 848, "the effect " + name + " is already defined");
    known[name] = CAdvEffect{file, command};
}

void CAdvScript::DirectiveDefineInstruction(CExtendedLexer& lexer, CCodeBlock&) {
    std::string text;
    if (lexer.ReadString(text) != 0) AdvSyntaxError(kPage, 926, "#define_instruction begins with a file name in double quotes");
    // An empty file name stands for the file set by #base_define_instruction_file, and other names
    // are resolved against the base path. The path is copied into the definition, so changing
    // either setting later leaves instructions already defined as they were.
    const CPath file = text.empty() ? m_defaultInstructionFile : CPath(ResolveFile(m_basePath, text, kPage, 926));
    if (lexer.ExpectSymbol(",") != 0) AdvSyntaxError(kPage, 934, "#define_instruction needs \",\" after the file");
    if (lexer.ExpectSymbol("@") != 0) AdvSyntaxError(kPage, 938, "#define_instruction names the instruction as @name");
    std::string name;
    const EAdvTable table = ReadTableSelector(lexer, name, false, 941, 952, 956);
    if (lexer.ExpectSymbol(",") != 0) AdvSyntaxError(kPage, 961, "#define_instruction needs \",\" before call or thread");
    std::string how;
    if (lexer.ReadIdentifier(how) != 0) AdvSyntaxError(kPage, 967, "#define_instruction needs call or thread");
    if (how != "call" && how != "thread") AdvSyntaxError(kPage, 971, "\"" + how + "\" is neither call nor thread");
    const bool thread = how == "thread";
    // Checked once both the table and the word are known. "@flip-name" and plain "@name" accept
    // only call.
    if (thread && table != EAdvTable::kAction)
        AdvSyntaxError(kPage, 973, "only @action- instructions may run as threads (" + name + ")");
    const CCommand call = ReadCommandOperand(lexer, 977, 983, "the instruction " + name);
    auto& users = m_userInstructions[static_cast<int>(table)];
    if (users.count(name) != 0) AdvSyntaxError(kPage, 987, "the instruction " + name + " is already defined");
    users[name] = CAdvUserInstruction{file, call, thread};
}

// Skips have a single table of their own, so the name is a bare identifier with no "@" and no
// flip- or action- prefix.
void CAdvScript::DirectiveDefineSkip(CExtendedLexer& lexer, CCodeBlock&) {
    const CPath file = ReadPathArgument(lexer);
    if (lexer.ExpectSymbol(",") != 0) AdvSyntaxError(kPage, 1030, "#define_skip needs \",\" after the file");
    std::string name;
    if (lexer.ReadIdentifier(name) != 0) AdvSyntaxError(kPage, 1035, "#define_skip needs a name");
    const CCommand command = ReadCommandOperand(lexer, 1056, 1060, "the skip " + name);
    CAdvEffectTable& skips = Effects(EAdvEffectTable::kSkip);
    if (skips.count(name) != 0) AdvSyntaxError(kPage, 1065, "the skip " + name + " is already defined");
    skips[name] = CAdvEffect{file, command};
}

void CAdvScript::DirectiveDefineConstant(CExtendedLexer& lexer, CCodeBlock&) {
    if (lexer.ExpectSymbol("@") != 0) AdvSyntaxError(kPage, 1112, "#define_constant names the instruction as @name or @*");
    std::string name;
    // The star is allowed here, so "@*" is stored under the key "*" of the instruction table and
    // "@action-*" under the same key of the action table.
    const EAdvTable table = ReadTableSelector(lexer, name, true, 1115, 1129, 1124);
    auto& constants = m_constants[static_cast<int>(table)];
    if (constants.count(name) != 0) AdvSyntaxError(kPage, 1134, "the constants of " + name + " are already defined");
    // operator[] creates the empty entry and ReadConstantTable fills it in place, which is why the
    // duplicate check above must run first.
    ReadConstantTable(lexer, constants[name]);
}

void CAdvScript::DirectiveBaseInstruction(CExtendedLexer& lexer, CCodeBlock&) {
    if (lexer.ExpectSymbol("@") != 0) AdvSyntaxError(kPage, 1195, "#base_instruction names the instruction as @name");
    std::string name;
    std::string text;
    // Only peeks; ReadTableSelector reads the same token again as the name.
    if (lexer.PeekToken(text) != LexerCode::kIdentifier) AdvSyntaxError(kPage, 1198, "#base_instruction needs an instruction name");
    const EAdvTable table = ReadTableSelector(lexer, name, false, 1198, 1211, 1215);
    CCommand arguments;
    ParseInstructionArguments(lexer, name, arguments);
    auto& bases = m_baseArguments[static_cast<int>(table)];
    // A repeated #base_instruction is no error, unlike the define directives: its arguments are
    // merged into the entry already stored for that name and table.
    auto found = bases.find(name);
    if (found == bases.end()) {
        bases.emplace(name, arguments);
    } else {
        CCommand::MergeParams(found->second, arguments);
    }
}

void CAdvScript::DirectiveBaseDefineFile(CExtendedLexer& lexer, CCodeBlock&) {
    m_defaultInstructionFile = ReadPathArgument(lexer);
}

// Folders are resolved against the script's folder and not against the current base path, so a
// second #base_path does not build on the first. An empty text selects the script's folder itself.
// A resolved folder that lacks a closing backslash gets one.
std::string CAdvScript::ReadFolderOperand(CExtendedLexer& lexer, int missingLine) {
    std::string text;
    if (lexer.ReadString(text) != 0) AdvSyntaxError(kPage, missingLine, "a folder name in double quotes is needed here");
    if (text.empty()) return m_scriptFolder;
    std::string folder = ResolveFile(m_scriptFolder, text, kPage, missingLine);
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

void CAdvScript::DirectiveBasePath(CExtendedLexer& lexer, CCodeBlock&) {
    m_basePath = ReadFolderOperand(lexer, 1259);
    // Every typed folder is reset too, so #base_path must come before the base_path_... lines; one
    // given earlier is lost.
    for (std::string& folder : m_typedFolders) folder = m_basePath;
}

template <int kFolder>
void CAdvScript::DirectiveTypedPath(CExtendedLexer& lexer, CCodeBlock&) {
    static constexpr int kLines[kTypedFolderCount] = {1277, 1285, 1293, 1301, 1309, 1317, 1325, 1333, 1341};
    m_typedFolders[kFolder] = ReadFolderOperand(lexer, kLines[kFolder]);
}

void CAdvScript::DirectiveScriptVersion(CExtendedLexer& lexer, CCodeBlock&) {
    // -1 means that no version has been declared yet in this compile.
    if (m_declaredVersion != -1) AdvSyntaxError(kPage, 1348, "#script_version may be given once per compile (Instruction.txt included)");
    std::string text;
    if (lexer.ReadInteger(text) != 0) AdvSyntaxError(kPage, 1353, "#script_version needs an integer");
    const int32_t version = ParseCount(text);
    m_declaredVersion = m_pageVersion = version;
    // The start marker of the open page is already in the code and carries the version known at
    // that time, so it is rebuilt with the new one. Replacing it in place keeps the positions of
    // the instructions after it. Without an open start marker only the members change.
    if (m_openStartPage) {
        m_markerVersion = version;
        m_openStartPage->ReplaceInstruction(
            m_openStartIndex, MakePageStart(m_scriptPath, m_markerVersion, m_pageName, m_numbers.segment));
    }
}

void CAdvScript::DirectiveVoiceCharSet(CExtendedLexer& lexer, CCodeBlock&) {
    std::string id;
    if (lexer.ReadString(id) != 0) AdvSyntaxError(kPage, 1401, "#voice_char_set needs a character id in double quotes");
    if (lexer.ExpectSymbol(",") != 0) AdvSyntaxError(kPage, 1403, "#voice_char_set needs \",\" and a number");
    std::string text;
    if (lexer.ReadInteger(text) != 0) AdvSyntaxError(kPage, 1406, "#voice_char_set needs a counter (a whole number)");
    const int32_t value = ParseCount(text);
    if (!m_story.IsCharacter(id)) AdvSyntaxError(kPage, 1409, "\"" + id + "\" is no character");
    // Overwrites any earlier count of this character and leaves m_totalVoices alone.
    m_voiceCounters[id] = value;
}

void CAdvScript::DirectiveVoiceCharInc(CExtendedLexer& lexer, CCodeBlock&) {
    std::string id;
    if (lexer.ReadString(id) != 0) AdvSyntaxError(kPage, 1423, "#voice_char_inc needs a character id in double quotes");
    if (!m_story.IsCharacter(id)) AdvSyntaxError(kPage, 1426, "\"" + id + "\" is no character");
    // emplace inserts 1 for a character not counted yet and otherwise leaves the entry untouched
    // with `added` false. After a #voice_char_set to 5 the next increment gives 6; with no set
    // before it, the first gives 1. The total over all characters grows in both cases.
    auto [entry, added] = m_voiceCounters.emplace(id, 1);
    if (!added) entry->second = SaturatingIncrement(entry->second);
    m_totalVoices = SaturatingIncrement(m_totalVoices);
}

void CAdvScript::DirectiveVoiceScene(CExtendedLexer& lexer, CCodeBlock&) {
    // Reads straight into the member, so each #voice_scene replaces the text of the one before.
    if (lexer.ReadString(m_voiceScene) != 0) AdvSyntaxError(kPage, 1442, "#voice_scene needs a text in double quotes");
}

// The template body lives in this source file while AdvDispatch.cpp takes the addresses of these
// handlers, so each folder needs its explicit instantiation here. Without it the directive table
// does not link.
template void CAdvScript::DirectiveTypedPath<CAdvScript::kBack>(CExtendedLexer&, CCodeBlock&);
template void CAdvScript::DirectiveTypedPath<CAdvScript::kChar>(CExtendedLexer&, CCodeBlock&);
template void CAdvScript::DirectiveTypedPath<CAdvScript::kSprite>(CExtendedLexer&, CCodeBlock&);
template void CAdvScript::DirectiveTypedPath<CAdvScript::kSE>(CExtendedLexer&, CCodeBlock&);
template void CAdvScript::DirectiveTypedPath<CAdvScript::kBGM>(CExtendedLexer&, CCodeBlock&);
template void CAdvScript::DirectiveTypedPath<CAdvScript::kVoice>(CExtendedLexer&, CCodeBlock&);
template void CAdvScript::DirectiveTypedPath<CAdvScript::kFace>(CExtendedLexer&, CCodeBlock&);
template void CAdvScript::DirectiveTypedPath<CAdvScript::kMessageName>(CExtendedLexer&, CCodeBlock&);
template void CAdvScript::DirectiveTypedPath<CAdvScript::kLogName>(CExtendedLexer&, CCodeBlock&);
