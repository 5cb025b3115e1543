/*
 * Implements a command value, a name with an ordered list of named parameters, and the reader that
 * copies those parameters into plain C++ variables. Commands are built through the adders, merged
 * with defaults, compared, stored and printed. The reader takes a table of entries, each pairing a
 * key and a type code with a destination pointer, and matches every parameter of the command
 * against it. A value of the wrong type ends in a fatal error, while the fit test answers the same
 * question without writing anything.
 */
#include "script/value/CCommand.h"
#include "script/value/ParamsFit.h"
#include "script/value/ParamFaultPlace.h"

#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "script/value/CFunctionRef.h"
#include "core/CPath.h"
#include "script/value/StoredForm.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// A growing list moves its parameters rather than copying them.
static_assert(std::is_nothrow_move_constructible_v<CCommandParam>);

void CCommandParam::Serialize(CBinaryStream& stream) {
    stream.TransferString(m_name);
    m_value.Serialize(stream);
}

CCommand& CCommand::operator=(const CCommand& other) {
    if (this == &other) return *this;
    // CopyFrom appends to a list that is not empty, so the old parameters must go first for this
    // to be an assignment.
    m_params.clear();
    CopyFrom(other);
    return *this;
}

// Takes over the source's name but adds its parameters behind those already here, without looking
// for equal names: copying @B(x=2) into @A(x=1) gives @B(x=1, x=2), where a lookup of x still
// finds 1.
void CCommand::CopyFrom(const CCommand& source) {
    m_name = source.m_name;
    if (m_params.empty()) {
        m_params = source.m_params;
    } else if (&source == this) {
        // Inserting a vector's own range into itself is not allowed, because growth would
        // invalidate the iterators being read; a separate copy keeps them valid.
        const std::vector<CCommandParam> own = m_params;
        m_params.insert(m_params.end(), own.begin(), own.end());
    } else {
        m_params.insert(m_params.end(), source.m_params.begin(), source.m_params.end());
    }
}

void CCommand::Reserve(size_t count) {
    // At least doubles the capacity, so that adding parameters one at a time does not reallocate
    // on each call. With capacity 4 a request for 5 reserves 8, and the first request reserves no
    // less than 4.
    if (count > m_params.capacity()) m_params.reserve(std::max({count, m_params.capacity() * 2, size_t{4}}));
}

// The first match wins, so a later duplicate stays hidden from name lookups though it is still
// stored, compared and printed. The pointer allows changes even through a const command, and holds
// only until the list reallocates or is cleared.
CCommandParam* CCommand::FindParam(const std::string& name) const {
    for (const CCommandParam& param : m_params) {
        if (param.GetName() == name) return const_cast<CCommandParam*>(&param);
    }
    return nullptr;
}

void CCommand::AddBoolParam(const std::string& name, bool value) { AddParam(name, MakeBoolVariant(value)); }
void CCommand::AddIntParam(const std::string& name, int32_t value) { AddParam(name, MakeIntVariant(value)); }
void CCommand::AddFloatParam(const std::string& name, float value) {
    AddParam(name, MakeFloatVariant(static_cast<double>(value)));
}
void CCommand::AddPercentParam(const std::string& name, float percent) {
    AddParam(name, MakePercentVariant(static_cast<double>(percent)));
}
void CCommand::AddStringParam(const std::string& name, const std::string& value) {
    AddParam(name, MakeStringVariant(value));
}
void CCommand::AddColorParam(const std::string& name, uint32_t argb) { AddParam(name, MakeColorVariant(argb)); }
void CCommand::AddCommandParam(const std::string& name, const CCommand& value) {
    AddParam(name, MakeCommandVariant(value));
}
// Adds without checking for an existing parameter of that name, so adding twice leaves two
// entries.
void CCommand::AddParam(const std::string& name, const CVariant& value) {
    Reserve(m_params.size() + 1);
    m_params.emplace_back(name, value);
}

