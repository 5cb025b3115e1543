/*
 * Checks the script operators on CVariant values: which operand types they take, what they
 * compute, what type results, and how the assigning forms change a place. The first test crosses
 * the sample values with a table of operators and demands that the value function and the type
 * rule refuse the same pairs. Refusal means CException_Variant, which the helper turns into a
 * bool. The later tests compare results with fixed expectations. In the place test the steps build
 * on one another, so a step added in the middle can change what later checks see.
 */
#include "ValueTestSupport.h"
#include "script/value/VariantOperators.h"

#include <climits>
#include <cmath>
#include <functional>

namespace {
using BinaryOp = CVariant (*)(const CVariant&, const CVariant&);
using TypeRule = CTypeInfo (*)(const CTypeInfo&, const CTypeInfo&);

// One value of every type code a script meets.
std::vector<CVariant> OneOfEach() {
    CVariant decor;
    decor.SetDecor(CDecorRef());
    CVariant path;
    path.SetPath(CPath("a"));
    CVariant map(CTypeInfo::MakeMapType(CTypeInfo(kTypeInt), CTypeInfo(kTypeInt)));
    // The numbers are nonzero on purpose: the type test divides each value by itself, and a zero
    // would make OpDivide throw although the types are accepted. The void and empty values are in
    // no accepted list, so they must be refused even when paired with themselves.
    return {Bool(true),  Int(3),      Float(2.0),      Percent(50.0), MakeColorVariant(1), Str("s"),
            MakeCommandVariant(CCommand("C")), PointStruct(1, 2), decor, path, IntVector({1}), IntList({1}),
            IntSet({1}), map,        MakeVoidVariant(), CVariant()};
}

// op works on values and rule on types alone; accepted holds the type codes for which two operands
// of the same type must pass both.
struct COperator {
    const char* name;
    BinaryOp op;
    TypeRule rule;
    std::vector<int32_t> accepted;
};

const std::vector<COperator>& Operators() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<COperator> ops = {
        {"+", OpAdd, TypeOfAddition, {kTypeInt, kTypeFloat, kTypePercent, kTypeString}},
        {"-", OpSubtract, TypeOfArithmetic, {kTypeInt, kTypeFloat, kTypePercent}},
        {"*", OpMultiply, TypeOfArithmetic, {kTypeInt, kTypeFloat, kTypePercent}},
        {"/", OpDivide, TypeOfArithmetic, {kTypeInt, kTypeFloat, kTypePercent}},
        {"==", OpEqual, TypeOfEquality,
         {kTypeBool, kTypeInt, kTypeFloat, kTypePercent, kTypeColor, kTypeString, kTypeCommand, kTypePath}},
        {"!=", OpNotEqual, TypeOfEquality,
         {kTypeBool, kTypeInt, kTypeFloat, kTypePercent, kTypeColor, kTypeString, kTypeCommand, kTypePath}},
        {"<", OpLess, TypeOfOrdering, {kTypeInt, kTypeFloat, kTypePercent}},
        {">", OpGreater, TypeOfOrdering, {kTypeInt, kTypeFloat, kTypePercent}},
        {"<=", OpLessOrEqual, TypeOfOrdering, {kTypeInt, kTypeFloat, kTypePercent}},
        {">=", OpGreaterOrEqual, TypeOfOrdering, {kTypeInt, kTypeFloat, kTypePercent}},
        {"&&", OpAnd, TypeOfLogical, {kTypeBool}},
        {"||", OpOr, TypeOfLogical, {kTypeBool}},
    };
    return ops;
}

bool Throws(const std::function<void()>& f) {
    try {
        f();
    } catch (const CException_Variant&) {
        // Only CException_Variant counts as a refusal. An exception of another type leaves this
        // function and fails the test.
        return true;
    }
    return false;
}
} // namespace

