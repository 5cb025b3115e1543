/*
 * Checks how expression text is typed, printed and evaluated. A fixture declares variables, a
 * struct type and functions on a test host; Compile turns text into a node tree against that host,
 * and Eval compiles the text and evaluates it in a new environment. Variables live in the host and
 * not in the expression, so an assignment made by one Eval is seen by the next one in the same
 * test. Failures show in two ways: an empty expression with an error text when compiling, and an
 * exception or an empty value when evaluating.
 */
#include "ExprTestSupport.h"

#include "core/CException.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/ExprNodes.h"
#include "script/value/CBuiltinFunction.h"
#include "script/value/CCommand.h"
#include "script/value/CFunctionRef.h"
#include "script/value/ScriptContainers.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

namespace {
// The element type is given twice, to the vector itself and to the variant that wraps it. Both
// have to agree with the type under which v is declared.
CVariant TypedIntVector(std::initializer_list<int32_t> values) {
    CScriptVector vector{CTypeInfo(kTypeInt)};
    for (int32_t v : values) vector.PushBack(MakeIntVariant(v));
    CVariant result;
    result.SetVector(vector, CTypeInfo(kTypeInt));
    return result;
}

CVariant Point(int32_t x, int32_t y) {
    CScriptStruct members;
    members.FindOrAdd("x").Set(CTypeInfo(kTypeInt), MakeIntVariant(x));
    members.FindOrAdd("y").Set(CTypeInfo(kTypeInt), MakeIntVariant(y));
    CVariant result;
    result.SetStruct("Point", members);
    return result;
}

// gtest builds a new fixture for each test, so changes to the host's variables and to m_gCalls do
// not carry over from one test to the next.
class ExprTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Compile depends on the parser installed here, so this comes before any text is compiled.
        InstallTestExpressionParser();
        const CTypeInfo i(kTypeInt);
        // z is the divisor in $a/$z: its 0 is a variable's value, so the division compiles and
        // fails only when it runs.
        for (const char* name : {"a", "b", "z"}) m_host.Declare(name, i, MakeIntVariant(0));
        m_host.Declare("i", i, MakeIntVariant(5));
        m_host.Declare("x", i, MakeIntVariant(2));
        m_host.Declare("c", CTypeInfo(kTypeBool), MakeBoolVariant(true));
        m_host.Declare("f", CTypeInfo(kTypeFloat), MakeFloatVariant(0.0));
        m_host.Declare("p", CTypeInfo(kTypePercent), MakePercentVariant(0.0));
        // The const flag belongs to the type, which lets ++$k and $k=1 be refused while compiling,
        // before any value is touched.
        CTypeInfo constant(kTypeInt);
        constant.SetConst(true);
        m_host.Declare("k", constant, MakeIntVariant(1));
        m_host.Declare("v", CTypeInfo::MakeContainerType(kTypeVector, kTypeInt), TypedIntVector({10, 20, 30}));
        CVariant list;
        list.SetList(CScriptList(i), i);
        m_host.Declare("list", CTypeInfo::MakeContainerType(kTypeList, kTypeInt), list);
        m_host.Declare("s", CTypeInfo::MakeStructType("Point"), Point(1, 2));