void CCommand::AddParam(std::string name, CVariant&& value) {
    Reserve(m_params.size() + 1);
    m_params.emplace_back(std::move(name), std::move(value));
}

// The source wins: a name already in dest has its value replaced at its old position, and a new
// name goes to the end. Merging @S(b=3, c=4) into @D(a=1, b=2) gives @D(a=1, b=3, c=4); the name
// of dest is kept.
void CCommand::MergeParams(CCommand& dest, const CCommand& source) {
    if (&dest == &source) return;
    // Entries of a long definition file each take the same few defaults:
    // the list grows once, not once per default.
    dest.Reserve(dest.m_params.size() + source.m_params.size());
    for (const CCommandParam& param : source.m_params) {
        if (CCommandParam* existing = dest.FindParam(param.GetName())) {
            existing->Value() = *param.GetValue();
        } else {
            dest.m_params.push_back(param);
        }
    }
}

// The opposite precedence to MergeParams: values already in dest stay, and the source only fills
// the gaps. With @D(a=1, b=2) and @S(b=3, c=4) the outcome is @D(a=1, b=2, c=4).
void CCommand::AddMissingParams(CCommand& dest, const CCommand& source) {
    if (&dest == &source) return;
    // Entries of a long definition file each take the same few defaults:
    // the list grows once, not once per default.
    dest.Reserve(dest.m_params.size() + source.m_params.size());
    for (const CCommandParam& param : source.m_params) {
        if (!dest.HasParam(param.GetName())) dest.m_params.push_back(param);
    }
}

// Parameters are compared by position, so order counts: @A(x=1, y=2) and @A(y=2, x=1) are not
// equal.
bool CCommand::Equals(const CCommand& a, const CCommand& b) {
    if (&a == &b) return true;
    if (a.m_name != b.m_name || a.m_params.size() != b.m_params.size()) return false;
    for (size_t i = 0; i < a.m_params.size(); ++i) {
        if (a.m_params[i].GetName() != b.m_params[i].GetName()) return false;
        if (!a.m_params[i].GetValue()->Equals(*b.m_params[i].GetValue())) return false;
    }
    return true;
}

// Orders by command name, then pair by pair by parameter name and value, and last by count, so
// @A(x=1) comes before @A(x=1, y=0).
bool CCommand::Less(const CCommand& a, const CCommand& b) {
    if (&a == &b) return false;
    if (a.m_name != b.m_name) return a.m_name < b.m_name;
    const size_t n = std::min(a.m_params.size(), b.m_params.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string& x = a.m_params[i].GetName();
        const std::string& y = b.m_params[i].GetName();
        if (x != y) return x < y;
        const CVariant& u = *a.m_params[i].GetValue();
        const CVariant& v = *b.m_params[i].GetValue();
        // Only the less-than of values is used, so both directions are asked; when neither holds,
        // the pair counts as a tie and the next one decides.
        if (CVariant::Less(u, v)) return true;
        if (CVariant::Less(v, u)) return false;
    }
    return a.m_params.size() < b.m_params.size();
}

bool CCommand::LessOrEqual(const CCommand& a, const CCommand& b) { return !Less(b, a); }

void CCommand::CallMethod(CVariant& result, const CFunctionRef& call) {
    CallBuiltinByName(GetCommandMethods(), result, this, call);
}

void CCommand::Serialize(CBinaryStream& stream) {
    stream.TransferString(m_name);
    // A parameter takes at least a 0 byte of name and a 4-byte type code.
    const int32_t count = TransferCount(stream, GetParamCount(), 5);
    if (stream.IsWriting()) {
        for (CCommandParam& param : m_params) param.Serialize(stream);
        return;
    }
    // Reading replaces the whole list, so parameters held before do not mix with the stored ones.
    m_params.clear();
    for (int32_t i = 0; i < count; ++i) {
        CCommandParam param;
        param.Serialize(stream);
        m_params.push_back(std::move(param));
    }
}

