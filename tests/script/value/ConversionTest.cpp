/*
 * Checks how values convert, compare and sort. A table runs each sample through seven conversions
 * and compares the text of the result, with "!" for a conversion that throws, so a refusal is just
 * another expected answer. The other tests cover numeric corner cases, equality by type and
 * contents, and an ordering that looks at the type code before the contents. NaN separates the
 * last two: it is not equal to itself, yet it has a fixed place in the order.
 */
#include "ValueTestSupport.h"

#include <cmath>

namespace {
struct CSample {
    const char* name;
    CVariant value;
};

// The order of the samples must match the rows of want in the test below; the names serve only the
// failure messages.
std::vector<CSample> Samples() {
    CCommand move("Move");
    move.AddIntParam("x", 3);
    CVariant color = MakeColorVariant(0x80FF0000u);
    CVariant decor;
    decor.SetDecor(CDecorRef());
    CVariant path;
    path.SetPath(CPath("data/a.txt"));
    CScriptList strings;
    strings.PushBack(Str("abc"));
    CVariant list;
    list.SetList(strings, CTypeInfo());
    return {
        {"bool", Bool(true)},
        {"int", Int(7)},
        {"float", Float(0.25)},
        {"percent", Percent(250.0)},
        {"color", color},
        {"string", Str("abc")},
        {"command", MakeCommandVariant(move)},
        {"struct", PointStruct(1, 2)},
        {"decor", decor},
        {"path", path},
        {"vector", IntVector({1, 2})},
        {"list", list},
        {"empty", CVariant()},
        {"void", MakeVoidVariant()},
    };
}

// The text form of a conversion's result, or "!" when it throws.
std::string Convert(const CVariant& v, CVariant (CVariant::*conversion)() const) {
    // Only CException_Variant counts as a refused conversion. Another exception type would escape
    // and fail the test instead of passing as "!".
    try {
        return (v.*conversion)().ToText();
    } catch (const CException_Variant&) {
        return "!";
    }
}
} // namespace

TEST(Conversions, EverySourceAndTarget) {
    // Columns: ToBool, ToInt, ToFloat, ToPercent, ToColor, ToString, ToCommand.
    const std::vector<std::vector<std::string>> want = {
        {"true", "1", "1.0", "100.0%", "!", "\"true\"", "!"},
        {"true", "7", "7.0", "700.0%", "!", "\"7\"", "!"},
        {"true", "0", "0.25", "25.0%", "!", "\"0.25\"", "!"},
        {"true", "2", "2.5", "250.0%", "!", "\"250.0%\"", "!"},
        {"!", "!", "!", "!", "RGBA(255,0,0,128)", "\"RGBA(255,0,0,128)\"", "!"},
        {"!", "!", "!", "!", "!", "\"abc\"", "!"},
        {"!", "!", "!", "!", "!", "\"@Move(x=3)\"", "@Move(x=3)"},
        {"!", "!", "!", "!", "!", "\"Point{x=1, y=2}\"", "!"},
        {"!", "!", "!", "!", "!", "\"decor{}\"", "!"},
        {"!", "!", "!", "!", "!", "\"path{C:\\game\\data\\a.txt}\"", "!"},
        {"!", "!", "!", "!", "!", "\"vector<int>{1, 2}\"", "!"},
        {"!", "!", "!", "!", "!", "\"list<string>{\"abc\"}\"", "!"},
        {"!", "!", "!", "!", "!", "!", "!"},
        {"!", "!", "!", "!", "!", "!", "!"},
    };
    const auto samples = Samples();
    // This has to be an ASSERT, because a sample without a row would make the loop read past the
    // end of want.
    ASSERT_EQ(samples.size(), want.size());
    // The order here fixes the columns of want. Row 3, column 1 is the percent 250.0 through
    // ToInt: 250% is 2.5, cut to 2.
    CVariant (CVariant::*conversions[])() const = {&CVariant::ToBool,    &CVariant::ToInt,
                                                   &CVariant::ToFloat,   &CVariant::ToPercent,
                                                   &CVariant::ToColor,   &CVariant::ToString,
                                                   &CVariant::ToCommand};
    for (size_t i = 0; i < samples.size(); ++i) {
        for (size_t j = 0; j < std::size(conversions); ++j) {
            EXPECT_EQ(Convert(samples[i].value, conversions[j]), want[i][j])
                << samples[i].name << " conversion " << j;
        }
    }
}

