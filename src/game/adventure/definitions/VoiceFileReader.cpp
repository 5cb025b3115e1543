// The voice file: "#base_path", then type, group and unit blocks.
#include "core/CException.h"
#include "core/CTextLexer.h"
#include "core/TokenSet.h"
#include "game/adventure/definitions/CVoiceDefinitions.h"
#include "game/adventure/definitions/StoryFaults.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionPaths.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Because this never returns, code after a failed check can use the value it read without an else
// branch.
[[noreturn]] void Fault(int line, const std::string& cause) { StorySyntaxFault(kVoiceDefinitionsFile, line, cause); }

void ReadString(CLexer& lexer, std::string& text, int line, const char* what) {
    if (lexer.ReadString(text) != LexerCode::kOk) Fault(line, std::string("expected ") + what + " (a quoted string)");
}

void ReadComma(CLexer& lexer, int line, const char* after) {
    if (lexer.ExpectSymbol(",") != LexerCode::kOk) Fault(line, std::string("no \",\" after ") + after);
}

// Where the entries of a voice file resolve their files: the folder of the
// last #base_path, and the paths resolved so far. Units mostly share their
// plate and sample, so each text is resolved (and held) once.
struct CVoiceFileState {
    std::string base;
    std::unordered_map<std::string, CPath> resolved;

    // The cache key is base, a NUL character and the name. The base belongs in it because a later
    // #base_path can send the same name to another folder, and the NUL keeps base "a" with name
    // "bc" apart from base "ab" with name "c". The returned reference survives later insertions,
    // as unordered_map does not move its elements when it grows.
    const CPath& Resolve(const std::string& name) {
        std::string key = base;
        key += '\0';
        key += name;
        auto found = resolved.find(key);
        if (found == resolved.end()) found = resolved.emplace(std::move(key), ResolveDefinitionPath(base, name)).first;
        return found->second;
    }
};

// A run of decimal digits: saturates instead of overflowing, then clamps.
int32_t ReadVolumeDigits(CLexer& lexer) {
    std::string digits;
    if (lexer.ReadInteger(digits) != LexerCode::kOk) Fault(311, "a volume is digits followed by \"%\"");
    int64_t value = 0;
    for (char c : digits) {
        // Any character but a digit, such as a sign, is refused here, so the value never goes
        // below zero.
        if (c < '0' || c > '9') Fault(313, "a volume is whole digits followed by \"%\"");
        // Capping at 1000 after each digit keeps the product small however long the run is: "250"
        // goes 2, 25, 250 and is clamped to 100 at the end, while "99999" goes 9, 99, 999, 1000,
        // 1000 and also ends at 100.
        value = std::min<int64_t>(value * 10 + (c - '0'), 1000);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, 100));
}

// An entry is a type word, a comma and a sample file. The whole entry is read before its word is
// judged, so a malformed entry reports its syntax first.
void ReadTypeEntry(CLexer& lexer, CVoiceDefinitions& voices, CVoiceFileState& state) {
    std::string word, file;
    ReadString(lexer, word, 212, "a voice type");
    ReadComma(lexer, 215, "the voice type");
    ReadString(lexer, file, 219, "a sample file");
    if (word != "Background") Fault(413, "no voice type \"" + word + "\" (Background)");
    // Checked before the assignment below, which would silently replace the earlier sample.
    if (voices.types.count(kBackgroundVoiceType)) Fault(224, "the voice type " + word + " is defined twice");
    voices.types[kBackgroundVoiceType] = state.Resolve(ReplaceMarker(file, "[ID]", word));
}

void ReadGroupEntry(CLexer& lexer, CVoiceDefinitions& voices, CVoiceFileState& state) {
    std::string word, file;
    ReadString(lexer, word, 248, "a voice group");
    ReadComma(lexer, 251, "the voice group");
    ReadString(lexer, file, 255, "a sample file");
    // Code 0 stands for an unknown word, so no real group may use it. The code is the key of the
    // groups table, while the word itself takes the place of [ID] in the file text.
    const int32_t code = VoiceGroupCode(word);
    if (code == 0) Fault(427, "no voice group \"" + word + "\" (Male, Female, Other)");
    if (voices.groups.count(code)) Fault(260, "the voice group " + word + " is defined twice");
    voices.groups[code] = state.Resolve(ReplaceMarker(file, "[ID]", word));
}