std::string CCommand::ToText() const {
    std::string text = "@" + m_name + "(";
    for (size_t i = 0; i < m_params.size(); ++i) {
        if (i) text += ", ";
        text += m_params[i].GetName();
        text += '=';
        text += m_params[i].GetValue()->ToText();
    }
    return text + ")";
}

// ---- Parameter reader -------------------------------------------------------

namespace {
constexpr int kSourceCommand = 20680;
constexpr const char* kSintaxCaption = "Sintax Error";
constexpr const char* kSintaxMessage = "スクリプト解析中に不正な処理を行いました";

// The value type each entry code accepts, and the line a mismatch reports.
struct CEntryRule {
    // A line of 0 marks a code without a rule, which both readers of the rule test for.
    int32_t typeCode;
    int line;
};

// What a key of each entry code takes, in the author's words.
const char* TakesWords(int32_t code) {
    switch (code) {
    case kParamBool: return "true or false";
    case kParamInt: return "a whole number";
    case kParamFloat: return "a number";
    case kParamPercent: return "a percentage";
    case kParamColor: return "a colour";
    case kParamString: return "a text in quotes";
    case kParamCommand: return "a command @Name(...)";
    case kParamPath: return "a path";
    default: return "another value";
    }
}

CEntryRule RuleOf(int32_t code) {
    switch (code) {
    case kParamBool: return {kTypeBool, 576};
    case kParamInt: return {kTypeInt, 583};
    case kParamFloat: return {kTypeFloat, 590};
    case kParamPercent: return {kTypePercent, 597};
    case kParamColor: return {kTypeColor, 604};
    case kParamString: return {kTypeString, 611};
    case kParamCommand: return {kTypeCommand, 625};
    case kParamPath: return {kTypePath, 632};
    default: return {kTypeEmpty, 0};
    }
}

// An optional callback whose text is appended to the fault message; while it is null the message
// stands alone.
std::string (*g_paramFaultPlace)() = nullptr;

std::string ParamFaultMessage() { return g_paramFaultPlace ? kSintaxMessage + g_paramFaultPlace() : kSintaxMessage; }

// Checks one value against its entry and stores it. The destination is an untyped pointer, so the
// entry code alone decides the cast, and the caller must pair each code with a variable of the
// matching type.
void ApplyParam(const CVariant& value, const CParamEntry& entry) {
    if (entry.code == kParamValue) {
        *static_cast<CVariant*>(entry.destination) = value;
        return;
    }
    const CEntryRule rule = RuleOf(entry.code);
    if (rule.line == 0) return; // an unknown code does nothing
    // The plain codes (bool to string) hold no element types or class name:
    // their codes alone say whether the value fits.
    const bool plain = rule.typeCode > kTypeEmpty && rule.typeCode < kTypeCommand;
    // Nothing is converted: a whole number given to a key that takes a float is refused like any
    // other mismatch.
    if (plain ? value.GetCode() != rule.typeCode : !CTypeInfo::IsSame(value.GetType(), CTypeInfo(rule.typeCode))) {
        // The cause is recorded before the throw, as nothing after ThrowFatalError in this branch
        // would run.
        SetErrorCause(std::string("the key ") + (entry.name ? entry.name : "?") + " takes " + TakesWords(entry.code) +
                      ", not " + (value.IsEmpty() ? std::string("an empty value") : value.ToText()));
        ThrowFatalError(kSourceCommand, rule.line, 0, kSintaxCaption, ParamFaultMessage());
    }
    switch (entry.code) {
    case kParamBool: *static_cast<bool*>(entry.destination) = value.GetBool(); break;
    case kParamInt: *static_cast<int32_t*>(entry.destination) = value.GetInt(); break;
    case kParamFloat:
    // Floats and percentages share one path: both are read as a floating value and narrowed to a
    // 32-bit float.
    case kParamPercent: *static_cast<float*>(entry.destination) = static_cast<float>(value.GetFloat()); break;
    case kParamColor: *static_cast<uint32_t*>(entry.destination) = value.GetColor(); break;
    case kParamString: *static_cast<std::string*>(entry.destination) = value.GetString(); break;
    case kParamCommand: *static_cast<CCommand*>(entry.destination) = *value.ReadCommand(); break;
    case kParamPath: static_cast<CPath*>(entry.destination)->Assign(*value.ReadPath()); break;
    default: break;
    }
}

ParamNameWatcher g_paramNameWatcher = nullptr;

// Walks the command's parameters in order and gives each to the first entry of its name. A
// parameter without an entry is ignored, and an entry without a parameter leaves its destination
// untouched, so callers set defaults beforehand. When a name occurs twice in the command, the
// later value overwrites the earlier one.
void ReadParamsAt(int wrapperLine, const CCommand& command, std::initializer_list<CParamEntry> entries) {
    // The watcher hears of the names an entry table asks for, up to the end mark, whether or not
    // the command has them.
    if (g_paramNameWatcher) {
        for (const CParamEntry& entry : entries) {
            if (entry.code == kParamEnd) break;
            if (entry.name) g_paramNameWatcher(entry.name);
        }
    }
    try {
        for (int32_t i = 0; i < command.GetParamCount(); ++i) {
            const CCommandParam* param = command.GetParamAt(i);
            for (const CParamEntry& entry : entries) {
                if (entry.code == kParamEnd) break;
                if (entry.name && param->GetName() == entry.name) {
                    ApplyParam(*param->GetValue(), entry);
                    break;
                }
            }
        }
    } catch (const CException_Abort&) {
        throw; // a value of the wrong type has shown its box: one fault, one box
    } catch (const CException&) {
        // Other failures while reading become the same fatal report, with the line number of the
        // wrapper that was called.
        ThrowFatalError(kSourceCommand, wrapperLine, 0, kSintaxCaption, ParamFaultMessage());
    }
}
} // namespace

