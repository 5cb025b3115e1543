// Command argument lists, base instructions, named arguments and their
// value kinds, and the name validators.
#include "core/CException.h"
#include "core/CLexer.h"
#include "core/DataPath.h"
#include "core/Easing.h"
#include "core/NearestNames.h"
#include "core/PathText.h"
#include "core/SjisString.h"
#include "graphics/pixel/CBlendOp.h"
#include "script/runtime/DecorPaths.h"
#include "script/value/CDecorRef.h"
#include "script/compiler/CompilerInternal.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/ExprNodes.h"
#include "script/value/CCommand.h"
#include "script/value/VariantOperators.h"

#include <cstring>

namespace {
using CompileUnit::kNames;
using CompileUnit::kReaders;

// Comparing fixed ranges keeps the result independent of the C locale, and the unsigned parameter
// keeps bytes from 0x80 up out of all three ranges.
bool IsAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// One error number per kind of rejected character, so the same walk reports differently for each
// validator. The callers fill it by position, so the field order must not change. They pass 0 for
// a character that their accepted set already contains, since that slot can't be reached.
struct CValidatorLines {
    int leadAtEnd, comma, star, space, tab, lineEnd, other;
};

// Walks a name: double-byte characters are accepted whole; `extra` lists
// the accepted single-byte characters besides letters and digits.
void ValidateText(const std::string& text, const char* extra, const CValidatorLines& lines) {
    // Empty text passes, because there is nothing to reject. A caller that needs at least one
    // character has to test for it first, as ValidateDecorName does.
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsSjisLeadByte(c)) {
            // A lead byte in the last position has no second half. Without this test the skip
            // below would step past the end and accept half a character.
            if (i + 1 >= text.size()) SyntaxError(kReaders, lines.leadAtEnd);
            ++i;
            continue;
        }
        // strchr also finds the terminating zero of its string, so without the c != 0 test an
        // embedded zero byte would count as accepted.
        if (IsAsciiAlnum(c) || (c != 0 && std::strchr(extra, c))) continue;
        if (c == ',') SyntaxError(kReaders, lines.comma);
        if (c == '*') SyntaxError(kReaders, lines.star);
        if (c == ' ') SyntaxError(kReaders, lines.space);
        if (c == '\t') SyntaxError(kReaders, lines.tab);
        if (c == '\r' || c == '\n') SyntaxError(kReaders, lines.lineEnd);
        SyntaxError(kReaders, lines.other);
    }
}

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The sound groups a sound name begins with, in the order they are tried.
constexpr const char* kSoundGroups[] = {"BGM", "SE", "VOICE", "SYSTEM"};

// The group prefix's length, or 0 when the text has none.
size_t SoundGroupLength(const std::string& text) {
    // No group is a prefix of another, so the order doesn't affect the result now. A new group
    // that extends an existing one, such as one beginning with "SE", would have to come before it.
    for (const char* group : kSoundGroups) {
        if (StartsWith(text, group)) return std::strlen(group);
    }
    return 0;
}

// Returns true when `from` is at the end of the text, so a caller that requires a digit must check
// for an empty tail itself.
bool AllDigits(const std::string& text, size_t from) {
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// A single-byte character outside double-byte characters.
bool HasSingleByte(const std::string& text, char wanted) {
    // Malformed text is not reported here: a lead byte in the last position just ends the walk.
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsSjisLeadByte(c)) {
            ++i;
            continue;
        }
        if (text[i] == wanted) return true;
    }
    return false;
}

// The parameter being read, for the cause of a refused value.
const std::string* g_command = nullptr;
// Both pointers borrow strings held elsewhere and are null outside a CParameterScope, which
// ParameterText allows for.
const std::string* g_parameter = nullptr;