// The fields come in a fixed order: id, group, volume, name, plate, sample, visible. For example
// "u1", "Male", 80%, "[ID]", "plate.png", "voice.ogg", true gives a unit of the male group with
// volume 0.8, shown under the name "u1".
void ReadUnitEntry(CLexer& lexer, CVoiceDefinitions& voices, CVoiceFileState& state) {
    CVoiceUnitDefinition unit;
    std::string group, plate, sample;
    ReadString(lexer, unit.id, 294, "a unit id");
    ReadComma(lexer, 297, "the unit id");
    ReadString(lexer, group, 302, "a voice group");
    ReadComma(lexer, 305, "the voice group");
    const int32_t volume = ReadVolumeDigits(lexer);
    if (lexer.ExpectSymbol("%") != LexerCode::kOk) Fault(313, "a volume is whole digits followed by \"%\"");
    ReadComma(lexer, 319, "the volume");
    ReadString(lexer, unit.name, 324, "a display name");
    ReadComma(lexer, 327, "the display name");
    ReadString(lexer, plate, 332, "a name plate file");
    ReadComma(lexer, 335, "the name plate");
    ReadString(lexer, sample, 340, "a sample file");
    ReadComma(lexer, 343, "the sample");
    std::string token;
    const int32_t kind = lexer.NextToken(token);
    if (IsLexerError(kind)) Fault(349, "the visible value cannot be read");
    // Only the bare words true and false are flags. A quoted "true" is a string token and is
    // stored as a condition below.
    if (kind == LexerCode::kIdentifier) {
        if (token == "true") {
            unit.visible = true;
        } else if (token == "false") {
            unit.visible = false;
        } else {
            Fault(357, "visible is true, false or a quoted condition, not " + token);
        }
    } else if (kind == LexerCode::kString) {
        // A conditional unit starts hidden and keeps its condition as text; nothing is evaluated
        // while reading.
        unit.visible = false;
        unit.condition = token;
    } else {
        Fault(367, "visible is true, false or a quoted condition");
    }
    // AddUnit drops a second unit of the same id without a word, so the duplicate has to be
    // reported here.
    if (voices.units.count(unit.id)) Fault(372, "the voice unit \"" + unit.id + "\" is defined twice");
    unit.group = VoiceGroupCode(group);
    if (unit.group == 0) Fault(427, "no voice group \"" + group + "\" (Male, Female, Other)");
    // Dividing by 100.0 keeps the fraction, 75 becoming 0.75; an integer division would turn every
    // volume below 100 into 0.
    unit.volume = volume / 100.0;
    // The marker is filled in only now, when the id is known to be new, and before the unit is
    // moved into the tables.
    unit.name = ReplaceMarker(unit.name, "[ID]", unit.id);
    unit.namePlate = state.Resolve(ReplaceMarker(plate, "[ID]", unit.id));
    unit.sample = state.Resolve(ReplaceMarker(sample, "[ID]", unit.id));
    voices.AddUnit(std::move(unit));
}

using EntryReader = void (*)(CLexer&, CVoiceDefinitions&, CVoiceFileState&);

// Shared by the three block kinds, which differ only in the entry reader passed in. Entries follow
// one another without a separator, and the end of the text closes a block just as "}" does.
void ReadBlock(CLexer& lexer, CVoiceDefinitions& voices, CVoiceFileState& state, int braceLine, EntryReader entry) {
    if (lexer.ExpectSymbol("{") != LexerCode::kOk) Fault(braceLine, "no \"{\" after the block's name");
    for (;;) {
        if (lexer.IsEnd()) return;
        std::string token;
        // Only peeked at, because any other token is the start of the next entry and must stay for
        // the reader.
        if (lexer.PeekToken(token) == LexerCode::kSymbol && token == "}") {
            lexer.SkipToken();
            return;
        }
        entry(lexer, voices, state);
    }
}

} // namespace

// Adds to the tables without emptying them, so a type, group or unit left from an earlier load
// counts as defined twice unless Clear has run. Blocks may come in any order and repeat.
void CVoiceDefinitions::Load(const CPath& path) {
    InitDefaultTokenSet();
    const std::string text = LoadStoryText(path, kVoiceDefinitionsFile, 106);
    CTextLexer lexer(text, true);
    CDefinitionPosition position(path.GetText(), lexer);
    const std::string folder = StoryFolderOf(path);
    // Until the first #base_path, files resolve from the story file's own folder.
    CVoiceFileState state{folder, {}};
    try {
        while (!lexer.IsEnd()) {
            std::string token;
            const int32_t kind = lexer.NextToken(token);
            if (kind == LexerCode::kSymbol && token == "#") {
                // Each directive is given the story folder, not the previous base, so directives
                // do not build on one another. Entries already read keep their resolved paths.
                state.base = ReadBasePathDirective(lexer, folder);
            } else if (kind == LexerCode::kIdentifier && token == "type") {
                ReadBlock(lexer, *this, state, 129, ReadTypeEntry);
            } else if (kind == LexerCode::kIdentifier && token == "group") {
                ReadBlock(lexer, *this, state, 149, ReadGroupEntry);
            } else if (kind == LexerCode::kIdentifier && token == "unit") {
                ReadBlock(lexer, *this, state, 169, ReadUnitEntry);
            } else {
                Fault(187, "expected #base_path, type, group or unit, not \"" + token + "\"");
            }
        }
    } catch (const CException_Abort&) {
        // An abort passes through unchanged; the wider handler below would replace it with a
        // script fault.
        throw;
    } catch (const CException&) {
        // Nothing is rolled back: entries read before the failure stay in the tables.
        StoryScriptFault(kVoiceDefinitionsFile, 194);
    }
}
