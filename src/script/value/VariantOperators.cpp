/*
 * Carries out the script language's operators on CVariant values, in two halves: functions that
 * take types and return the type of the result, and functions that take values and compute it.
 * Both refuse a bad operand by throwing CException_Variant, and neither converts between types, so
 * an int and a float do not mix. The operations on a place check the declared type against what
 * the place and the source hold, then reuse the two-operand functions or write directly. No state
 * is kept here between calls; the place passed by reference is what changes.
 */
#include "script/value/VariantOperators.h"

#include "core/CException.h"
#include "script/value/CCommand.h"
#include "script/value/CDecorRef.h"
#include "script/value/CScriptStruct.h"
#include "script/value/ScriptContainers.h"
#include "core/CPath.h"

#include "platform/PlatformText.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
// Being noreturn, this can end the switch of a function that returns a value, so a default branch
// needs no return after it.
[[noreturn]] void Fail() { throw CException_Variant(); }
[[noreturn]] void FailDivision(const CVariant& a, const CVariant& b) {
    // For the ints 7 and 0 the message reads "division by zero: 7 / 0".
    throw CException_Variant("division by zero: " + DescribeValue(a) + " / " + DescribeValue(b));
}

// Copies an owned payload into a place of the same type; either side
// without its payload is refused.
template <class T>
void CopyPayload(T* to, const T* from) {
    // Tested before the copy, so a refusal leaves the destination untouched.
    if (!to || !from) Fail();
    *to = *from;
}

// Percent counts as a number because it is held as a double and read through GetFloat, like float.
bool IsNumberCode(int32_t code) { return code == kTypeInt || code == kTypeFloat || code == kTypePercent; }

// A type as an author writes it, without the place and constant marks.
std::string PlainTypeText(CTypeInfo type) {
    // The parameter is a copy, so clearing the marks does not reach the caller's type.
    type.SetReference(false);
    type.SetConst(false);
    return type.ToText();
}

// Both operands of one type whose code is among the accepted ones; the
// result keeps the left type with its flags.
template <class Accept>
CTypeInfo SameTypeRule(const CTypeInfo& a, const CTypeInfo& b, Accept accept) {
    if (!CTypeInfo::IsSame(a, b))
        throw CException_Variant("operands of different types: " + PlainTypeText(a) + " and " + PlainTypeText(b));
    // One code is enough to test here, since the line above has already refused operands that
    // differ.
    if (!accept(a.GetCode())) throw CException_Variant("the operator does not take " + PlainTypeText(a) + " operands");
    return a;
}

void RequireSameType(const CVariant& a, const CVariant& b) {
    // Once this passes, the callers switch on the left code alone and read both operands with the
    // same getter.
    if (!CTypeInfo::IsSame(a.GetType(), b.GetType()))
        throw CException_Variant("values of different types: " + a.GetType().ToText() + " " + DescribeValue(a) + " and " +
                                 b.GetType().ToText() + " " + DescribeValue(b));
}

CVariant MakeNumber(int32_t code, double value) {
    CVariant v;
    // Any code but percent yields a float, so callers must pass only kTypeFloat or kTypePercent.
    if (code == kTypePercent) v.SetPercent(value);
    else v.SetFloat(value);
    return v;
}

// The numeric place operations demand the source's type to be the declared
// one and the place to hold a value of that type.
void CheckPlace(const CVariant& place, const CTypeInfo& type, const CVariant& value) {
    // The source is compared by full type, the place by its code alone. Both tests come before any
    // arithmetic, so a mismatch throws with the place unchanged.
    if (!CTypeInfo::IsSame(value.GetType(), type) || place.GetCode() != type.GetCode()) Fail();
}

void StepInPlace(CVariant& place, const CTypeInfo& type, int direction) {
    const int32_t code = type.GetCode();
    if (!IsNumberCode(code) || place.GetCode() != code) Fail();
    // An int step wraps: 2147483647 plus 1 becomes -2147483648. A percent step counts in whole
    // percent, so 50% becomes 51%.
    if (code == kTypeInt) place.SetInt(WrapAdd(place.GetInt(), direction));
    else if (code == kTypeFloat) place.SetFloat(place.GetFloat() + direction);
    else place.SetPercent(place.GetFloat() + direction);
}

