// Conversions between value types, value equality and value ordering.
#include "script/value/CVariant.h"

#include "core/CException.h"
#include "core/ErrorBox.h"
#include "script/value/CCommand.h"
#include "script/value/CDecorRef.h"
#include "script/value/CScriptStruct.h"
#include "script/value/ScriptContainers.h"
#include "core/CPath.h"

#include <cstdint>
#include <cmath>
#include <functional>

namespace {
constexpr int kSourceVariant = 20754;

[[noreturn]] void ThrowInternal(int line) {
    ThrowFatalError(kSourceVariant, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

[[noreturn]] void ThrowTypeError() { throw CException_Variant(); }

// Values without a payload: the empty value, void and the declared-only
// variant. Values of one such code are all alike.
bool IsPayloadless(int32_t code) { return code == kTypeEmpty || code == kTypeVoid || code == kTypeVariant; }

// Numbers ascending with every NaN after them and alike, so that sets and
// maps of floats keep a strict weak order.
bool NumberLess(double a, double b) {
    // Testing `a` first makes two NaNs false both ways, hence equivalent, while 1 against NaN is
    // true. A plain < would make NaN equivalent to every number and break the ordering of sets.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

// Paths order by their lower-cased full text, the text path equality
// compares, so equal paths are equivalent.
bool PathLess(const CPath& a, const CPath& b) {
    if (a.Equals(b)) return false;
    return a.GetLowerString() < b.GetLowerString();
}
} // namespace

bool CVariant::Equals(const CVariant& other) const {
    if (this == &other) return true;
    // No conversion takes place: int 1 and float 1.0 are unequal. Past this line both sides have
    // the same code, so the switch may read the same member from each.
    if (!CTypeInfo::IsSame(m_type, other.m_type)) return false;
    switch (GetCode()) {
    case kTypeBool: return m_bool == other.m_bool;
    case kTypeInt: return m_int == other.m_int;
    case kTypeFloat:
    // A NaN is unequal to a NaN in another value, though NumberLess ranks the two as equivalent.
    case kTypePercent: return m_double == other.m_double;
    case kTypeColor: return m_color == other.m_color;
    // Matching m_text settles it at once; otherwise the texts themselves are compared.
    case kTypeString: return m_text == other.m_text || TextOf() == other.TextOf();
    case kTypeCommand: return CCommand::Equals(*ReadCommand(), *other.ReadCommand());
    case kTypeStruct: return ReadStruct()->Equals(*other.ReadStruct());
    // Decor values are equal when they refer to the same decor object, whatever its contents.
    case kTypeDecor: return GetDecor()->GetDecor() == other.GetDecor()->GetDecor();
    case kTypePath: return ReadPath()->Equals(*other.ReadPath());
    case kTypeVector: return CScriptVector::Equals(*ReadVector(), *other.ReadVector());
    case kTypeList: return CScriptList::Equals(*ReadList(), *other.ReadList());
    case kTypeSet: return CScriptSet::Equals(*ReadSet(), *other.ReadSet());
    case kTypeMap: return CScriptMap::Equals(*ReadMap(), *other.ReadMap());
    default:
        if (IsPayloadless(GetCode())) return true;
        ThrowInternal(859);
    }
}

bool CVariant::Less(const CVariant& a, const CVariant& b) {
    const int32_t code = a.GetCode();
    // Values of different types order by type code alone, which lets one set or map hold mixed
    // types. Payloads are compared only when the codes agree.
    if (code != b.GetCode()) return code < b.GetCode();
    switch (code) {
    // False comes before true.
    case kTypeBool: return !a.m_bool && b.m_bool;
    case kTypeInt: return a.m_int < b.m_int;
    case kTypeFloat:
    case kTypePercent: return NumberLess(a.m_double, b.m_double);
    case kTypeColor: return a.m_color < b.m_color;
    case kTypeString: return a.m_text != b.m_text && a.TextOf() < b.TextOf();
    case kTypeCommand: return CCommand::Less(*a.ReadCommand(), *b.ReadCommand());
    case kTypeStruct: {
        // Equal structs share their class name, so the name orders first.
        const std::string& x = a.m_type.ClassName();
        const std::string& y = b.m_type.ClassName();
        if (x != y) return x < y;
        return CScriptStruct::Less(*a.ReadStruct(), *b.ReadStruct());
    }
    case kTypeDecor:
        // std::less gives a total order even for unrelated pointers, which the built-in < does not
        // promise. The order follows addresses, so it can differ from run to run.
        return std::less<const CDecor*>()(a.GetDecor()->GetDecor(), b.GetDecor()->GetDecor());
    case kTypePath: return PathLess(*a.ReadPath(), *b.ReadPath());
    case kTypeVector: return CScriptVector::Less(*a.ReadVector(), *b.ReadVector());
    case kTypeList: return CScriptList::Less(*a.ReadList(), *b.ReadList());
    case kTypeSet: return CScriptSet::Less(*a.ReadSet(), *b.ReadSet());
    case kTypeMap: return CScriptMap::Less(*a.ReadMap(), *b.ReadMap());
    default:
        // False in both directions makes such values equivalent, so a set keeps at most one void.
        if (IsPayloadless(code)) return false;
        ThrowInternal(132);
    }
}

bool CVariant::LessOrEqual(const CVariant& a, const CVariant& b) {
    if (&a == &b) return true;
    const int32_t code = a.GetCode();
    // A code without a known name on both sides fails here, before Less is asked. Differing codes
    // skip this test and are ordered by number.
    if (code == b.GetCode() && !IsPayloadless(code) && CTypeInfo::TypeCodeName(code) == "unknown") {
        ThrowInternal(160);
    }
    return !Less(b, a);
}

// ---- Conversions ----------------------------------------------------------

CVariant CVariant::ToBool() const {
    switch (GetCode()) {
    case kTypeBool: return *this;
    case kTypeInt: return MakeBoolVariant(m_int != 0);
    case kTypeFloat:
    case kTypePercent: return MakeBoolVariant(m_double != 0.0); // NaN != 0
    default: ThrowTypeError();
    }
}

CVariant CVariant::ToInt() const {
    switch (GetCode()) {
    case kTypeBool: return MakeIntVariant(m_bool ? 1 : 0);
    case kTypeInt: return *this;
    case kTypeFloat: return MakeIntVariant(DoubleToInt32(m_double));
    // A percent holds 100 for a whole, so 250 is scaled to 2.5 before DoubleToInt32 sees it.
    case kTypePercent: return MakeIntVariant(DoubleToInt32(m_double * 0.01));
    default: ThrowTypeError();
    }
}

CVariant CVariant::ToFloat() const {
    switch (GetCode()) {
    case kTypeBool: return MakeFloatVariant(m_bool ? 1.0 : 0.0);
    case kTypeInt: return MakeFloatVariant(static_cast<double>(m_int));
    case kTypeFloat: return *this;
    // The same scale as in ToInt, with the fraction kept: 50 percent becomes 0.5.
    case kTypePercent: return MakeFloatVariant(m_double * 0.01);
    default: ThrowTypeError();
    }
}

CVariant CVariant::ToPercent() const {
    switch (GetCode()) {
    case kTypeBool: return MakePercentVariant(m_bool ? 100.0 : 0.0);
    // The cast comes before the multiplication, because 30000000 * 100 would overflow a 32-bit
    // int; as a double it is held exactly.
    case kTypeInt: return MakePercentVariant(static_cast<double>(m_int) * 100.0);
    case kTypeFloat: return MakePercentVariant(m_double * 100.0);
    case kTypePercent: return *this;
    default: ThrowTypeError();
    }
}

CVariant CVariant::ToColor() const {
    // Colors neither convert from nor to numbers here; every other type throws CException_Variant.
    if (GetCode() != kTypeColor) ThrowTypeError();
    return *this;
}

CVariant CVariant::ToString() const {
    const int32_t code = GetCode();
    if (code == kTypeString) return *this;
    // Empty, void, variant and unnamed codes are refused before ToText is called; all remaining
    // types, containers included, convert through it.
    if (IsPayloadless(code) || CTypeInfo::TypeCodeName(code) == "unknown") ThrowTypeError();
    return MakeStringVariant(ToText());
}

CVariant CVariant::ToCommand() const {
    // Text is not parsed into a command here; a string throws like any other type.
    if (GetCode() != kTypeCommand) ThrowTypeError();
    return *this;
}
