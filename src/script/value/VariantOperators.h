#pragma once
#include <string>
#include "script/value/CTypeInfo.h"
#include "script/value/CVariant.h"

// The script operators, each in two halves: a type rule that gives the
// static result type of an expression (or throws) and a value operation
// that computes the result (or throws). Every failure throws
// CException_Variant with an empty message. Int arithmetic wraps in 32
// bits; percent values are numbers of percent, so 50% * 50% is 25%.

// Type rules; operands left first.
CTypeInfo TypeOfAddition(const CTypeInfo& a, const CTypeInfo& b);       // + and +=
CTypeInfo TypeOfArithmetic(const CTypeInfo& a, const CTypeInfo& b);     // - * / -= /=
CTypeInfo TypeOfMultiplyAssign(const CTypeInfo& a, const CTypeInfo& b); // *=
CTypeInfo TypeOfEquality(const CTypeInfo& a, const CTypeInfo& b);       // == !=
CTypeInfo TypeOfOrdering(const CTypeInfo& a, const CTypeInfo& b);       // < > <= >=
CTypeInfo TypeOfLogical(const CTypeInfo& a, const CTypeInfo& b);        // && ||
CTypeInfo TypeOfNot(const CTypeInfo& a);                                // !
CTypeInfo TypeOfSign(const CTypeInfo& a);                               // unary + -, ++ --
CTypeInfo TypeOfAssignment(const CTypeInfo& target, const CTypeInfo& value); // =

// Value operations on two operands of the same type.
// A value as an author's fault message shows it: its text, cut short.
std::string DescribeValue(const CVariant& value);

CVariant OpAdd(const CVariant& a, const CVariant& b);
CVariant OpSubtract(const CVariant& a, const CVariant& b);
CVariant OpMultiply(const CVariant& a, const CVariant& b);
CVariant OpDivide(const CVariant& a, const CVariant& b);
CVariant OpEqual(const CVariant& a, const CVariant& b);
CVariant OpNotEqual(const CVariant& a, const CVariant& b);
CVariant OpLess(const CVariant& a, const CVariant& b);
CVariant OpGreater(const CVariant& a, const CVariant& b);
CVariant OpLessOrEqual(const CVariant& a, const CVariant& b);
CVariant OpGreaterOrEqual(const CVariant& a, const CVariant& b);
CVariant OpAnd(const CVariant& a, const CVariant& b);
CVariant OpOr(const CVariant& a, const CVariant& b);
CVariant OpNot(const CVariant& a);
CVariant OpPlus(const CVariant& a);
CVariant OpNegate(const CVariant& a);

// Operations on a place (a variable, member or element) of declared type
// `type`. They check everything before the first change, so a failure
// leaves the place as it was. The result is the place's new value (the old
// one for the post forms).
CVariant OpPreIncrement(CVariant& place, const CTypeInfo& type);
CVariant OpPreDecrement(CVariant& place, const CTypeInfo& type);
CVariant OpPostIncrement(CVariant& place, const CTypeInfo& type);
CVariant OpPostDecrement(CVariant& place, const CTypeInfo& type);
CVariant OpAssign(CVariant& place, const CTypeInfo& type, const CVariant& value);
CVariant OpAddAssign(CVariant& place, const CTypeInfo& type, const CVariant& value);
CVariant OpSubtractAssign(CVariant& place, const CTypeInfo& type, const CVariant& value);
CVariant OpMultiplyAssign(CVariant& place, const CTypeInfo& type, const CVariant& value);
CVariant OpDivideAssign(CVariant& place, const CTypeInfo& type, const CVariant& value);

// The same place operations for a caller that drops the result: nothing is
// copied out of the place. op: 1 "=", 2 "+=", 3 "-=", 4 "*=", 5 "/="; a
// string "+=" appends to the place's own text.
void OpStep(CVariant& place, const CTypeInfo& type, int direction);
void OpStore(int op, CVariant& place, const CTypeInfo& type, const CVariant& value);

// 32-bit int arithmetic that wraps instead of overflowing.
inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSubtract(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMultiply(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// Truncates toward zero; INT_MIN / -1 wraps to INT_MIN. b must not be 0.
inline int32_t WrapDivide(int32_t a, int32_t b) {
    if (b == -1) return WrapSubtract(0, a);
    return a / b;
}