CVariant Step(CVariant& place, const CTypeInfo& type, int direction, bool returnOld) {
    if (!returnOld) {
        StepInPlace(place, type, direction);
        return place;
    }
    // The same test as in StepInPlace, made earlier so that a value which cannot be stepped is
    // refused before it is copied.
    const int32_t code = type.GetCode();
    if (!IsNumberCode(code) || place.GetCode() != code) Fail();
    // The copy has to precede the step, as it is the result of the post form.
    CVariant old = place;
    StepInPlace(place, type, direction);
    return old;
}
} // namespace

std::string DescribeValue(const CVariant& value) {
    constexpr size_t kLimit = 60;
    std::string text = value.ToText();
    if (text.size() <= kLimit) return text;
    // The cut advances by whole Shift-JIS characters so that none is split. A two-byte character
    // starting at byte 59 moves it to 61, which still fits because the text has at least 61 bytes
    // here.
    size_t cut = 0;
    while (cut < kLimit) cut += IsSjisLeadByte(static_cast<unsigned char>(text[cut])) ? 2 : 1;
    text.resize(std::min(cut, text.size()));
    // The dots come on top of the limit, so the result can reach 64 bytes.
    return text + "...";
}

// ---- Type rules --------------------------------------------------------------

CTypeInfo TypeOfAddition(const CTypeInfo& a, const CTypeInfo& b) {
    return SameTypeRule(a, b, [](int32_t c) { return IsNumberCode(c) || c == kTypeString; });
}

CTypeInfo TypeOfArithmetic(const CTypeInfo& a, const CTypeInfo& b) { return SameTypeRule(a, b, IsNumberCode); }

CTypeInfo TypeOfMultiplyAssign(const CTypeInfo& a, const CTypeInfo& b) { return SameTypeRule(a, b, IsNumberCode); }

CTypeInfo TypeOfEquality(const CTypeInfo& a, const CTypeInfo& b) {
    // Called for its checks; the returned operand type is dropped. The range test relies on the
    // order of the type codes, and whatever is accepted here needs a case in ScriptEqual, which
    // otherwise throws.
    SameTypeRule(a, b, [](int32_t c) {
        return (c >= kTypeBool && c <= kTypeString) || c == kTypeCommand || c == kTypePath;
    });
    // A fresh bool type, so the flags of the left operand do not pass to the result.
    return CTypeInfo(kTypeBool);
}

CTypeInfo TypeOfOrdering(const CTypeInfo& a, const CTypeInfo& b) {
    // Strings and bools can be tested for equality but have no order.
    SameTypeRule(a, b, IsNumberCode);
    return CTypeInfo(kTypeBool);
}

CTypeInfo TypeOfLogical(const CTypeInfo& a, const CTypeInfo& b) {
    return SameTypeRule(a, b, [](int32_t c) { return c == kTypeBool; });
}

CTypeInfo TypeOfNot(const CTypeInfo& a) {
    if (a.GetCode() != kTypeBool) Fail();
    return a;
}

CTypeInfo TypeOfSign(const CTypeInfo& a) {
    if (!IsNumberCode(a.GetCode())) Fail();
    return a;
}

CTypeInfo TypeOfAssignment(const CTypeInfo& target, const CTypeInfo& value) {
    // Must come before the switch, which has no case for variant. Such a target takes any value
    // type except void, and the result stays variant rather than the type of the value.
    if (CTypeInfo::IsSame(target, CTypeInfo(kTypeVariant))) {
        if (CTypeInfo::IsSame(value, CTypeInfo(kTypeVoid))) Fail();
        return target;
    }
    switch (target.GetCode()) {
    case kTypeBool:
    case kTypeInt:
    case kTypeFloat:
    case kTypePercent:
    case kTypeColor:
    case kTypeString:
    case kTypeCommand:
        if (!CTypeInfo::IsSame(target, value)) Fail();
        break;
    case kTypeStruct:
        // Two structs match by class name, not merely by both being structs.
        if (value.GetCode() != kTypeStruct || value.ClassName() != target.ClassName()) Fail();
        break;
    case kTypeDecor:
    case kTypePath:
        if (value.GetCode() != target.GetCode()) Fail();
        break;
    case kTypeVector:
    case kTypeList:
    case kTypeSet:
        if (value.GetCode() != target.GetCode()) Fail();
        // Elements follow the assignment rule again instead of strict sameness, to any depth. A
        // vector of variant therefore accepts a vector of int, while a vector of int refuses a
        // vector of variant.
        TypeOfAssignment(target.GetElement(0), value.GetElement(0));
        break;
    case kTypeMap:
        if (value.GetCode() != kTypeMap) Fail();
        // Key and value types are judged separately, and either one can refuse the whole map.
        TypeOfAssignment(target.GetElement(0), value.GetElement(0));
        TypeOfAssignment(target.GetElement(1), value.GetElement(1));
        break;
    default: Fail();
    }
    return target;
}

