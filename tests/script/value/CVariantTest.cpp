/*
 * Pins down how a single script value behaves: what a value built from a type alone holds, how
 * copies, moves and setters change its payload and type, and how a double is cut down to an int.
 * Most tests follow one pattern: make two holders of the same contents, change one, then read the
 * other to show that nothing leaked across. The number setters are driven by a seeded random run,
 * so a failure repeats with the same steps. CTypedVariable appears as a holder with a declared
 * type that can refuse an assignment.
 */
#include "ValueTestSupport.h"

#include <cmath>
#include <random>

// A value built from a type alone already has an empty payload of that type. The ASSERT_NE checks
// end the test before a null payload could be followed.
TEST(CVariant, DefaultValuesByType) {
    EXPECT_EQ(CVariant().GetCode(), kTypeEmpty);
    EXPECT_EQ(CVariant(CTypeInfo(kTypeInt)).GetInt(), 0);
    // ToText puts quotes around a string, so an empty one reads as two quote characters rather
    // than as nothing.
    EXPECT_EQ(CVariant(CTypeInfo(kTypeString)).ToText(), "\"\"");

    CVariant vector(CTypeInfo::MakeContainerType(kTypeVector, kTypeInt));
    ASSERT_NE(vector.GetVector(), nullptr);
    EXPECT_EQ(vector.GetVector()->GetCount(), 0);
    EXPECT_EQ(vector.GetVector()->GetElementType().ToText(), "int");

    CVariant point(CTypeInfo::MakeStructType("Point"));
    ASSERT_NE(point.GetStruct(), nullptr);
    EXPECT_EQ(point.GetStruct()->GetMemberCount(), 0);
    EXPECT_EQ(point.GetType().GetName(), "Point");

    CVariant map(CTypeInfo::MakeMapType(CTypeInfo(kTypeString), CTypeInfo(kTypeInt)));
    ASSERT_NE(map.GetMap(), nullptr);
    EXPECT_EQ(map.GetMap()->GetKeyType().ToText(), "string");

    // A variant-typed value without contents has no object to call a method on, hence the null
    // target.
    EXPECT_EQ(CVariant(CTypeInfo(kTypeVariant)).GetMethodTarget(), nullptr);
    EXPECT_EQ(MakeVoidVariant().GetCode(), kTypeVoid);
}

TEST(CVariant, CopiesAreDeepAndIndependent) {
    CVariant list = IntList({1, 2});
    CVariant nested;
    CScriptVector outer(CTypeInfo::MakeContainerType(kTypeList, kTypeInt));
    outer.PushBack(list);
    // With an empty CTypeInfo the element type comes from the vector itself, here list<int>.
    nested.SetVector(outer, CTypeInfo());
    EXPECT_EQ(nested.GetType().ToText(), "vector<list<int>>");

    CVariant copy = nested;
    // The write goes two levels down, through the vector into its list. A copy that separated only
    // the outer vector would show the 3 in nested as well.
    copy.GetVector()->GetAt(0)->GetList()->PushBack(Int(3));
    EXPECT_EQ(nested.ToText(), "vector<list<int>>{list<int>{1, 2}}");
    EXPECT_EQ(copy.ToText(), "vector<list<int>>{list<int>{1, 2, 3}}");

    CVariant command = MakeCommandVariant(CCommand("Move"));
    CVariant commandCopy(command);
    commandCopy.GetCommand()->AddIntParam("x", 1);
    EXPECT_EQ(command.GetCommand()->GetParamCount(), 0);

    CVariant moved = std::move(copy);
    // Reading the moved-from value is intended: a move must leave the source with the empty code,
    // not just in some valid state.
    EXPECT_EQ(copy.GetCode(), kTypeEmpty);
    EXPECT_EQ(moved.GetVector()->GetCount(), 1);
}

TEST(CVariant, PathValuesShareTheirBody) {
    CVariant a;
    a.SetPath(CPath("data/a.txt"));
    {
        // The inner scope ends b's life before the last check, so a's path is also read after the
        // other holder of the body is gone.
        CVariant b = a;
        EXPECT_EQ(&a.GetPath()->GetText(), &b.GetPath()->GetText()); // one body
        EXPECT_TRUE(a.Equals(b));
        b.SetPath(CPath("other.txt"));
        EXPECT_EQ(a.GetPath()->GetText(), "data/a.txt");
    }
    EXPECT_EQ(a.GetPath()->GetText(), "data/a.txt");
}