// What a parameter of each kind takes, in words.
const char* KindText(int32_t kind) {
    // Kinds 9 and 11 have no wording of their own. Kind 9 takes any value and so is never refused,
    // while 11 is refused whatever it gets and falls to the default text.
    switch (kind) {
    case 2: return "a bool (true or false)";
    case 3: return "an int";
    case 4: return "a float (1.5)";
    case 5: return "a percent (50%)";
    case 6: return "a colour (#RRGGBBAA)";
    case 7: return "a string";
    case 8: return "a command (@Name())";
    case 10: return "a decor";
    case 12: return "a decor name";
    case 13: return "a sound name";
    case 14: return "decor names or a decor";
    case 15: return "sound names";
    case 16: return "a file name";
    case 17: return "an easing name";
    case 18: return "a blend mode name";
    case 19: return "\"Nearest\" or \"BieLinear\"";
    default: return "another kind of value";
    }
}

// Names the parameter being read while it lasts.
class CParameterScope {
public:
    // Only the addresses are kept, so both strings must outlive the scope. The previous pair is
    // saved so that reading one parameter inside another gives the outer names back afterwards.
    CParameterScope(const std::string& command, const std::string& parameter)
        : m_command(g_command), m_parameter(g_parameter) {
        g_command = &command;
        g_parameter = &parameter;
    }
    // Restoring in the destructor also covers leaving by exception, which is how a refused value
    // leaves the scope.
    ~CParameterScope() {
        g_command = m_command;
        g_parameter = m_parameter;
    }
    // A copy would write the saved pair back a second time, possibly over names set by a later
    // scope.
    CParameterScope(const CParameterScope&) = delete;
    CParameterScope& operator=(const CParameterScope&) = delete;

private:
    const std::string* m_command;
    const std::string* m_parameter;
};

std::string ParameterText() {
    if (!g_parameter) return "the value";
    return "parameter " + *g_parameter + (g_command ? " of " + *g_command : std::string());
}

// The cause has to be noted before SyntaxError, which does not return. For kind 3, parameter
// "count" of "Play", the text starts "parameter count of Play takes an int, not ".
[[noreturn]] void RefuseValue(int line, int32_t kind, const CVariant& value) {
    NoteCause(ParameterText() + " takes " + KindText(kind) + ", not " + value.GetType().ToText() + " " +
              DescribeValue(value));
    SyntaxError(kNames, line);
}

// Counterpart of RefuseValue for expressions that are checked without being evaluated, where only
// the type can be named.
[[noreturn]] void RefuseType(int line, int32_t kind, const CTypeInfo& type) {
    NoteCause(ParameterText() + " takes " + KindText(kind) + ", not a value of type " + type.ToText());
    SyntaxError(kNames, line);
}

// The cast is unchecked: the kind alone decides what is written. A target declared with kind 19
// must point to a uint8_t, with 4 or 5 to a float, and with 14 to a CVariant, or the write
// corrupts memory.
template <class T>
T& TargetAs(void* target) {
    return *static_cast<T*>(target);
}

// Compares exact type codes with no conversion, so an int given to a float parameter (kind 4) is
// refused.
bool IsType(const CVariant& value, int32_t code) { return value.GetCode() == code; }