// ---- Two-operand values -------------------------------------------------------

CVariant OpAdd(const CVariant& a, const CVariant& b) {
    RequireSameType(a, b);
    switch (a.GetCode()) {
    case kTypeInt: return MakeIntVariant(WrapAdd(a.GetInt(), b.GetInt()));
    case kTypeFloat:
    // Percents add as plain numbers: 50% + 25% is 75%.
    case kTypePercent: return MakeNumber(a.GetCode(), a.GetFloat() + b.GetFloat());
    case kTypeString: return MakeStringVariant(a.GetString() + b.GetString());
    default: Fail();
    }
}

CVariant OpSubtract(const CVariant& a, const CVariant& b) {
    RequireSameType(a, b);
    switch (a.GetCode()) {
    case kTypeInt: return MakeIntVariant(WrapSubtract(a.GetInt(), b.GetInt()));
    case kTypeFloat:
    case kTypePercent: return MakeNumber(a.GetCode(), a.GetFloat() - b.GetFloat());
    default: Fail();
    }
}

CVariant OpMultiply(const CVariant& a, const CVariant& b) {
    RequireSameType(a, b);
    switch (a.GetCode()) {
    case kTypeInt: return MakeIntVariant(WrapMultiply(a.GetInt(), b.GetInt()));
    case kTypeFloat: return MakeFloatVariant(a.GetFloat() * b.GetFloat());
    // Both factors are in percent, so the product is a hundred times too large until scaled: 200 *
    // 30 * 0.01 gives 60%.
    case kTypePercent: return MakePercentVariant(a.GetFloat() * b.GetFloat() * 0.01);
    default: Fail();
    }
}

CVariant OpDivide(const CVariant& a, const CVariant& b) {
    RequireSameType(a, b);
    switch (a.GetCode()) {
    case kTypeInt:
        // WrapDivide requires a divisor other than 0, so this test must stay ahead of it.
        if (b.GetInt() == 0) FailDivision(a, b);
        return MakeIntVariant(WrapDivide(a.GetInt(), b.GetInt()));
    case kTypeFloat:
        // Negative zero equals 0.0 and is refused as well.
        if (b.GetFloat() == 0.0) FailDivision(a, b);
        return MakeFloatVariant(a.GetFloat() / b.GetFloat());
    case kTypePercent:
        if (b.GetFloat() == 0.0) FailDivision(a, b);
        // The quotient is a plain ratio and is turned back into percent: 25 / 50 * 100 gives 50%.
        return MakePercentVariant(a.GetFloat() / b.GetFloat() * 100.0);
    default: Fail();
    }
}

namespace {
bool ScriptEqual(const CVariant& a, const CVariant& b) {
    RequireSameType(a, b);
    switch (a.GetCode()) {
    case kTypeBool: return a.GetBool() == b.GetBool();
    case kTypeInt: return a.GetInt() == b.GetInt();
    case kTypeColor: return a.GetColor() == b.GetColor();
    // An absolute tolerance of one double epsilon, so 0.1 + 0.2 == 0.3.
    case kTypeFloat:
    // The tolerance matters only for small values: distinct doubles of 1 or more lie at least one
    // epsilon apart and so compare unequal. A NaN equals nothing, itself included.
    case kTypePercent: return std::fabs(a.GetFloat() - b.GetFloat()) < DBL_EPSILON;
    case kTypeString: return a.GetString() == b.GetString();
    case kTypeCommand: return CCommand::Equals(*a.ReadCommand(), *b.ReadCommand());
    case kTypePath: return a.ReadPath()->Equals(*b.ReadPath());
    default: Fail();
    }
}

// -1, 0 or 1 for int, float and percent; `unordered` when a NaN is involved.
template <class Compare>
CVariant Ordered(const CVariant& a, const CVariant& b, Compare compare) {
    RequireSameType(a, b);
    switch (a.GetCode()) {
    case kTypeInt: return MakeBoolVariant(compare(a.GetInt(), b.GetInt()));
    case kTypeFloat:
    // Compared exactly, without the tolerance of ScriptEqual. With a NaN on either side all four
    // orderings give false.
    case kTypePercent: return MakeBoolVariant(compare(a.GetFloat(), b.GetFloat()));
    default: Fail();
    }
}

bool RequireBool(const CVariant& a) {
    if (a.GetCode() != kTypeBool) Fail();
    return a.GetBool();
}
} // namespace