// Every operator over every pair of types: different types always throw,
// the same type throws exactly when its code is not accepted, and the type
// rule agrees with the value operation.
TEST(ScriptOperators, AcceptedAndRejectedTypePairs) {
    const auto values = OneOfEach();
    for (const COperator& op : Operators()) {
        for (const CVariant& a : values) {
            for (const CVariant& b : values) {
                const bool same = CTypeInfo::IsSame(a.GetType(), b.GetType());
                // Both conditions are needed. Int(3) + Int(3) passes; Int(3) + Float(2.0) is
                // refused although both codes are in the list, because the types differ;
                // Bool(true) + Bool(true) is refused because bool is not in the list.
                const bool accepted = same && std::count(op.accepted.begin(), op.accepted.end(), a.GetCode());
                EXPECT_EQ(Throws([&] { op.op(a, b); }), !accepted)
                    << a.GetType().ToText() << " " << op.name << " " << b.GetType().ToText();
                // The rule sees no values, so it can't know of failures such as a zero divisor; it
                // can agree with the operation only because the samples avoid them.
                EXPECT_EQ(Throws([&] { op.rule(a.GetType(), b.GetType()); }), !accepted)
                    << "rule " << a.GetType().ToText() << " " << op.name << " " << b.GetType().ToText();
            }
        }
    }
    for (const CVariant& a : values) {
        const bool number = a.GetCode() == kTypeInt || a.GetCode() == kTypeFloat || a.GetCode() == kTypePercent;
        EXPECT_EQ(Throws([&] { OpNegate(a); }), !number) << a.GetType().ToText();
        // Unary plus has to refuse non-numbers just as negation does, in step with TypeOfSign.
        EXPECT_EQ(Throws([&] { OpPlus(a); }), !number);
        EXPECT_EQ(Throws([&] { TypeOfSign(a.GetType()); }), !number);
        EXPECT_EQ(Throws([&] { OpNot(a); }), a.GetCode() != kTypeBool);
        EXPECT_EQ(Throws([&] { TypeOfNot(a.GetType()); }), a.GetCode() != kTypeBool);
    }
}

// Results are compared as text, which also shows their type: a percent ends in "%". Percents are
// scaled by 100, so 50% * 50% is 50 * 50 / 100 = 25% and 50% / 25% is 50 / 25 * 100 = 200%.
// Integer division truncates toward zero, so -7 / 2 gives -3, not -4.
TEST(ScriptOperators, ValueResults) {
    // Integer results wrap at 32 bits: INT_MAX + 1 becomes INT_MIN, and 65536 * 65536 is 2^32,
    // whose low 32 bits are 0. Signed overflow is undefined in C++, and INT_MIN / -1 can trap on
    // some processors, so plain int arithmetic can't be relied on for these rows.
    const struct {
        BinaryOp op;
        CVariant a, b;
        const char* want; // text form, "!" for a throw
    } cases[] = {
        {OpMultiply, Percent(50), Percent(50), "25.0%"},
        {OpDivide, Percent(50), Percent(25), "200.0%"},
        {OpAdd, Percent(10), Percent(5), "15.0%"},
        {OpDivide, Int(7), Int(2), "3"},
        {OpDivide, Int(-7), Int(2), "-3"},
        {OpDivide, Float(7), Float(2), "3.5"},
        {OpDivide, Int(1), Int(0), "!"},
        {OpDivide, Float(1), Float(0), "!"},
        {OpDivide, Percent(1), Percent(0), "!"},
        {OpDivide, Int(INT_MIN), Int(-1), "-2147483648"},
        {OpAdd, Int(INT_MAX), Int(1), "-2147483648"},
        {OpSubtract, Int(INT_MIN), Int(1), "2147483647"},
        {OpMultiply, Int(65536), Int(65536), "0"},
        {OpAdd, Str("ab"), Str("cd"), "\"abcd\""},
        {OpSubtract, Str("ab"), Str("cd"), "!"},
        {OpEqual, Str("a"), Str("a"), "true"},
        {OpLess, Str("a"), Str("b"), "!"},
        {OpEqual, Float(0.1 + 0.2), Float(0.3), "true"},
        {OpEqual, Float(1e-17), Float(2e-17), "true"},
        {OpEqual, Float(1e-10), Float(2e-10), "false"},
        {OpNotEqual, Float(1e-10), Float(2e-10), "true"},
        {OpEqual, Int(1), Float(1.0), "!"},
        {OpEqual, Bool(true), Bool(true), "true"},
        {OpLess, Float(std::nan("")), Float(1), "false"},
        {OpGreaterOrEqual, Float(std::nan("")), Float(1), "false"},
        {OpGreater, Int(2), Int(1), "true"},
        {OpLessOrEqual, Percent(2), Percent(2), "true"},
        {OpAnd, Bool(true), Bool(false), "false"},
        {OpOr, Bool(true), Bool(false), "true"},
    };
    // Float equality has an absolute tolerance: 1e-17 equals 2e-17 although one is double the
    // other, while 1e-10 and 2e-10 differ. With NaN both < and >= are false, so >= can't be
    // written as the negation of <.
    for (const auto& c : cases) {
        std::string got;
        try {
            got = c.op(c.a, c.b).ToText();
        } catch (const CException_Variant&) {
            // A string result prints inside quotes, so a bare "!" can't be mistaken for one.
            got = "!";
        }
        EXPECT_EQ(got, c.want) << c.a.ToText() << " op " << c.b.ToText();
    }
    // 2147483648 doesn't fit an int, so the negation wraps back to INT_MIN.
    EXPECT_EQ(OpNegate(Int(INT_MIN)).GetInt(), INT_MIN);
}