// Each case finishes its checks before it assigns, so a refused value leaves the target as it was.
// The different error numbers tell apart the wrong type and, for some kinds, the wrong content.
void ConvertArgumentValue(CCompileState& state, const CVariant& value, int32_t kind, void* target) {
    switch (kind) {
    case 2:
        if (!IsType(value, kTypeBool)) RefuseValue(933, kind, value);
        TargetAs<bool>(target) = value.GetBool();
        return;
    case 3:
        if (!IsType(value, kTypeInt)) RefuseValue(939, kind, value);
        TargetAs<int32_t>(target) = value.GetInt();
        return;
    case 4:
        if (!IsType(value, kTypeFloat)) RefuseValue(945, kind, value);
        TargetAs<float>(target) = static_cast<float>(value.GetFloat());
        return;
    case 5:
        if (!IsType(value, kTypePercent)) RefuseValue(951, kind, value);
        TargetAs<float>(target) = static_cast<float>(value.GetFloat());
        return;
    case 6:
        if (!IsType(value, kTypeColor)) RefuseValue(957, kind, value);
        TargetAs<uint32_t>(target) = value.GetColor();
        return;
    case 7:
        if (!IsType(value, kTypeString)) RefuseValue(963, kind, value);
        TargetAs<std::string>(target) = value.GetString();
        return;
    case 8:
        if (!IsType(value, kTypeCommand)) RefuseValue(1120, kind, value);
        TargetAs<CCommand>(target) = *value.GetCommand();
        return;
    case 9: TargetAs<CVariant>(target) = value; return;
    // Kind 11 can't be given by value. There is no return because SyntaxError doesn't come back;
    // otherwise control would fall into the next case.
    case 11: SyntaxError(kNames, 1140);
    case 12:
        if (!IsType(value, kTypeString)) RefuseValue(1008, kind, value);
        ValidateDecorName(value.GetString());
        TargetAs<std::string>(target) = value.GetString();
        return;
    case 10:
        // Tests for the decor itself rather than the type code. CheckArgumentType has no value to
        // look at and compares the code instead.
        if (!value.GetDecor()) RefuseValue(1131, kind, value);
        TargetAs<CDecorRef>(target) = *value.GetDecor();
        return;
    case 13:
        if (!IsType(value, kTypeString)) RefuseValue(1031, kind, value);
        ValidateSoundName(value.GetString(), state.LanguageLevel());
        TargetAs<std::string>(target) = value.GetString();
        return;
    case 14:
        // A string is checked as a list of decor paths, anything else only by its type. Both end
        // up in the same CVariant, so whoever reads the target must still look at which one it
        // holds.
        if (IsType(value, kTypeString)) {
            ValidateDecorPathList(value.GetString());
        } else if (!IsDecorTargetType(value.GetType())) {
            RefuseValue(1025, kind, value);
        }
        TargetAs<CVariant>(target) = value;
        return;
    case 15:
        if (!IsType(value, kTypeString)) RefuseValue(1038, kind, value);
        ValidateSoundTargetList(value.GetString(), state.LanguageLevel());
        TargetAs<std::string>(target) = value.GetString();
        return;
    case 17: {
        if (!IsType(value, kTypeString)) RefuseValue(1046, kind, value);
        const EasingFunction easing = FindEasingByName(value.GetString());
        // The name was a string but matches no easing, hence a different number from the type test
        // above.
        if (!easing) RefuseValue(1072, kind, value);
        TargetAs<EasingFunction>(target) = easing;
        return;
    }
    case 18: {
        if (!IsType(value, kTypeString)) RefuseValue(1082, kind, value);
        // 0 means the name was not found. Below language level 500, modes 12, 15 and 21 move up by
        // one: 12 becomes 13 at level 499 but stays 12 at level 500.
        int32_t mode = FindBlendMode(value.GetString());
        if (mode == 0) CompileInternalError(kNames, 1087);
        // Older scripts meant the current "...5" forms by the plain names.
        if (state.LanguageLevel() < 500 && (mode == 12 || mode == 15 || mode == 21)) ++mode;
        TargetAs<int32_t>(target) = mode;
        return;
    }
    case 19:
        if (!IsType(value, kTypeString)) RefuseValue(1107, kind, value);
        // The comparison is exact, including case, and the choice is stored as 0 or 1 in a single
        // byte.
        if (value.GetString() == "Nearest") TargetAs<uint8_t>(target) = 0;
        else if (value.GetString() == "BieLinear") TargetAs<uint8_t>(target) = 1;
        else RefuseValue(1114, kind, value);
        return;
    case 16:
        if (IsType(value, kTypeString)) {
            // A string is resolved against the folder of the current context, while a value that
            // is already a path is taken as it stands.
            TargetAs<CPath>(target) = CPath(RequireDataPath(kReaders, 237, state.context.GetCurrentFolder(), value.GetString()));
        } else if (IsType(value, kTypePath)) {
            TargetAs<CPath>(target) = *value.GetPath();
        } else {
            RefuseValue(976, kind, value);
        }
        return;
    default: SyntaxError(kNames, 1144);
    }
}