CVariant OpEqual(const CVariant& a, const CVariant& b) { return MakeBoolVariant(ScriptEqual(a, b)); }
// As the negation of ScriptEqual it shares the tolerance, and it is true when a NaN is involved.
CVariant OpNotEqual(const CVariant& a, const CVariant& b) { return MakeBoolVariant(!ScriptEqual(a, b)); }
CVariant OpLess(const CVariant& a, const CVariant& b) {
    return Ordered(a, b, [](auto x, auto y) { return x < y; });
}
CVariant OpGreater(const CVariant& a, const CVariant& b) {
    return Ordered(a, b, [](auto x, auto y) { return x > y; });
}
CVariant OpLessOrEqual(const CVariant& a, const CVariant& b) {
    return Ordered(a, b, [](auto x, auto y) { return x <= y; });
}
CVariant OpGreaterOrEqual(const CVariant& a, const CVariant& b) {
    return Ordered(a, b, [](auto x, auto y) { return x >= y; });
}

CVariant OpAnd(const CVariant& a, const CVariant& b) {
    RequireSameType(a, b);
    // Both operands arrive already evaluated. When the left is false the right is not read, but a
    // right operand that is not a bool has already been refused by the type test.
    return MakeBoolVariant(RequireBool(a) && RequireBool(b));
}

CVariant OpOr(const CVariant& a, const CVariant& b) {
    RequireSameType(a, b);
    const bool x = RequireBool(a);
    return MakeBoolVariant(RequireBool(b) || x);
}

CVariant OpNot(const CVariant& a) { return MakeBoolVariant(!RequireBool(a)); }

CVariant OpPlus(const CVariant& a) {
    if (!IsNumberCode(a.GetCode())) Fail();
    return a;
}

CVariant OpNegate(const CVariant& a) {
    switch (a.GetCode()) {
    // Negating -2147483648 wraps back to -2147483648.
    case kTypeInt: return MakeIntVariant(WrapSubtract(0, a.GetInt()));
    case kTypeFloat:
    case kTypePercent: return MakeNumber(a.GetCode(), -a.GetFloat());
    default: Fail();
    }
}

// ---- Places -------------------------------------------------------------------

CVariant OpPreIncrement(CVariant& place, const CTypeInfo& type) { return Step(place, type, 1, false); }
CVariant OpPreDecrement(CVariant& place, const CTypeInfo& type) { return Step(place, type, -1, false); }
CVariant OpPostIncrement(CVariant& place, const CTypeInfo& type) { return Step(place, type, 1, true); }
CVariant OpPostDecrement(CVariant& place, const CTypeInfo& type) { return Step(place, type, -1, true); }

namespace {
void StoreInPlace(CVariant& place, const CTypeInfo& type, const CVariant& value) {
    const int32_t code = type.GetCode();
    // The declared type decides, not what the place holds now, so a variant place can go from an
    // int to a string.
    if (CTypeInfo::IsSame(type, CTypeInfo(kTypeVariant))) {
        place.Assign(value);
        return;
    }
    // Struct, decor, path and container places keep their own declared
    // type and take the source's contents; the compiler has checked the
    // types, and a place or source without the payload is refused here.
    switch (code) {
    case kTypeStruct:
        // Both payloads are tested before the place is opened for change. The source is reached
        // only through Read calls, the place through Edit, which keeps copies of a value apart.
        if (!place.ReadStruct() || !value.ReadStruct()) Fail();
        place.EditStruct()->Assign(*value.ReadStruct());
        return;
    case kTypeDecor: CopyPayload(place.GetDecor(), value.GetDecor()); return;
    case kTypePath:
        if (!place.ReadPath() || !value.ReadPath()) Fail();
        place.EditPath()->Assign(*value.ReadPath());
        return;
    case kTypeVector: CopyPayload(place.EditVector(), value.ReadVector()); return;
    case kTypeList: CopyPayload(place.EditList(), value.ReadList()); return;
    case kTypeSet: CopyPayload(place.EditSet(), value.ReadSet()); return;
    case kTypeMap: CopyPayload(place.EditMap(), value.ReadMap()); return;
    default: break;
    }
    // The remaining types are replaced whole, type included, so the source must match the declared
    // type exactly or the place would change its type.
    if (!CTypeInfo::IsSame(value.GetType(), type)) Fail();
    switch (code) {
    case kTypeBool:
    case kTypeInt:
    case kTypeFloat:
    case kTypePercent:
    case kTypeColor:
    case kTypeString:
    case kTypeCommand: place = value; return;
    default: Fail();
    }
}
} // namespace

