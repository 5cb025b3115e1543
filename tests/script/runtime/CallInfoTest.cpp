/*
 * Checks how a CCallInfo holds a call's arguments as unevaluated expressions and turns them into a
 * command or a command literal. Instantiate evaluates them through a host and keeps their order,
 * while the literal sorts them by name. An argument that yields no value must end in a fatal box.
 */
#include "RuntimeTestSupport.h"

#include "script/runtime/CCallInfo.h"
#include "script/runtime/ExprNodes.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {
// An expression that yields no value.
class CNoValueExpr final : public CExprNode {
public:
    std::string ToText() const override { return "none()"; }
    // Claims int although Evaluate gives nothing, so the declared type does not reveal the missing
    // value.
    CTypeInfo GetType(CScriptEnvironment&) const override { return CTypeInfo(kTypeInt); }
    bool IsConstant() const override { return false; }
    bool HasSideEffect(CScriptEnvironment&) const override { return false; }
    CNamedValue Evaluate(CScriptEnvironment&) const override { return CNamedValue(); }
    int32_t Kind() const override { return 99; }
    CExprNodePtr Clone() const override { return std::make_unique<CNoValueExpr>(); }
};
} // namespace

TEST(CCallInfo, KeepsInsertionOrderWhileLiteralsSortByName) {
    CCallInfo info("Move");
    info.AddArgument("y", Const(MakeIntVariant(2)));
    info.AddArgument("x", Add(Const(MakeIntVariant(0)), Const(MakeIntVariant(1))));
    EXPECT_EQ(info.ToText(), "@Move(y=2, x=(0+1))");
    ASSERT_EQ(info.GetParamCount(), 2);
    EXPECT_TRUE(info.GetParamAt(0)->IsExpression());
    // Even a constant argument is held as an expression, so there is no ready value to read.
    EXPECT_EQ(info.GetParamAt(0)->GetValue(), nullptr);
    EXPECT_EQ(info.GetParamAt(1)->GetType().GetCode(), kTypeInt);

    CTestHost host;
    CCommand command("Old");
    command.AddParam("stale", MakeIntVariant(9));
    // Replaces both the old method name and the stale parameter; x=(0+1) arrives as 1.
    info.Instantiate(host, command);
    EXPECT_EQ(command.ToText(), "@Move(y=2, x=1)");

    const CExprNodePtr literal = MakeCommandExpr(info);
    EXPECT_EQ(literal->ToText(), "@Move(x=(0+1),y=2)");
    // Null providers are enough here, since the literal holds only constants and an addition.
    CScriptEnvironment env(nullptr, nullptr);
    EXPECT_EQ(literal->Evaluate(env).GetResolvedValue().ToText(), "@Move(x=1, y=2)");

    const std::unique_ptr<CCallInfo> copy = info.Clone();
    EXPECT_EQ(copy->ToText(), info.ToText());
    // The same root in both shows that a clone shares the expression tree.
    EXPECT_EQ(copy->GetParamAt(0)->GetExpression()->GetRoot(), info.GetParamAt(0)->GetExpression()->GetRoot());

    const CCallInfo fromCommand(command);
    EXPECT_EQ(fromCommand.ToText(), "@Move(y=2, x=1)");
}

TEST(CCallInfo, AnEntryWithoutValueIsFatal) {
    CMessageBoxScript boxes;
    CCallInfo info("Move");
    info.AddArgument("x", CExpression(CTypeInfo(kTypeInt), std::make_unique<CNoValueExpr>()));
    CTestHost host;
    CCommand command;
    EXPECT_THROW(info.Instantiate(host, command), CException_Abort);
    // The host's evaluation refuses the empty value first, under its own
    // source number; either way the run ends with the internal error.
    ASSERT_FALSE(boxes.Shown().empty());
    // The assertion above ends the test when no box was shown, so index 0 exists here.
    EXPECT_EQ(boxes.Shown()[0].caption, "Internal Error");
}