        CExprTestStructType& point = m_host.types["Point"];
        // These members describe the fields of the type, while s holds values of its own. The
        // temporary Point lives until the end of the statement, so the copy is taken from a live
        // struct.
        point.scriptClass.Members() = *Point(0, 0).GetStruct();
        // Adds both members to the argument: with s at (1, 2), sum(10) gives 13. The declared
        // parameter list has one int, and at(0) relies on the call passing it.
        point.AddMethod("sum", i, {i}, [](CScriptStruct& self, const std::vector<CVariant>& args) {
            return MakeIntVariant(self.Find("x")->GetValue().GetInt() + self.Find("y")->GetValue().GetInt() +
                                  args.at(0).GetInt());
        });
        // Replaces the object it runs on, then keeps using its own members.
        point.AddMethod("replaceSelf", i, {}, [this](CScriptStruct& self, const std::vector<CVariant>&) {
            // self must stay usable after this assignment, although the variable it came from now
            // holds another object. The increment below therefore must not show up in s.
            m_host.variables.Find("s")->Value() = Point(100, 200);
            self.SetMemberInt("x", self.Find("x")->GetValue().GetInt() + 1);
            return self.Find("x")->GetValue();
        });
        point.AddMethod("bump", i, {}, [](CScriptStruct& self, const std::vector<CVariant>&) {
            self.SetMemberInt("x", self.Find("x")->GetValue().GetInt() + 1);
            return self.Find("x")->GetValue();
        });

        m_host.DefineFunction("g", CTypeInfo(kTypeBool), [this](const std::vector<CVariant>&) {
            ++m_gCalls;
            return MakeBoolVariant(true);
        });
        // Declared as int but answering an empty value, so calls to it compile and the lack of a
        // value shows only when they run.
        m_host.DefineFunction("nothing", CTypeInfo(kTypeInt), [](const std::vector<CVariant>&) { return CVariant(); });
        // Empties v while an expression that has already picked an element of v is still being
        // evaluated. The 7 it returns must not end up in the vector.
        m_host.DefineFunction(
            "clear", i,
            [this](const std::vector<CVariant>&) {
                m_host.variables.Find("v")->Value().GetVector()->Clear();
                return MakeIntVariant(7);
            },
            true);
        // Replaces s, list and v in one call. The new v has one element, so index 0 still exists
        // afterwards while 1 and 2 do not, and the new list is empty.
        m_host.DefineFunction(
            "reassign", i,
            [this](const std::vector<CVariant>&) {
                m_host.variables.Find("s")->Value() = Point(100, 200);
                CVariant fresh;
                fresh.SetList(CScriptList(CTypeInfo(kTypeInt)), CTypeInfo(kTypeInt));
                m_host.variables.Find("list")->Value() = fresh;
                m_host.variables.Find("v")->Value() = TypedIntVector({1});
                return MakeIntVariant(1);
            },
            true);
    }

    // A refused text gives an empty expression and leaves the reason in m_errorText. Each call
    // overwrites that text, so it has to be read before the next Compile or Eval.
    CExpression Compile(const std::string& text) {
        CScriptEnvironment env(&m_host, &m_host);
        CExpression expression = CompileExpressionText(env, text, true);
        m_errorText = env.GetErrorText();
        return expression;
    }

    // A text that does not compile is recorded as a test failure and yields an empty value. A test
    // that expects an empty value therefore still fails if the cause was a compile error. The
    // second environment shows that evaluation needs nothing from the one used to compile.
    CVariant Eval(const std::string& text) {
        const CExpression expression = Compile(text);
        EXPECT_FALSE(expression.IsEmpty()) << text << ": " << m_errorText;
        if (expression.IsEmpty()) return CVariant();
        CScriptEnvironment env(&m_host, &m_host);
        return EvaluateExpression(env, expression);
    }

    // Find's result is dereferenced at once, so the name must have been declared. The reference is
    // to the live value, so a later assignment is visible through it.
    const CVariant& Var(const char* name) { return m_host.variables.Find(name)->GetValue(); }

    CExprTestHost m_host;
    std::string m_errorText;
    int m_gCalls = 0;
};
} // namespace