CVariant OpAssign(CVariant& place, const CTypeInfo& type, const CVariant& value) {
    StoreInPlace(place, type, value);
    // The result is read back from the place after the store, not taken from the source.
    return place;
}

namespace {
// The compound assignments compute with the two-operand operations, which
// throw before anything is stored.
template <CVariant (*Operation)(const CVariant&, const CVariant&)>
void CompoundInPlace(CVariant& place, const CTypeInfo& type, const CVariant& value) {
    CheckPlace(place, type, value);
    // The new value is complete before the place is overwritten, so source and place may be the
    // same variable: x -= x gives 0.
    place = Operation(place, value);
}

template <CVariant (*Operation)(const CVariant&, const CVariant&)>
CVariant Compound(CVariant& place, const CTypeInfo& type, const CVariant& value) {
    CompoundInPlace<Operation>(place, type, value);
    return place;
}
} // namespace

// The direction is added as given, so a step is not limited to 1 or -1.
void OpStep(CVariant& place, const CTypeInfo& type, int direction) { StepInPlace(place, type, direction); }

void OpStore(int op, CVariant& place, const CTypeInfo& type, const CVariant& value) {
    // An int variable changed by an int: computed in place, as the
    // operation below would (a division by zero goes on to fail there).
    if (op >= 2 && type.GetCode() == kTypeInt && place.GetCode() == kTypeInt && value.GetCode() == kTypeInt) {
        // Both numbers are copied out before the place is written.
        const int32_t a = place.GetInt(), b = value.GetInt();
        switch (op) {
        case 2: place.SetInt(WrapAdd(a, b)); return;
        case 3: place.SetInt(WrapSubtract(a, b)); return;
        case 4: place.SetInt(WrapMultiply(a, b)); return;
        default:
            // Leaves only the inner switch; the outer one then reaches OpDivide, which throws with
            // both operands in its message.
            if (b == 0) break;
            place.SetInt(WrapDivide(a, b));
            return;
        }
    }
    switch (op) {
    case 1: StoreInPlace(place, type, value); return;
    case 2:
        if (type.GetCode() == kTypeString) {
            // Appending keeps the text's storage: a loop of += stays linear.
            CheckPlace(place, type, value);
            // This path bypasses CompoundInPlace, hence its own CheckPlace call above.
            place.AppendString(value.GetString());
            return;
        }
        CompoundInPlace<OpAdd>(place, type, value);
        return;
    case 3: CompoundInPlace<OpSubtract>(place, type, value); return;
    case 4: CompoundInPlace<OpMultiply>(place, type, value); return;
    // Any op outside 1 to 4 divides, so callers must keep to the codes 1 to 5.
    default: CompoundInPlace<OpDivide>(place, type, value); return;
    }
}

// Here a string goes through OpAdd, which builds a new joined text, unlike the append in OpStore.
CVariant OpAddAssign(CVariant& p, const CTypeInfo& t, const CVariant& v) { return Compound<OpAdd>(p, t, v); }
CVariant OpSubtractAssign(CVariant& p, const CTypeInfo& t, const CVariant& v) { return Compound<OpSubtract>(p, t, v); }
CVariant OpMultiplyAssign(CVariant& p, const CTypeInfo& t, const CVariant& v) { return Compound<OpMultiply>(p, t, v); }
CVariant OpDivideAssign(CVariant& p, const CTypeInfo& t, const CVariant& v) { return Compound<OpDivide>(p, t, v); }
