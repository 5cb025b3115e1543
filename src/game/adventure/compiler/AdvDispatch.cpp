// The keyword tables and the reading of "@", "-" and "#" lines.
#include "core/CExtendedLexer.h"
#include "game/adventure/compiler/AdvCompileErrors.h"
#include "game/adventure/compiler/AdvNodes.h"
#include "game/adventure/compiler/AdvShared.h"
#include "game/adventure/compiler/CAdvScript.h"
#include "script/runtime/CScriptProgram.h"
#include "decor/steps/HostSteps.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>
#include <mutex>

namespace {
// Turns one source line into a call of the routine that compiles it. For "@" and "-" lines the
// arguments are read, merged with the base arguments, run through the constants and then given to
// DispatchInstruction, which tries the user instructions before the built-in keywords of the same
// table. "#" lines go through a separate map of member functions that work on the compiler object.
// The lexer's position is the shared state to watch: each path must leave it at the start of the
// next unread line, exactly once.
constexpr int kCore = AdvUnit::kCore;

// One table's keywords by the hash of their names, open addressing: a
// keyword is found once per line, and the ordered table's string compares
// down its tree cost more than reading the line's arguments.
class CKeywordIndex {
public:
    explicit CKeywordIndex(const AdvLineTable& table) {
        // The size is a power of two, so that "& (size - 1)" can stand for the remainder, and at
        // least four times the keyword count: 5 keywords need 20 slots and get 32. A quarter full
        // at most, the table always has an empty slot to end a search.
        size_t size = 16;
        while (size < table.size() * 4) size *= 2;
        m_slots.resize(size);
        for (const auto& [name, routine] : table) {
            size_t at = Hash(name) & (size - 1);
            while (m_slots[at].routine) at = (at + 1) & (size - 1);
            // A slot counts as taken when its routine is not null, so a keyword must be registered
            // with a real routine.
            m_slots[at] = {name, routine};
        }
    }
    // Null for no keyword of that name.
    AdvLineRoutine Find(std::string_view name) const {
        const size_t mask = m_slots.size() - 1;
        for (size_t at = Hash(name) & mask;; at = (at + 1) & mask) {
            const CSlot& slot = m_slots[at];
            // An empty slot holds a null routine, so this one return serves both the hit and the
            // miss.
            if (!slot.routine || slot.name == name) return slot.routine;
        }
    }

private:
    struct CSlot {
        std::string_view name; // the name in the ordered table, which outlives this index
        AdvLineRoutine routine = nullptr;
    };
    static size_t Hash(std::string_view name) {
        uint32_t hash = 2166136261u;
        // The cast to uint8_t gives bytes above 0x7F the same hash whether char is signed or not,
        // and the unsigned product wraps by definition.
        for (const char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
        return hash;
    }
    std::vector<CSlot> m_slots;
};

// index[i] belongs to lines[i], and both follow the values of EAdvTable. The index views the key
// strings held in `lines`, so a copy of this struct would still view the strings of its source.
struct CKeywordTables {
    AdvLineTable lines[3];
    std::vector<CKeywordIndex> index;
};

const CKeywordTables& KeywordTables() {
    // Built on first use, and the language runs this initialiser only once even with several
    // threads. The indexes are made after all four Register calls because each copies its table's
    // entries at that moment; a keyword registered later would not be found.
    static const CKeywordTables tables = [] {
        CKeywordTables t;
        RegisterAdvObjectLines(t.lines);
        RegisterAdvTextLines(t.lines);
        RegisterAdvPageLines(t.lines);
        RegisterAdvNodeLines(t.lines);
        for (const AdvLineTable& table : t.lines) t.index.emplace_back(table);
        return t;
    }();
    return tables;
}

const char* TableWord(EAdvTable table) {
    switch (table) {
    case EAdvTable::kFlip: return "@flip block line";
    case EAdvTable::kAction: return "@action block line";
    default: return "instruction";
    }
}
} // namespace

void CAdvScript::ParseInstructionLine(CExtendedLexer& lexer, CCodeBlock& page) {
    std::string text;
    if (lexer.ReadSymbol(text) != 0 || text != "@") AdvSyntaxError(kCore, 498, "an instruction line must begin with \"@\"");
    std::string name;
    if (lexer.ReadIdentifier(name) != 0) AdvSyntaxError(kCore, 503, "\"@\" must be followed by an instruction name");
    // The command that collects this line's arguments comes from `line`, so the reference below
    // must not outlive it.
    const CLineArguments line(*this);
    CCommand& arguments = line.Get();
    ParseInstructionArguments(lexer, name, arguments);
    // Base arguments go in before the constants are applied, so the constants also work on values
    // that came from #base_instruction. Both steps come before the lookup and so serve user
    // instructions and built-in keywords alike.
    MergeBaseArguments(EAdvTable::kInstruction, arguments);
    ApplyArgumentConstants(EAdvTable::kInstruction, arguments);
    if (!lexer.IsLineEnd()) AdvSyntaxError(kCore, 511, "text follows the arguments of @" + name);
    // A choice or an action keeps the face of the line before it.
    if (name != "select" && name != "action") ReleaseHeldFace(page);
    DispatchInstruction(EAdvTable::kInstruction, lexer, page, arguments);
}

// One "-" line of a block up to its dispatch: the symbol, the name, the
// arguments with base arguments and constants; `baseLine` is the first of
// the three error lines of its block kind.
void CAdvScript::ParseBlockLine(CExtendedLexer& lexer, EAdvTable table, CCommand& arguments, int baseLine) {
    // With baseLine 535 the three errors report 535, 540 and 548; with 575 they report 575, 580
    // and 588. The lexer stays at the end of this line, since DispatchInstruction does the moving
    // on.
    std::string text;
    if (lexer.ReadSymbol(text) != 0 || text != "-") AdvSyntaxError(kCore, baseLine, "a block line must begin with \"-\"");
    std::string name;
    if (lexer.ReadIdentifier(name) != 0) AdvSyntaxError(kCore, baseLine + 5, "\"-\" must be followed by a keyword");
    ParseInstructionArguments(lexer, name, arguments);
    MergeBaseArguments(table, arguments);
    ApplyArgumentConstants(table, arguments);
    if (!lexer.IsLineEnd()) AdvSyntaxError(kCore, baseLine + 13, "text follows the arguments of -" + name);
}

// Moves past empty lines and leading blanks to the next text and tells whether it begins with "-".
// The "-" itself stays unread for ParseBlockLine. Any other text ends the block and is left for
// the caller, and so does the end of the input.
bool AtBlockLine(CExtendedLexer& lexer) {
    while (!lexer.IsEnd()) {
        if (!lexer.IsLineEnd()) {
            lexer.SkipBlanks();
            return lexer.StartsWith("-");
        }
        lexer.NextLine();
    }
    return false;
}

int32_t CAdvScript::ParseActionBlockLine(CExtendedLexer& lexer, CCodeBlock& page) {
    // Stays 0 when no "-" line follows, which lets the caller notice an empty block.
    int32_t count = 0;
    while (AtBlockLine(lexer)) {
        const CLineArguments line(*this);
        CCommand& arguments = line.Get();
        ParseBlockLine(lexer, EAdvTable::kAction, arguments, 535);
        DispatchInstruction(EAdvTable::kAction, lexer, page, arguments);
        count = SaturatingIncrement(count);
    }
    return count;
}

void CAdvScript::ParseFlipBlockLine(CExtendedLexer& lexer, CCodeBlock& flipPage, CCodeBlock& messagePage) {
    const auto& users = m_userInstructions[static_cast<int>(EAdvTable::kFlip)];
    while (AtBlockLine(lexer)) {
        const CLineArguments line(*this);
        CCommand& arguments = line.Get();
        ParseBlockLine(lexer, EAdvTable::kFlip, arguments, 575);
        // A user instruction named "message" in the flip table takes the keyword over, and its
        // line then counts as an ordinary one.
        const bool message = arguments.GetName() == "message" && users.count("message") == 0;
        // A filled messagePage is the sign that the message line has been seen, so the caller must
        // pass it in empty, or the first ordinary line fails.
        if (!message && messagePage.GetInstructionCount() > 0)
            AdvSyntaxError(kCore, 600, "the message line must be the last line of its @flip block");
        DispatchInstruction(EAdvTable::kFlip, lexer, message ? messagePage : flipPage, arguments);
    }
}

void CAdvScript::ParseDirectiveLine(CExtendedLexer& lexer, CCodeBlock& page) {
    using Routine = void (CAdvScript::*)(CExtendedLexer&, CCodeBlock&);
    // Built once. A new directive needs an entry here, and its handler must leave the lexer on the
    // directive's own line.
    static const std::map<std::string, Routine> directives = {
        {"include", &CAdvScript::DirectiveInclude},
        {"define_effect", &CAdvScript::DirectiveDefineEffect},
        {"define_instruction", &CAdvScript::DirectiveDefineInstruction},
        {"define_skip", &CAdvScript::DirectiveDefineSkip},
        {"define_constant", &CAdvScript::DirectiveDefineConstant},
        {"base_instruction", &CAdvScript::DirectiveBaseInstruction},
        {"base_path", &CAdvScript::DirectiveBasePath},
        {"base_path_back", &CAdvScript::DirectiveTypedPath<kBack>},
        {"base_path_char", &CAdvScript::DirectiveTypedPath<kChar>},
        {"base_path_sprite", &CAdvScript::DirectiveTypedPath<kSprite>},
        {"base_path_se", &CAdvScript::DirectiveTypedPath<kSE>},
        {"base_path_bgm", &CAdvScript::DirectiveTypedPath<kBGM>},
        {"base_path_voice", &CAdvScript::DirectiveTypedPath<kVoice>},
        {"base_path_face", &CAdvScript::DirectiveTypedPath<kFace>},
        {"base_path_message_name", &CAdvScript::DirectiveTypedPath<kMessageName>},
        {"base_path_log_name", &CAdvScript::DirectiveTypedPath<kLogName>},
        {"base_define_instruction_file", &CAdvScript::DirectiveBaseDefineFile},
        {"script_version", &CAdvScript::DirectiveScriptVersion},
        {"voice_char_set", &CAdvScript::DirectiveVoiceCharSet},
        {"voice_char_inc", &CAdvScript::DirectiveVoiceCharInc},
        {"voice_scene", &CAdvScript::DirectiveVoiceScene},
    };
    std::string text;
    if (lexer.NextToken(text) != LexerCode::kSymbol || text != "#") AdvSyntaxError(kCore, 464, "a directive line must begin with \"#\"");
    std::string name;
    if (lexer.ReadIdentifier(name) != 0) AdvSyntaxError(kCore, 468, "\"#\" must be followed by a directive name");
    auto found = directives.find(name);
    if (found == directives.end()) AdvSyntaxError(kCore, 489, "#" + name + " is no directive");
    (this->*found->second)(lexer, page);
    // Runs after the handler, so the directive has already taken effect when leftover text raises
    // the error.
    if (!lexer.IsLineEnd()) AdvSyntaxError(kCore, 483, "text follows the directive #" + name);
    lexer.NextLine();
}

void CAdvScript::DispatchInstruction(EAdvTable table, CExtendedLexer& lexer, CCodeBlock& page, CCommand& arguments) {
    const auto& users = m_userInstructions[static_cast<int>(table)];
    auto user = users.find(arguments.GetName());
    if (user != users.end()) {
        // A copy, because the line's arguments are merged into the call; merging into the stored
        // definition would carry them over to its next use.
        CCommand call = user->second.call;
        CCommand::MergeParams(call, arguments);
        NoteReference(CAdvReference::EKind::kScript, user->second.file, call.GetName(), "a user instruction",
                      lexer.GetLine());
        if (user->second.thread) {
            char name[32];
            // The counter gives each thread its own name: 7 makes "@Instruction0007". Four digits
            // are a minimum, and even the longest int32_t fits the 32 characters.
            std::snprintf(name, sizeof name, "@Instruction%04d", m_userThreads);
            m_userThreads = SaturatingIncrement(m_userThreads);
            Append(page, std::make_unique<CThreadCreateStep>(name, user->second.file, call));
        } else {
            Append(page, MakeFarCall(user->second.file, call));
        }
        lexer.NextLine();
        return;
    }
    const AdvLineRoutine routine = KeywordTables().index[static_cast<size_t>(table)].Find(arguments.GetName());
    if (!routine)
        AdvSyntaxError(kCore, 685, arguments.GetName() + " is no " + TableWord(table) + " (nor a user instruction)");
    // A routine that has already moved the lexer past its lines sets this flag, and the NextLine
    // below is then left out so that no line is skipped. Block lines dispatched inside a routine
    // clear the flag again, so such a routine has to set it after its block has been read.
    m_lineConsumed = false;
    routine(*this, lexer, arguments, page);
    if (!m_lineConsumed) lexer.NextLine();
}