TEST_F(ExprTest, ValuesAndTypes) {
    struct Case { const char* text; const char* type; const char* value; };
    // A star after the type marks a place, an expression that refers to a stored value: $i is int*
    // while 1+2*3 is plain int. The mark passes through an index, a member, a conditional whose
    // branches are both places, and even the negation !$c. Mixed elements such as {1,"a"} fall
    // back to a vector of variants, and Operate has type variant because its text is compiled only
    // when it runs.
    const Case cases[] = {
        {"1+2*3", "int", "7"},
        {"(1+2)*3", "int", "9"},
        {"-3+1", "int", "-2"},
        {"7/2", "int", "3"},
        {"1.5*2.0", "float", "3.0"},
        {"\"a\"+\"b\"", "string", "\"ab\""},
        {"1<2", "bool", "true"},
        {"2>=3||1!=1", "bool", "false"},
        {"!$c", "bool*", "false"},
        {"$i", "int*", "5"},
        {"$v[1]", "int*", "20"},
        {"$s.y", "int*", "2"},
        {"$c?$i:$x", "int*", "5"},
        {"{1,2}", "vector<int>", "vector<int>{1, 2}"},
        {"{1,\"a\"}", "vector<variant>", "vector<variant>{1, \"a\"}"},
        {"{}", "vector<variant>", "vector<variant>{}"},
        {"{1,2}[1]", "int", "2"},
        {"abs(-2)", "int", "2"},
        {"$s.sum(10)", "int", "13"},
        {"$v.size()", "int", "3"},
        {"Operate(\"$i*2\")", "variant", "10"},
        {"Operate('1+2')", "variant", "3"},
    };
    for (const Case& c : cases) {
        // The type is read from the compiled tree without running it, then Eval compiles the text
        // again for the value. A mistake in either is thus reported separately.
        const CExpression expression = Compile(c.text);
        ASSERT_FALSE(expression.IsEmpty()) << c.text << ": " << m_errorText;
        EXPECT_EQ(expression.GetType().ToText(), c.type) << c.text;
        EXPECT_EQ(Eval(c.text).ToText(), c.value) << c.text;
    }
    // The parameters are written y first, yet x comes out at index 0, so code must not rely on the
    // written order of a command's parameters.
    const CVariant command = Eval("@Move(y=2,x=1)");
    ASSERT_EQ(command.GetCode(), kTypeCommand);
    EXPECT_EQ(command.GetCommand()->GetParamAt(0)->GetName(), "x");
}

TEST_F(ExprTest, CanonicalText) {
    struct Case { const char* text; const char* want; };
    // Operators print with parentheses around each operation, which makes the grouping visible:
    // $a=$b=3 prints as ($a=($b=3)), so assignment groups from the right. Brackets from the source
    // leave no trace beyond that grouping.
    const Case cases[] = {
        {"($a+1)*2", "(($a+1)*2)"}, {"-$x", "(-$x)"},        {"$i++", "($i++)"},
        {"--$i", "(--$i)"},         {"$a=$b=3", "($a=($b=3))"}, {"$c?1:2", "($c?1:2)"},
        {"@Move(y=2,x=1)", "@Move(x=1,y=2)"}, {"$s.sum(1)", "$s.sum(1)"}, {"$v[$i]", "$v[$i]"},
        {"::abs(1)", "<global>::abs(1)"}, {"{1,2}", "{1,2}"},
    };
    for (const Case& c : cases) {
        const CExpression expression = Compile(c.text);
        // ::abs(1) may stay uncompiled without failing here, since CompileErrors expects exactly
        // that. Its printed form is compared only if there is a tree.
        ASSERT_FALSE(expression.IsEmpty() && std::string(c.text) != "::abs(1)") << c.text << ": " << m_errorText;
        if (!expression.IsEmpty()) {
            EXPECT_EQ(expression.ToText(), c.want) << c.text;
        }
    }
    // A clone prints and evaluates like its source.
    CConditionalExpr node(std::make_unique<CNameExpr>("c", ""), std::make_unique<CConstantExpr>(MakeIntVariant(1)),
                          std::make_unique<CConstantExpr>(MakeIntVariant(2)));
    // The source tree was put together by hand and never compiled. The copy still evaluates,
    // because the name c is looked up in the environment at that moment; c is true, so the answer
    // is 1.
    const CExprNodePtr copy = node.Clone();
    EXPECT_EQ(copy->ToText(), "($c?1:2)");
    CScriptEnvironment env(&m_host, &m_host);
    EXPECT_EQ(copy->Evaluate(env).GetResolvedValue().GetInt(), 1);
    // Operator nodes with a missing child print nothing.
    EXPECT_EQ(CBinaryExpr(1, nullptr, nullptr).ToText(), "");
}