TEST(ScriptOperators, TypeRulesKeepTheLeftType) {
    CTypeInfo ref(kTypeInt);
    ref.SetReference(true);
    // Addition hands on the left type with its reference flag, whereas a comparison yields a new
    // bool that refers to nothing.
    EXPECT_TRUE(TypeOfAddition(ref, CTypeInfo(kTypeInt)).IsReference());
    EXPECT_FALSE(TypeOfEquality(ref, CTypeInfo(kTypeInt)).IsReference());
    EXPECT_EQ(TypeOfOrdering(ref, CTypeInfo(kTypeInt)).GetCode(), kTypeBool);

    const CTypeInfo variant(kTypeVariant);
    const CTypeInfo vecVariant = CTypeInfo::MakeContainerType(kTypeVector, kTypeVariant);
    const CTypeInfo vecInt = CTypeInfo::MakeContainerType(kTypeVector, kTypeInt);
    // Assignment may widen but not narrow: vector<variant> takes vector<int>, but not the reverse,
    // since the variants might hold something other than ints. Equal types aren't enough either,
    // as void to void and empty to empty are refused. Struct types match by class name.
    const struct {
        CTypeInfo target, value;
        bool ok;
    } cases[] = {
        {variant, CTypeInfo(kTypeInt), true},
        {variant, CTypeInfo(kTypeVoid), false},
        {vecVariant, vecInt, true},
        {vecInt, vecVariant, false},
        {CTypeInfo(kTypeFloat), CTypeInfo(kTypeInt), false},
        {CTypeInfo::MakeStructType("P"), CTypeInfo::MakeStructType("P"), true},
        {CTypeInfo::MakeStructType("P"), CTypeInfo::MakeStructType("Q"), false},
        {CTypeInfo(kTypeDecor), CTypeInfo(kTypeDecor), true},
        {CTypeInfo(kTypeVoid), CTypeInfo(kTypeVoid), false},
        {CTypeInfo(), CTypeInfo(), false},
        {CTypeInfo::MakeMapType(CTypeInfo(kTypeInt), variant),
         CTypeInfo::MakeMapType(CTypeInfo(kTypeInt), CTypeInfo(kTypeString)), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!Throws([&] { TypeOfAssignment(c.target, c.value); }), c.ok)
            << c.target.ToText() << " = " << c.value.ToText();
    }
}