// Used when only checking a script, for arguments whose value isn't known. It mirrors the type
// tests of ConvertArgumentValue but writes no target and can't judge content, such as whether an
// easing name exists. A kind added there needs a case here too.
void CheckArgumentType(const CTypeInfo& type, int32_t kind) {
    // Indexed by kind - 2, so the rows must follow the order of kinds 2 to 7. Kind 4 reads row 2:
    // the float type and error 842.
    static const std::pair<int32_t, int32_t> kPlain[] = {{kTypeBool, 832},  {kTypeInt, 837},    {kTypeFloat, 842},
                                                         {kTypePercent, 847}, {kTypeColor, 852}, {kTypeString, 857}};
    const int32_t code = type.GetCode();
    if (kind >= 2 && kind <= 7) {
        if (code != kPlain[kind - 2].first) RefuseType(kPlain[kind - 2].second, kind, type);
        return;
    }
    switch (kind) {
    case 8: if (code != kTypeCommand) RefuseType(905, kind, type); return;
    case 9: return;
    case 10: if (code != kTypeDecor) RefuseType(910, kind, type); return;
    case 11: RefuseType(917, kind, type);
    case 12: if (code != kTypeString) RefuseType(868, kind, type); return;
    case 13: if (code != kTypeString) RefuseType(880, kind, type); return;
    case 14: if (code != kTypeString && !IsDecorTargetType(type)) RefuseType(874, kind, type); return;
    case 15: if (code != kTypeString) RefuseType(885, kind, type); return;
    case 16: if (code != kTypeString && code != kTypePath) RefuseType(863, kind, type); return;
    case 17: if (code != kTypeString) RefuseType(890, kind, type); return;
    case 18: if (code != kTypeString) RefuseType(895, kind, type); return;
    case 19: if (code != kTypeString) RefuseType(900, kind, type); return;
    default: RefuseType(921, kind, type);
    }
}
} // namespace

void ValidateDecorName(const std::string& text) {
    if (text.empty()) SyntaxError(kReaders, 21);
    ValidateText(text, "_/.", {34, 45, 49, 53, 57, 61, 65});
}

void ValidateThreadName(const std::string& text) { ValidateText(text, "_", {302, 313, 317, 321, 325, 329, 333}); }

void ValidateDecorPathList(const std::string& text) {
    // The accepted set holds both comma and star, so their error slots are 0. Each piece is walked
    // separately and the first bad one ends the check.
    for (const std::string& piece : SjisSplit(text, ',')) ValidateText(piece, "_,.*/", {91, 0, 0, 102, 106, 110, 114});
}

void ValidateThreadNameList(const std::string& text) {
    for (const std::string& piece : SjisSplit(text, ',')) ValidateText(piece, "_,*", {360, 0, 0, 371, 375, 379, 383});
}

// Accepts two forms: a name with a slash, from language level 600 on, or a group followed by a
// number.
void ValidateSoundName(const std::string& text, int32_t languageLevel) {
    // These three characters are refused for both forms before the form is chosen, so the matching
    // slots passed to ValidateText below are never used.
    if (HasSingleByte(text, ' ')) SyntaxError(kReaders, 124);
    if (HasSingleByte(text, ',')) SyntaxError(kReaders, 126);
    if (HasSingleByte(text, '*')) SyntaxError(kReaders, 128);
    if (languageLevel >= 600 && HasSingleByte(text, '/')) {
        ValidateText(text, "_/", {146, 177, 177, 177, 169, 173, 177});
        return;
    }
    const size_t prefix = SoundGroupLength(text);
    if (prefix == 0) SyntaxError(kReaders, 190);
    const std::string number = text.substr(prefix);
    // The number needs at least one digit and no leading zero, though a lone zero is fine: "BGM0"
    // and "BGM10" pass, "BGM" and "BGM01" fail.
    if (number.empty() || !AllDigits(number, 0) || (number.size() > 1 && number[0] == '0')) {
        SyntaxError(kReaders, 195);
    }
}