TEST_F(ExprTest, CompileErrors) {
    // Each text parses but breaks a rule that is checked before running: an index that is not an
    // int, a condition or operand that is not a bool, a change to a constant or to something that
    // is no place, branches of different types, an unknown name or qualifier. 1/0 belongs here
    // because its divisor is a constant; $a/$z does not.
    const char* refused[] = {
        "$nope", "$v[1.0]", "$i[0]", "true||1", "++$k", "$k=1", "$s.nope", "f(1)", "m::abs(1)", "::abs(1)",
        "abs(1.0)", "$c?1:\"a\"", "1?1:2", "(1+2)++", "{1,2}.size()", "$i.size()", "$v.nope()", "1/0", "1.0/0.0",
        "$i=\"a\"",
    };
    for (const char* text : refused) {
        EXPECT_TRUE(Compile(text).IsEmpty()) << text;
        EXPECT_FALSE(m_errorText.empty()) << text;
    }
    // The expression, then what was wrong with it.
    Compile("1/0");
    EXPECT_EQ(m_errorText, "(1/0)\ndivision by zero: a constant divisor 0");
    Compile("1+2 3");
    // Here the message comes first and the source text second, the reverse of the division error
    // above. The parser built a tree for 1+2 and then found the 3 left over.
    EXPECT_EQ(m_errorText, "式を完全に解析できませんでした\n1+2 3");
    // The negation keeps its operand's place flag, so this compiles and
    // fails only when evaluated.
    const CExpression negated = Compile("(-$x)=1");
    ASSERT_FALSE(negated.IsEmpty());
    CScriptEnvironment env(&m_host, &m_host);
    EXPECT_THROW(EvaluateExpression(env, negated), CException_Operate);
}

TEST_F(ExprTest, RunTimeErrors) {
    struct Case { const char* text; bool variantError; };
    // These compile because the faulty value sits in a variable or is an index, which is checked
    // only on access. v has three elements, so 3 is the first index past the end, and -1 does not
    // count from the back.
    const Case cases[] = {
        {"$a/$z", false}, {"$v[3]", false}, {"$v[-1]", false}, {"$f/$f", false}, {"$p/$p", false},
    };
    for (const Case& c : cases) {
        const CExpression expression = Compile(c.text);
        ASSERT_FALSE(expression.IsEmpty()) << c.text << m_errorText;
        CScriptEnvironment env(&m_host, &m_host);
        EXPECT_THROW(EvaluateExpression(env, expression), CException_Operate) << c.text;
    }
    // A call whose argument has no value is not made.
    EXPECT_TRUE(Eval("abs(nothing())").IsEmpty());
    // One element without a value empties the whole container; it is not skipped, and nothing is
    // thrown.
    EXPECT_TRUE(Eval("{1,nothing()}").IsEmpty());
}