TEST(Conversions, NumericEdges) {
    // The fraction is cut toward zero; rounding down would give -3.
    EXPECT_EQ(Float(-2.7).ToInt().GetInt(), -2);
    EXPECT_EQ(Percent(250.0).ToInt().GetInt(), 2);
    EXPECT_EQ(Percent(50.0).ToFloat().GetFloat(), 0.5);
    // A percent holds the number shown before its sign, so a float is multiplied by 100 on the way
    // in and divided on the way out.
    EXPECT_EQ(Float(0.25).ToPercent().GetFloat(), 25.0);
    EXPECT_EQ(Int(3).ToPercent().GetFloat(), 300.0);
    EXPECT_TRUE(Int(-1).ToBool().GetBool());
    EXPECT_FALSE(Float(0.0).ToBool().GetBool());
    // NaN is not equal to zero and so counts as true, although as an int it becomes 0.
    EXPECT_TRUE(Float(std::nan("")).ToBool().GetBool());
    EXPECT_EQ(Float(std::nan("")).ToInt().GetInt(), 0);
    EXPECT_EQ(Float(1e30).ToInt().GetInt(), 0);
    EXPECT_EQ(Float(-INFINITY).ToInt().GetInt(), 0);
    EXPECT_EQ(Percent(1e300).ToInt().GetInt(), 0);
    // ToString gives the bare text, without the quotes that ToText adds.
    EXPECT_EQ(Str("abc").ToString().GetString(), "abc");
    EXPECT_EQ(Int(7).ToString().GetString(), "7");
    // Strings are not parsed, so even one made of digits is refused.
    EXPECT_THROW(Str("12").ToInt(), CException_Variant);
}

TEST(ValueEquality, ByTypeAndContents) {
    // Floats are compared exactly: in doubles 0.1 + 0.2 comes out slightly above 0.3, and no
    // tolerance hides that.
    EXPECT_FALSE(Float(0.1 + 0.2).Equals(Float(0.3)));
    EXPECT_TRUE(Float(0.5).Equals(Float(0.5)));
    EXPECT_FALSE(Float(std::nan("")).Equals(Float(std::nan(""))));
    EXPECT_FALSE(Int(1).Equals(Float(1.0)));
    EXPECT_TRUE(Str("a").Equals(Str("a")));
    EXPECT_TRUE(IntList({1, 2}).Equals(IntList({1, 2})));
    EXPECT_FALSE(IntList({1, 2}).Equals(IntVector({1, 2})));
    EXPECT_TRUE(PointStruct(1, 2).Equals(PointStruct(1, 2)));
    EXPECT_FALSE(PointStruct(1, 2).Equals(PointStruct(1, 3)));

    CVariant a;
    a.SetPath(CPath("Data/A.TXT"));
    CVariant b;
    b.SetPath(CPath("data/a.txt"));
    // Letter case does not matter when paths are compared.
    EXPECT_TRUE(a.Equals(b));

    // Values without a payload are alike when their codes are.
    EXPECT_TRUE(MakeVoidVariant().Equals(MakeVoidVariant()));
    EXPECT_TRUE(CVariant().Equals(CVariant()));
    // Sharing a code is not enough here: unlike void and empty values, two values of code 7 cannot
    // be compared, and the attempt is fatal rather than false.
    ExpectFatal([] { (void)CVariant(CTypeInfo(7)).Equals(CVariant(CTypeInfo(7))); }, 20754, 859);
}

TEST(ValueOrdering, ByCodeThenContents) {
    // The int comes first despite its larger number, because the codes are compared before the
    // contents.
    EXPECT_TRUE(CVariant::Less(Int(5), Float(1.0)));
    EXPECT_FALSE(CVariant::Less(Float(1.0), Int(5)));
    EXPECT_TRUE(CVariant::Less(Str("ab"), Str("abc")));
    EXPECT_FALSE(CVariant::Less(Str("b"), Str("abc")));
    EXPECT_TRUE(CVariant::Less(Str("a"), Str("\x81\x40"))); // bytes are unsigned
    // Colors compare as unsigned numbers; as a signed int 0x80000000 would be negative and come
    // first.
    EXPECT_TRUE(CVariant::Less(MakeColorVariant(1), MakeColorVariant(0x80000000u)));
    EXPECT_TRUE(CVariant::Less(Bool(false), Bool(true)));
    EXPECT_TRUE(CVariant::Less(PointStruct(1, 2), PointStruct(1, 3)));
    EXPECT_FALSE(CVariant::Less(PointStruct(1, 3), PointStruct(1, 2)));
    // NaN is placed after the largest numbers and is not less than itself. With the built-in < it
    // would be equivalent to every number, and the order behind sets and maps would break.
    EXPECT_TRUE(CVariant::Less(Float(1e300), Float(std::nan(""))));
    EXPECT_FALSE(CVariant::Less(Float(std::nan("")), Float(std::nan(""))));
    EXPECT_TRUE(CVariant::LessOrEqual(Int(2), Int(2)));
    EXPECT_FALSE(CVariant::LessOrEqual(Int(3), Int(2)));
    ExpectFatal([] { (void)CVariant::Less(CVariant(CTypeInfo(7)), CVariant(CTypeInfo(7))); }, 20754, 132);
    ExpectFatal([] { (void)CVariant::LessOrEqual(CVariant(CTypeInfo(7)), CVariant(CTypeInfo(7))); }, 20754,
                160);
}