TEST(CVariant, SettersReplaceThePayload) {
    CVariant v = IntList({1});
    v.SetInt(5);
    EXPECT_EQ(v.GetCode(), kTypeInt);
    // A getter for another kind answers null; it does not convert the value.
    EXPECT_EQ(v.GetList(), nullptr);
    v.SetString("x");
    v.SetBool(true);
    EXPECT_EQ(v.GetString(), ""); // the old text no longer counts
    EXPECT_TRUE(v.GetBool());

    CScriptVector strings;
    strings.PushBack(Str("a"));
    v.SetVector(strings, CTypeInfo());
    EXPECT_EQ(v.GetType().ToText(), "vector<string>");
    // An explicit variant type wins over the contents, while the empty type above took string from
    // the one element.
    v.SetVector(strings, CTypeInfo(kTypeVariant));
    EXPECT_EQ(v.GetType().ToText(), "vector<variant>");
}

// The number setters against what they did before their fast paths: drop
// whatever the value held and take the plain type of the number, over random
// runs of setters from every kind of start (flagged types among them).
TEST(CVariant, NumberSettersAlwaysLeaveThePlainType) {
    // Index 0 keeps its default, empty value. The number of entries must match the modulus used to
    // pick a start below.
    const auto starts = [] {
        std::vector<CVariant> values(12);
        values[1].SetInt(7);
        values[2].SetBool(true);
        values[3].SetFloat(1.5);
        values[4].SetString("text");
        values[5] = IntList({1, 2});
        values[6] = CVariant(CTypeInfo::MakeStructType("Point"));
        values[7] = MakeVoidVariant();
        values[8] = CVariant(CTypeInfo(kTypeVariant));
        values[9].SetInt(3);
        values[9].Type().SetConst(true);
        values[10].SetFloat(2.0);
        values[10].Type().SetReference(true);
        values[11] = MakeCommandVariant(CCommand("Move"));
        return values;
    };
    std::mt19937 random(96);
    for (int round = 0; round < 400; ++round) {
        // The element is copied out before the temporary vector dies at the end of the statement.
        CVariant value = starts()[random() % 12];
        for (int step = 0; step < 4; ++step) {
            // The remainder is 0 to 2000, so n runs from -1000 to 1000 and covers both signs and
            // zero.
            const int32_t n = static_cast<int32_t>(random() % 2001) - 1000;
            int32_t code = kTypeInt;
            switch (random() % 4) {
            case 0: value.SetInt(n); break;
            case 1:
                value.SetBool(n > 0);
                code = kTypeBool;
                break;
            case 2:
                // Quarters are exact in binary, so the equality check below needs no tolerance: n
                // = -3 gives exactly -0.75.
                value.SetFloat(n / 4.0);
                code = kTypeFloat;
                break;
            default: value.SetString("s"); code = kTypeString;
            }
            ASSERT_TRUE(CTypeInfo::IsSame(value.GetType(), CTypeInfo(code))) << round << " " << step;
            // IsSame does not look at the const and reference marks, so a mark left over from
            // starts 9 or 10 would slip past the check above.
            ASSERT_FALSE(value.GetType().IsConst() || value.GetType().IsReference());
            if (code == kTypeInt) ASSERT_EQ(value.GetInt(), n);
            if (code == kTypeBool) ASSERT_EQ(value.GetBool(), n > 0);
            if (code == kTypeFloat) ASSERT_EQ(value.GetFloat(), n / 4.0);
            ASSERT_EQ(value.ReadStruct(), nullptr);
            ASSERT_EQ(value.ReadList(), nullptr);
        }
    }
}

// A void value counts as something to assign, but a default value and a variant-typed one without
// contents are both refused.
TEST(CVariant, AssignFromNothingIsFatal) {
    CVariant target = Int(1);
    target.Assign(MakeVoidVariant());
    EXPECT_EQ(target.GetCode(), kTypeVoid);
    ExpectFatal([&] { target.Assign(CVariant()); }, 20754, 1545);
    ExpectFatal([&] { target.Assign(CVariant(CTypeInfo(kTypeVariant))); }, 20754, 1545);
}

TEST(CTypedVariable, StartValuesAndCheckedAssignment) {
    EXPECT_EQ(CTypedVariable(CTypeInfo(kTypeVariant)).GetValue().ToText(), "0");
    EXPECT_EQ(CTypedVariable(CTypeInfo(kTypeVoid)).GetValue().GetCode(), kTypeEmpty);
    CTypedVariable strings(CTypeInfo::MakeContainerType(kTypeList, kTypeString));
    EXPECT_EQ(strings.GetValue().ToText(), "list<string>{}");

    CTypedVariable f{CTypeInfo(kTypeFloat)};
    f.Value().SetFloat(2.5);
    // An int is not widened for a float variable: the call returns false and the old 2.5 stays.
    EXPECT_FALSE(f.AssignChecked(Int(3)));
    EXPECT_EQ(f.GetValue().GetFloat(), 2.5);

    CTypedVariable any{CTypeInfo(kTypeVariant)};
    EXPECT_TRUE(any.AssignChecked(Int(3)));
    EXPECT_EQ(any.GetValue().GetInt(), 3);
    // The variable's declared type stays variant although its value is now an int; the two types
    // are kept apart.
    EXPECT_EQ(any.GetType().GetCode(), kTypeVariant);
}