TEST_F(ExprTest, ShortCircuitAndAssignments) {
    // The left side settles the first two results, so g must not run and the count stays 0. The
    // next two need the right side, which brings it to 2.
    EXPECT_TRUE(Eval("true||g()").GetBool());
    EXPECT_FALSE(Eval("false&&g()").GetBool());
    EXPECT_EQ(m_gCalls, 0);
    EXPECT_TRUE(Eval("false||g()").GetBool());
    EXPECT_TRUE(Eval("true&&g()").GetBool());
    EXPECT_EQ(m_gCalls, 2);

    EXPECT_EQ(Eval("$a=$b=3").GetInt(), 3);
    EXPECT_EQ(Var("a").GetInt(), 3);
    EXPECT_EQ(Var("b").GetInt(), 3);
    // The conditional yields the chosen variable itself, not its value. c is true, so a becomes 5
    // and b keeps its 3.
    Eval("($c?$a:$b)=5");
    EXPECT_EQ(Var("a").GetInt(), 5);
    EXPECT_EQ(Var("b").GetInt(), 3);
    // i starts at 5. The postfix form answers 5 and leaves 6, the prefix form answers the new 7,
    // and adding 3 gives 10.
    EXPECT_EQ(Eval("$i++").GetInt(), 5);
    EXPECT_EQ(Eval("++$i").GetInt(), 7);
    EXPECT_EQ(Eval("$i+=3").GetInt(), 10);
    // x is 2, so this writes the last element, and the assignment answers the value written.
    EXPECT_EQ(Eval("$v[$x]=9").GetInt(), 9);
    EXPECT_EQ(Var("v").ToText(), "vector<int>{10, 20, 9}");
    Eval("$s.x=4");
    EXPECT_EQ(Var("s").GetStruct()->Find("x")->GetValue().GetInt(), 4);
    Eval("$list.push_back(8)");
    EXPECT_EQ(Var("list").ToText(), "list<int>{8}");
    // The inner text is compiled against the same host when it runs, so it can assign to the
    // host's variables.
    Eval("Operate(\"$a=42\")");
    EXPECT_EQ(Var("a").GetInt(), 42);

    // A place stays a place through EvaluateRoot; EvaluateExpression copies.
    CScriptEnvironment env(&m_host, &m_host);
    const CExpression name = Compile("$a");
    const CNamedValue place = EvaluateRoot(name, env);
    EXPECT_EQ(place.reference, &m_host.variables.Find("a")->Value());
    EXPECT_EQ(EvaluateExpression(env, name).GetInt(), 42);
}

// The right side and the arguments may run script that empties or replaces
// the container of a place taken before them. The place is found again (or
// the expression fails); it is never written or read after being freed.
TEST_F(ExprTest, PlacesSurviveScriptRunByOtherOperands) {
    CScriptEnvironment env(&m_host, &m_host);
    // v is refilled each round, so indexes 0, 1 and 2 are valid when the left side is taken.
    // clear() then empties it, the second lookup fails, and the vector must stay empty, with no 7
    // written.
    for (const char* text : {"$v[0]=clear()", "$v[1]+=clear()", "$v[2]+clear()"}) {
        m_host.variables.Find("v")->Value() = TypedIntVector({1, 2, 3});
        const CExpression expression = Compile(text);
        ASSERT_FALSE(expression.IsEmpty()) << text << m_errorText;
        EXPECT_THROW(EvaluateExpression(env, expression), CException_Operate) << text;
        EXPECT_EQ(Var("v").ToText(), "vector<int>{}") << text;
    }
    // Replaced objects: the method runs on the object the variable now holds.
    EXPECT_EQ(Eval("$s.sum(reassign())").GetInt(), 301);
    Eval("$list.push_back(reassign())");
    EXPECT_EQ(Var("list").ToText(), "list<int>{1}");
    // reassign() leaves v as {1} and answers 1, so 6 is written into element 0 of the new vector.
    EXPECT_EQ(Eval("$v[0]=reassign()+5").GetInt(), 6);
    EXPECT_EQ(Var("v").ToText(), "vector<int>{6}");
    EXPECT_EQ(Eval("$s.x=reassign()").GetInt(), 1);
    EXPECT_EQ(Var("s").GetStruct()->Find("x")->GetValue().GetInt(), 1);

    // A method changes its object in place; one whose script replaces the
    // object keeps working on its own members and the replacement stays.
    EXPECT_EQ(Eval("$s.bump()").GetInt(), 2);
    EXPECT_EQ(Var("s").GetStruct()->Find("x")->GetValue().GetInt(), 2);
    EXPECT_EQ(Eval("$s.replaceSelf()").GetInt(), 3);
    EXPECT_EQ(Var("s").GetStruct()->Find("x")->GetValue().GetInt(), 100);
}