void ValidateSoundTargetList(const std::string& text, int32_t languageLevel) {
    for (const std::string& piece : SjisSplit(text, ',')) {
        // The form is chosen for each piece, so one list can mix slash names with group names. In
        // a slash name a star may stand anywhere.
        if (languageLevel >= 600 && HasSingleByte(piece, '/')) {
            ValidateText(piece, "_,*/", {226, 0, 0, 237, 241, 245, 249});
            continue;
        }
        if (HasSingleByte(piece, ' ')) SyntaxError(kReaders, 257);
        // For group names a star is accepted only alone or directly after the group; "SE1*" goes
        // on to the digit test and fails there.
        if (piece == "*" || piece == "BGM*" || piece == "SE*" || piece == "VOICE*" || piece == "SYSTEM*") continue;
        const size_t prefix = SoundGroupLength(piece);
        if (prefix == 0) SyntaxError(kReaders, 272);
        // Looser than ValidateSoundName: "SE" and "SE007" both pass in a list.
        if (!AllDigits(piece, prefix)) SyntaxError(kReaders, 278);
    }
}

// Names are compared exactly. If a name occurs twice the first one is returned, and null means it
// is absent.
const CParam* FindArgument(const CParamList& call, const std::string& name) {
    for (int32_t i = 0; i < call.GetParamCount(); ++i) {
        if (call.GetParamAt(i)->GetName() == name) return call.GetParamAt(i);
    }
    return nullptr;
}

// Reads "(name=expression, ...)" including the closing bracket and adds each argument to the call.
// `allConstant` may be null; otherwise it is true for an empty list and turns false at the first
// argument that isn't constant.
void ReadCallArguments(CCompileState& state, CLexer& lexer, CCallInfo& call, bool* allConstant) {
    if (allConstant) *allConstant = true;
    try {
        if (lexer.ExpectSymbol("(") != 0) SyntaxError(kNames, 344);
        std::string text;
        const int32_t peek = lexer.PeekToken(text);
        if (IsLexerError(peek)) SyntaxError(kNames, 350);
        // The empty list is recognised only here, before the loop. After a comma the loop goes
        // straight to reading a name, so "(a=1,)" is not taken as a finished list.
        if (peek == LexerCode::kSymbol && text == ")") {
            lexer.SkipToken();
            return;
        }
        CCompileEnvironment environment(state);
        for (;;) {
            // Names of diagnostic keys begin with "@".
            std::string name;
            const bool at = PeekSymbol(lexer, "@");
            if (at) lexer.SkipToken();
            int32_t read = lexer.ReadIdentifier(name);
            if (at) name = "@" + name;
            if (read == LexerCode::kNoMatch) SyntaxError(kNames, 373);
            if (read != 0) SyntaxError(kNames, 375);
            if (lexer.ExpectSymbol("=") != 0) SyntaxError(kNames, 384);
            CExpression expression = CompileExpression(lexer, environment, false);
            // A fault from a module is raised first; otherwise it would be reported below as an
            // ordinary empty expression.
            environment.RethrowModuleFault();
            if (expression.IsEmpty()) SyntaxErrorWith(kNames, 389, environment.GetErrorText());
            const CExprNode* root = expression.GetRoot();
            if (root->IsConstant()) {
                // A constant expression made of several nodes is evaluated once now and replaced
                // by a single constant node that keeps its type, so later reads needn't compute it
                // again.
                if (root->Kind() != ExprKind::kConstant) {
                    const CVariant value = EvaluateExpression(environment, expression);
                    expression = CExpression(expression.GetType(), std::make_unique<CConstantExpr>(value));
                }
            } else if (allConstant) {
                *allConstant = false;
            }
            call.AddArgument(name, expression);
            const int32_t end = lexer.ReadSymbol(text);
            if (IsLexerError(end)) SyntaxError(kNames, 417);
            // A semicolon has its own number, apart from other unexpected symbols, since it means
            // the statement ended before the list was closed.
            if (text == ";") SyntaxError(kNames, 419);
            if (text == ")") return;
            if (text != ",") SyntaxError(kNames, 423);
        }
    } catch (const CException_Abort&) {
        // An abort leaves unchanged, while any other CException is noted and then replaced by a
        // syntax error of this function.
        throw;
    } catch (const CException& failure) {
        NoteFailure(failure);
        SyntaxError(kNames, 437);
    }
}