TEST(ScriptOperators, PlaceOperations) {
    // The place operations get the declared type separately from the value, because a place may
    // hold a value of another type than it was declared with.
    const CTypeInfo intType(kTypeInt);
    CVariant place = Int(5);
    EXPECT_EQ(OpPostIncrement(place, intType).GetInt(), 5);
    EXPECT_EQ(place.GetInt(), 6);
    EXPECT_EQ(OpPreDecrement(place, intType).GetInt(), 5);
    CVariant percent = Percent(50);
    // One step on a percent is one whole percent, so 50 becomes 51.
    EXPECT_EQ(OpPreIncrement(percent, CTypeInfo(kTypePercent)).GetFloat(), 51.0);
    CVariant max = Int(INT_MAX);
    EXPECT_EQ(OpPreIncrement(max, intType).GetInt(), INT_MIN);

    // A variant place cannot be incremented even when it holds an int.
    CVariant any = Int(5);
    EXPECT_THROW(OpPreIncrement(any, CTypeInfo(kTypeVariant)), CException_Variant);
    // The declared type decides what may be stored, so this place can change from int to string.
    OpAssign(any, CTypeInfo(kTypeVariant), Str("now a string"));
    EXPECT_EQ(any.GetCode(), kTypeString);

    // Failed compound assignments leave the place alone.
    CVariant n = Int(10);
    // The three failures differ in cause: a zero divisor, a float added to an int, and a float
    // assigned to an int.
    EXPECT_THROW(OpDivideAssign(n, intType, Int(0)), CException_Variant);
    EXPECT_THROW(OpAddAssign(n, intType, Float(1)), CException_Variant);
    EXPECT_THROW(OpAssign(n, intType, Float(1)), CException_Variant);
    EXPECT_EQ(n.GetInt(), 10);
    // 10 * 3 = 30, 30 - 2 = 28, 28 / 4 = 7.
    OpMultiplyAssign(n, intType, Int(3));
    OpSubtractAssign(n, intType, Int(2));
    OpDivideAssign(n, intType, Int(4));
    EXPECT_EQ(n.GetInt(), 7);
    CVariant minimum = Int(INT_MIN);
    OpDivideAssign(minimum, intType, Int(-1));
    EXPECT_EQ(minimum.GetInt(), INT_MIN);

    CVariant p = Percent(50);
    OpMultiplyAssign(p, CTypeInfo(kTypePercent), Percent(50));
    EXPECT_EQ(p.GetFloat(), 25.0);
    // 25 / 50 * 100 = 50. These values are exact in binary, so comparing with EXPECT_EQ is sound.
    OpDivideAssign(p, CTypeInfo(kTypePercent), Percent(50));
    EXPECT_EQ(p.GetFloat(), 50.0);
    CVariant s = Str("ab");
    OpAddAssign(s, CTypeInfo(kTypeString), Str("cd"));
    EXPECT_EQ(s.GetString(), "abcd");
    EXPECT_THROW(OpSubtractAssign(s, CTypeInfo(kTypeString), Str("cd")), CException_Variant);
    CVariant b = Bool(true);
    EXPECT_THROW(OpAddAssign(b, CTypeInfo(kTypeBool), Bool(true)), CException_Variant);

    // Struct places keep their class and take copies of the members.
    CVariant point = PointStruct(1, 2);
    const CVariant other = PointStruct(7, 8);
    OpAssign(point, point.GetType(), other);
    EXPECT_EQ(point.ToText(), "Point{x=7, y=8}");
    // A const CVariant still lets its struct's members be changed, so this would show up in point
    // if the two shared one struct.
    other.GetStruct()->SetMemberInt("x", 0);
    EXPECT_EQ(point.ToText(), "Point{x=7, y=8}");

    // Container places keep their declared element type.
    CVariant list(CTypeInfo::MakeContainerType(kTypeList, kTypeVariant));
    OpAssign(list, list.GetType(), IntList({1, 2}));
    // The source is list<int>, yet the target's declared element type must stay variant.
    EXPECT_EQ(list.GetList()->GetDeclaredType().ToText(), "variant");
    EXPECT_EQ(list.GetList()->GetCount(), 2);
}