TEST_F(ExprTest, ResolutionOrder) {
    // The host's function wins over the core library's.
    m_host.DefineFunction("abs", CTypeInfo(kTypeInt), [](const std::vector<CVariant>&) { return MakeIntVariant(100); });
    EXPECT_EQ(Eval("abs(-2)").GetInt(), 100);

    // Without a host the core library still answers; struct methods cannot.
    CScriptEnvironment bare(nullptr, nullptr);
    // With no host to ask, abs is found in the core library and gives 2, not the 100 defined
    // above.
    const CExpression core = CompileExpressionText(bare, "abs(-2)", false);
    ASSERT_FALSE(core.IsEmpty());
    EXPECT_EQ(EvaluateExpression(bare, core).GetInt(), 2);
    CScriptStruct instance;
    EXPECT_THROW(bare.CallMethod(instance, "Point", CFunctionRef("sum")), CException_Operate);

    CScriptEnvironment env(&m_host, &m_host);
    bool flag = false;
    // The return value says whether the function is known, the flag whether it has side effects.
    // For an unknown name only the return value is checked.
    EXPECT_TRUE(env.IsSideEffecting(CQualifiedName("srand"), flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(env.IsSideEffecting(CQualifiedName("nosuch"), flag));
    EXPECT_FALSE(Compile("abs(1)").GetRoot()->HasSideEffect(env));
    EXPECT_TRUE(Compile("srand(1)").GetRoot()->HasSideEffect(env));
    EXPECT_TRUE(Compile("clear()").GetRoot()->HasSideEffect(env));
    // size() only reads, yet a method call counts as having a side effect, so code that drops or
    // reorders expressions must leave it alone.
    EXPECT_TRUE(Compile("$v.size()").GetRoot()->HasSideEffect(env));
    EXPECT_TRUE(Compile("1+2").GetRoot()->IsConstant());
    EXPECT_FALSE(Compile("$c?1:2").GetRoot()->IsConstant());
}

TEST_F(ExprTest, OperateOfNothingIsFatal) {
    // Must exist before the evaluation, as it records the message boxes that the fatal errors
    // show.
    CMessageBoxScript boxes;
    CScriptEnvironment env(&m_host, &m_host);
    // The outer call compiles because its argument is just a string constant. The inner text is
    // looked at during evaluation, and a failure there aborts; it is not the CException_Operate of
    // ordinary run-time errors.
    const CExpression empty = Compile("Operate(\"\")");
    ASSERT_FALSE(empty.IsEmpty());
    EXPECT_THROW(EvaluateExpression(env, empty), CException_Abort);
    const CExpression broken = Compile("Operate(\"1+\")");
    EXPECT_THROW(EvaluateExpression(env, broken), CException_Abort);
    bool named = false;
    for (const CMessageBoxRequest& box : boxes.Shown()) named |= box.text.find("-20692-1353 ") != std::string::npos;
    EXPECT_TRUE(named);
}

// Calls of any number of arguments, nested in one another, print, type,
// clone and evaluate as a reference built beside them says: the arguments
// keep their order whatever the block they lie in, and a clone is its
// source's equal.
TEST_F(ExprTest, RandomCallsAgreeWithTheirReference) {
    // mix(a0, a1, ...) = sum of (k + 1) * ak; bump() counts and answers 1.
    const CTypeInfo i(kTypeInt);
    // Each argument is weighted by its position, so a swapped order changes the sum: mix(1, 2)
    // gives 1 + 4 = 5, mix(2, 1) gives 2 + 2 = 4.
    m_host.DefineFunction("mix", i, [](const std::vector<CVariant>& args) {
        int32_t sum = 0;
        for (size_t k = 0; k < args.size(); ++k) sum += static_cast<int32_t>(k + 1) * args[k].GetInt();
        return MakeIntVariant(sum);
    });
    int bumps = 0;
    m_host.DefineFunction(
        "bump", i,
        [&bumps](const std::vector<CVariant>&) {
            ++bumps;
            return MakeIntVariant(1);
        },
        true);
    // The reference for one generated expression, built without the parser or the nodes: what to
    // compile, how it must print, its value and how often bump() must run.
    struct Made {
        std::string text; // source text
        std::string canonical;
        int32_t value = 0;
        int bumps = 0;
    };
    // A fixed seed makes the rounds repeat exactly, so a failing text comes back on the next run.
    std::mt19937 random(20261215);
    std::function<Made(int)> make = [&](int depth) -> Made {
        // From depth 3 on only a digit or $x can be chosen, which ends the recursion. A call has
        // at most 7 arguments with weights adding up to 28, so the largest value is 9 * 28 * 28 *
        // 28 = 197568 and fits an int32_t.
        const int kind = depth >= 3 ? static_cast<int>(random() % 2) : static_cast<int>(random() % 4);
        if (kind == 0) {
            const int32_t n = static_cast<int32_t>(random() % 10);
            return {std::to_string(n), std::to_string(n), n, 0};
        }
        // The 2 is the value SetUp gives x; the two must change together.
        if (kind == 1) return {"$x", "$x", 2, 0};
        if (kind == 2 && random() % 3 == 0) return {"bump()", "bump()", 1, 1};
        Made call{"mix(", "mix(", 0, 0};
        const size_t count = random() % 8;
        for (size_t k = 0; k < count; ++k) {
            const Made argument = make(depth + 1);
            // The source gets a comma and a space, the canonical text a comma alone, so the
            // printed form has to come from the tree and not from the source.
            if (k) {
                call.text += ", ";
                call.canonical += ",";
            }
            call.text += argument.text;
            call.canonical += argument.canonical;
            call.value += static_cast<int32_t>(k + 1) * argument.value;
            call.bumps += argument.bumps;
        }
        call.text += ")";
        call.canonical += ")";
        return call;
    };
    CScriptEnvironment env(&m_host, &m_host);
    for (int round = 0; round < 300; ++round) {
        const Made made = make(0);
        const CExpression expression = Compile(made.text);
        ASSERT_FALSE(expression.IsEmpty()) << made.text << ": " << m_errorText;
        EXPECT_EQ(expression.ToText(), made.canonical);
        EXPECT_EQ(expression.GetType().GetCode(), kTypeInt) << made.text;
        // One bump() at any depth must mark the whole tree, since mix itself has no side effect in
        // this check.
        EXPECT_EQ(expression.GetRoot()->HasSideEffect(env), made.bumps > 0) << made.text;
        const CExprNodePtr copy = expression.GetRoot()->Clone();
        EXPECT_EQ(copy->ToText(), made.canonical);
        for (const CExprNode* node : {expression.GetRoot(), static_cast<const CExprNode*>(copy.get())}) {
            // Reset for each of the two trees, so that the clone is shown to make as many calls as
            // its source and not merely to give the same value.
            bumps = 0;
            EXPECT_EQ(node->Evaluate(env).GetResolvedValue().GetInt(), made.value) << made.text;
            EXPECT_EQ(bumps, made.bumps) << made.text;
        }
    }
    // Calls of one name share its one copy.
    const CCallExpr first("mix", ""), second("mix", ""), other("mix", "q");
    // The addresses are compared, not the contents: equal name and qualifier lead to one shared
    // object, and a different qualifier gets its own.
    EXPECT_EQ(&first.GetName(), &second.GetName());
    EXPECT_NE(&first.GetName(), &other.GetName());
    EXPECT_EQ(other.GetName().qualifier, "q");
}