void SetParamFaultPlace(std::string (*place)()) { g_paramFaultPlace = place; }

void SetParamNameWatcher(ParamNameWatcher watcher) { g_paramNameWatcher = watcher; }

void GetParams(const CCommand& command, std::initializer_list<CParamEntry> entries) {
    ReadParamsAt(508, command, entries);
}

// Tests whether the reader would accept the command's values, without storing or reporting
// anything. Reading stores as it goes, so a mismatch in the third parameter comes after the first
// two are already written; asking here first avoids that.
bool ParamsFit(const CCommand& command, std::initializer_list<CParamEntry> entries) {
    for (int32_t i = 0; i < command.GetParamCount(); ++i) {
        const CCommandParam* param = command.GetParamAt(i);
        for (const CParamEntry& entry : entries) {
            if (entry.code == kParamEnd) break;
            if (!entry.name || param->GetName() != entry.name) continue;
            const CEntryRule rule = RuleOf(entry.code);
            // Codes without a rule, kParamValue among them, accept any value.
            if (rule.line != 0 && !CTypeInfo::IsSame(param->GetValue()->GetType(), CTypeInfo(rule.typeCode))) {
                return false;
            }
            break;
        }
    }
    return true;
}

void ReadParams(const CCommand& command, std::initializer_list<CParamEntry> entries) {
    ReadParamsAt(562, command, entries);
}

// Compares whole types rather than bare codes, with a variant accepting anything. A null pointer
// ends the expected list early: {int, null} accepts exactly one int, and a second argument fails
// the count test at the end.
void CheckMethodArgs(const std::vector<CTypeInfo>& argumentTypes,
                     std::initializer_list<const CTypeInfo*> expected) {
    size_t position = 0;
    for (const CTypeInfo* type : expected) {
        if (!type) break;
        if (position >= argumentTypes.size()) throw CException_Operate();
        if (!CTypeInfo::IsSame(*type, CTypeInfo(kTypeVariant)) &&
            !CTypeInfo::IsSame(argumentTypes[position], *type)) {
            throw CException_Operate();
        }
        ++position;
    }
    // Position now equals the number of expected types, so a larger argument count means surplus
    // arguments.
    if (argumentTypes.size() > position) throw CException_Operate();
}