// A plain cast of an out-of-range double is undefined in C++, so these results are fixed here. The
// fraction is dropped and the low 32 bits are kept: 4294967296 + 5 gives 5, and -2147483649 wraps
// to 2147483647. NaN, the infinities and numbers beyond 64 bits, such as -9.3e18, give 0.
TEST(CVariant, DoubleToIntIsDefinedEverywhere) {
    const struct {
        double in;
        int32_t want;
    } cases[] = {
        {-2.7, -2}, {2.7, 2}, {4294967296.0 + 5, 5}, {-2147483649.0, 2147483647},
        {std::nan(""), 0}, {INFINITY, 0}, {-INFINITY, 0}, {1e300, 0}, {-9.3e18, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(DoubleToInt32(c.in), c.want) << c.in;
}

// Strings share their text between copies; a change to any copy, in a
// variable or inside a container, struct or command, never reaches another.
TEST(CVariant, StringCopiesNeverShareAChange) {
    CVariant a = Str("abc");
    CVariant b = a;
    b.AppendString("d");
    a.AppendString("x");
    EXPECT_EQ(a.GetString(), "abcx");
    EXPECT_EQ(b.GetString(), "abcd");

    CVariant empty{CTypeInfo(kTypeString)};
    CVariant emptyCopy = empty;
    empty.AppendString("q");
    EXPECT_EQ(empty.GetString(), "q");
    EXPECT_EQ(emptyCopy.GetString(), "");
    EXPECT_TRUE(emptyCopy.Equals(Str("")));

    CScriptVector vector{CTypeInfo(kTypeString)};
    vector.PushBack(a);
    CScriptMap map{CTypeInfo(kTypeString), CTypeInfo(kTypeString)};
    map.At(a) = a;
    CScriptStruct members;
    members.FindOrAdd("s").Set(CTypeInfo(kTypeString), a);
    CCommand command("C");
    command.AddParam("s", a);
    CVariant commandValue = MakeCommandVariant(command);
    // Each holder took the text "abcx". The variable, the vector and the map now get a suffix of
    // their own, and the struct, which gets none, must still read "abcx".
    a.AppendString("!");
    vector.GetAt(0)->AppendString("?");
    // Key and value were both set from a. If this append reached the key as well, the Find below
    // would miss "abcx".
    map.At(Str("abcx")).AppendString("#");
    EXPECT_EQ(a.GetString(), "abcx!");
    EXPECT_EQ(vector.GetAt(0)->GetString(), "abcx?");
    EXPECT_EQ(map.Find(Str("abcx"))->GetString(), "abcx#");
    EXPECT_EQ(members.Find("s")->GetValue().GetString(), "abcx");
    EXPECT_EQ(commandValue.ToText(), MakeCommandVariant(command).ToText());

    // A copied vector of strings is changed apart from its source.
    CVariant strings;
    strings.SetVector(vector, CTypeInfo());
    CVariant stringsCopy = strings;
    stringsCopy.GetVector()->GetAt(0)->SetString("new");
    EXPECT_EQ(strings.GetVector()->GetAt(0)->GetString(), "abcx?");

    a = a; // self-assignment keeps the text
    EXPECT_EQ(a.GetString(), "abcx!");
    CVariant moved = std::move(a);
    EXPECT_EQ(moved.GetString(), "abcx!");
    EXPECT_EQ(a.GetString(), "");
    moved = Int(3); // the text is released, not leaked (the sanitizer build checks)
    EXPECT_EQ(moved.GetInt(), 3);
}

// A value's type may be marked const through Type(); other values of the
// same type never see the mark.
TEST(CVariant, TypeFlagsStayWithTheirValue) {
    CVariant a = Int(1);
    CVariant b = Int(2);
    a.Type().SetConst(true);
    EXPECT_TRUE(a.GetType().IsConst());
    EXPECT_FALSE(b.GetType().IsConst());
    // This value is made after the mark was set, so it would show a mark written into something
    // that int values share.
    EXPECT_FALSE(CVariant(CTypeInfo(kTypeInt)).GetType().IsConst());
    // A copy takes the mark along with the type.
    CVariant c = a;
    EXPECT_TRUE(c.GetType().IsConst());
    EXPECT_TRUE(CTypeInfo::IsSame(a.GetType(), b.GetType()));
}