// Fills in what the call left out, so it must run after the call's own arguments are read. With a
// base of a=1, b=2 and a call giving a=5, the call keeps a=5 and gains b=2. Only the first entry
// with the call's name is used.
void ApplyBaseInstruction(CCompileState& state, CCallInfo& call) {
    for (const auto& [name, entry] : state.baseInstructions) {
        if (name != call.GetName()) continue;
        for (int32_t i = 0; i < entry->GetParamCount(); ++i) {
            const CParam* argument = entry->GetParamAt(i);
            if (!FindArgument(call, argument->GetName())) call.AddArgument(argument->GetName(), *argument->GetExpression());
        }
        return;
    }
}

// Hands over the expressions unevaluated, for callers that compute them later. A target the call
// doesn't name is left untouched, and if a name is repeated the last one wins.
void ParseNamedExpressions(const CCallInfo& call, const std::vector<std::pair<std::string, CExpression*>>& targets) {
    for (int32_t i = 0; i < call.GetParamCount(); ++i) {
        const CParam* argument = call.GetParamAt(i);
        CExpression* target = nullptr;
        for (const auto& [name, place] : targets) {
            if (name == argument->GetName()) {
                target = place;
                break;
            }
        }
        if (!target) {
            std::vector<std::string> accepted;
            // The accepted names go into the cause so that the message can be built from what the
            // command does take.
            for (const auto& [name, place] : targets) accepted.push_back(name);
            NoteCause(DescribeUnknownName(call.GetName() + " has no parameter named", argument->GetName(), accepted));
            SyntaxError(kNames, 805);
        }
        *target = *argument->GetExpression();
    }
}

// Matches each argument to a target by name, then evaluates and converts it. Targets that aren't
// named keep what they held, so callers must set defaults beforehand. Nothing here reports a
// missing argument.
void ParseNamedArguments(CCompileState& state, const CParamList& arguments,
                         std::initializer_list<CNamedTarget> targets) {
    try {
        CCompileEnvironment environment(state);
        for (int32_t i = 0; i < arguments.GetParamCount(); ++i) {
            const CParam* argument = arguments.GetParamAt(i);
            const CNamedTarget* entry = nullptr;
            for (const CNamedTarget& candidate : targets) {
                if (argument->GetName() == candidate.name) {
                    entry = &candidate;
                    break;
                }
            }
            if (!entry) {
                std::vector<std::string> accepted;
                for (const CNamedTarget& candidate : targets) accepted.push_back(candidate.name);
                NoteCause(DescribeUnknownName(arguments.GetName() + " has no parameter named", argument->GetName(),
                                              accepted));
                SyntaxError(kNames, 743);
            }
            // Opened before evaluation and conversion, so that a refusal in either can name this
            // parameter. It closes at the end of each pass, including on continue.
            const CParameterScope parameter(arguments.GetName(), argument->GetName());
            if (argument->IsExpression()) {
                const CExpression& expression = *argument->GetExpression();
                // When only checking, a constant is still evaluated and converted, so bad names in
                // it are caught. Anything else is checked by type alone and its target is not
                // written, so callers can't rely on it in this mode.
                if (state.checkOnly && !expression.GetRoot()->IsConstant()) {
                    CheckArgumentType(expression.GetType(), entry->kind);
                    continue;
                }
                const CVariant value = EvaluateExpression(environment, expression);
                if (value.IsEmpty()) SyntaxError(kNames, 725);
                ConvertArgumentValue(state, value, entry->kind, entry->target);
            } else {
                // The argument already holds a value, so there is nothing to evaluate, and it is
                // converted even when only checking.
                ConvertArgumentValue(state, *argument->GetValue(), entry->kind, entry->target);
            }
        }
    } catch (const CException_Abort&) {
        throw;
    } catch (const CException& failure) {
        NoteFailure(failure);
        SyntaxError(kNames, 757);
    }
}
