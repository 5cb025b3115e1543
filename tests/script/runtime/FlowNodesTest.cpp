/*
 * Runs flow nodes against a small runner and execution nodes against a bare stack, then checks
 * where control goes next. The runner keeps the frame, the local scopes and a list of traces;
 * nodes change the frame's position or the scopes, and the tests read the outcome back from there.
 * Declarations and flow arguments end up in the same local scopes, of which the runner opens one
 * at construction. Wrong types, sizes and positions must end in a fatal error with a given pair of
 * numbers.
 */
#include "RuntimeTestSupport.h"

#include "script/runtime/FlowNodes.h"
#include "script/value/CLocalScopes.h"
#include "script/value/ScriptContainers.h"

namespace {
// A flow runner over local scopes only; expressions see the locals.
class CTestRunner final : public CFlowRunner, public CVariableProvider {
public:
    CTestRunner() { m_scopes.PushFunction(); }
    CFlowFrame& GetFlowState() override { return m_frame; }
    void Evaluate(CVariant& result, const CExpression& expression) override {
        // The runner is its own variable provider, so a name in an expression resolves through
        // FindVariable to a local that an earlier declare node left in the scopes.
        CScriptEnvironment environment(nullptr, this);
        expression.Evaluate(result, environment);
    }
    CLocalScopes& GetLocalScopes() override { return m_scopes; }
    void Finish() override { finished = true; }
    void Trace(const std::string& text) override { traces.push_back(text); }

    CTypedVariable* FindVariable(const CQualifiedName& name) override { return m_scopes.Find(name.name); }
    CTypedVariable* FindGlobalVariable(const CQualifiedName&) override { return nullptr; }
    CScriptClass* FindStructType(const std::string&) override { return nullptr; }
    int32_t GetHostKind() const override { return 0; }

    // Runs a block the way the play scene steps through a method.
    void Run(const CStatementBlock& block) {
        // A run ends by the finished flag, by a stop result from a node, or by passing the last
        // node.
        while (!finished && m_frame.position < block.GetCount()) {
            // The position moves on before the node steps, so a relative offset counts from the
            // following node. Advancing after the step would carry a jump one node too far.
            const CFlowNode* node = block.GetAt(m_frame.position++);
            if (node->Step(*this) == kFlowStepStop) break;
        }
    }

    bool finished = false;
    std::vector<std::string> traces;

private:
    CFlowFrame m_frame;
    CLocalScopes m_scopes;
};
} // namespace

TEST(FlowNodes, BranchSwitchJumpTraceAndFinish) {
    struct Case { int32_t value; std::vector<std::string> want; };
    const Case cases[] = {{1, {"one", "end"}}, {2, {"two", "end"}}, {7, {"other", "end"}}};
    for (const Case& c : cases) {
        CStatementBlock block;
        // Value 2 has two arms to show that the first match wins: offset 2 leads to "two" at node
        // 3, while offset 4 would lead to "other" at node 5.
        std::vector<std::pair<CVariant, int32_t>> arms = {
            {MakeIntVariant(1), 0}, {MakeIntVariant(2), 2}, {MakeIntVariant(2), 4}};
        // The position is already 1 when the switch steps, so value 1 with offset 0 just goes on,
        // and the unmatched 7 takes the default offset 4 to node 5.
        block.Add(std::make_unique<CFlowSwitchNode>(Const(MakeIntVariant(c.value)), arms, 4)); // 0
        block.Add(std::make_unique<CFlowTraceNode>("one"));                                    // 1
        // Relative: 3 + 4 = 7, the same node that the absolute jump at node 4 names directly.
        block.Add(std::make_unique<CFlowJumpNode>(4, true));                                   // 2
        block.Add(std::make_unique<CFlowTraceNode>("two"));                                    // 3
        block.Add(std::make_unique<CFlowJumpNode>(7, false));                                  // 4
        block.Add(std::make_unique<CFlowTraceNode>("other"));                                  // 5
        block.Add(std::make_unique<CFlowPlaceholderNode>("pop"));                              // 6
        // The false condition skips one node, 8 + 1 = 9, so "skipped" must be absent from the
        // traces.
        block.Add(std::make_unique<CFlowBranchNode>(Const(MakeBoolVariant(false)), 1));        // 7
        block.Add(std::make_unique<CFlowTraceNode>("skipped"));                                // 8
        block.Add(std::make_unique<CFlowTraceNode>("end"));                                    // 9
        block.Add(std::make_unique<CFlowFinishNode>());                                        // 10
        block.Add(std::make_unique<CFlowTraceNode>("after finish"));                           // 11
        CTestRunner runner;
        runner.Run(block);
        EXPECT_EQ(runner.traces, c.want) << c.value;
        EXPECT_TRUE(runner.finished);
    }
    CTestRunner runner;
    // An int is not accepted as a condition, even though it is nonzero.
    ExpectFatal([&] { CFlowBranchNode(Const(MakeIntVariant(1)), 1).Execute(runner); }, 20548, 20);
    ExpectFatal([&] { CFlowSwitchNode(CExpression(), {}, 0).Execute(runner); }, 20548, 29);
    // A label marks a place by name and must not be executed itself.
    ExpectFatal([&] { CFlowLabelNode("ep1").Execute(runner); }, 20548, 151);
    EXPECT_EQ(CFlowLabelNode("ep1").GetLabel(), "ep1");
}

TEST(FlowNodes, DeclarationsAndDimensions) {
    const CTypeInfo intVector = CTypeInfo::MakeContainerType(kTypeVector, kTypeInt);
    CTestRunner runner;
    // Without an initial value the dimension sizes the vector, and its elements start as the
    // default of the element type, here 0.
    CFlowDeclareNode(std::string("v"), intVector, CExpression(), {3}).Execute(runner);
    const CScriptVector* v = runner.GetLocalScopes().Find("v")->GetValue().GetVector();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->GetCount(), 3);
    EXPECT_EQ(v->GetAt(2)->GetInt(), 0);

    CFlowDeclareNode(std::string("n"), CTypeInfo(kTypeInt), Const(MakeIntVariant(5)), {}).Execute(runner);
    EXPECT_EQ(runner.GetLocalScopes().Find("n")->GetValue().GetInt(), 5);

    CTypeInfo reference(kTypeInt);
    reference.SetReference(true);
    // A reference needs something to refer to, so declaring one without an initial value is fatal.
    ExpectFatal([&] { CFlowDeclareNode("r", reference, CExpression(), {}).Execute(runner); }, 20548, 61);
    ExpectFatal([&] { CFlowDeclareNode("s", CTypeInfo::MakeStructType("P"), CExpression(), {}).Execute(runner); },
                20548, 100);
    // An initial value must fit the declared dimension: v has 3 elements, not 4.
    ExpectFatal([&] { CFlowDeclareNode("w", intVector, Var("v"), {4}).Execute(runner); }, 20548, 119,
                "Sintax Error");
    // A dimension of -1 accepts whatever size the initial value has.
    CFlowDeclareNode("any", intVector, Var("v"), {-1}).Execute(runner);
    EXPECT_EQ(runner.GetLocalScopes().Find("any")->GetValue().GetVector()->GetCount(), 3);
}

TEST(FlowNodes, StatementBlocksAndFlowArguments) {
    CStatementBlock block;
    block.AddFlowParameter("count", CTypeInfo(kTypeInt));
    block.AddFlowParameter("any", CTypeInfo(kTypeVariant));
    block.Add(std::make_unique<CFlowTraceNode>("a"));
    CStatementBlock more;
    more.Add(std::make_unique<CFlowTraceNode>("b"));
    // Despite its name this moves the nodes: the source block is left empty.
    block.AddClones(more);
    EXPECT_EQ(more.GetCount(), 0);
    EXPECT_EQ(block.GetCount(), 2);
    block.ReplaceStatement(1, std::make_unique<CFlowFinishNode>());
    EXPECT_EQ(block.GetAt(1)->GetKind(), kFlowFinish);
    ExpectFatal([&] { block.ReplaceStatement(-1, std::make_unique<CFlowFinishNode>()); }, 20554, 62);
    // The block holds two statements, so index 2 is the first one past the end; replacing cannot
    // be used to append.
    ExpectFatal([&] { block.ReplaceStatement(2, std::make_unique<CFlowFinishNode>()); }, 20554, 65);

    CTestRunner runner;
    CCommand call("Episode");
    call.AddStringParam("any", "x");
    // Entering declares one local per flow parameter and leaves the scope marked as opened, for
    // the method about to start. A parameter the call leaves out gets its type's default, so
    // "count" is 0.
    EnterFlowScope(runner, block, call);
    EXPECT_TRUE(runner.GetLocalScopes().IsFunctionScopeOpened());
    EXPECT_EQ(runner.GetLocalScopes().Find("count")->GetValue().GetInt(), 0);
    EXPECT_EQ(runner.GetLocalScopes().Find("any")->GetValue().GetString(), "x");

    CCommand unknown("Episode");
    unknown.AddIntParam("nope", 1);
    ExpectFatal([&] { EnterFlowScope(runner, block, unknown); }, 20554, 165);
    CCommand wrong("Episode");
    // The argument type is checked, not converted: the string "1" does not pass for an int.
    wrong.AddStringParam("count", "1");
    runner.GetLocalScopes().PushFunction(); // take the pending mark of the last call
    ExpectFatal([&] { EnterFlowScope(runner, block, wrong); }, 20554, 174);
}

TEST(StackNodes, JumpsReturnsAndWaits) {
    CExecutionStack stack;
    stack.StartInProgram(CPath("A.txt"), "M");
    stack.GetCurrent()->SetIndex(11); // the jump at 10 has been fetched
    stack.SetStopped(true);
    // Relative to the index after the fetch, 11 - 3 = 8. A jump also clears the stopped state set
    // above.
    CBlockNode(-3, true).Execute(stack);
    EXPECT_EQ(stack.GetCurrent()->GetIndex(), 8);
    EXPECT_FALSE(stack.IsStopped());
    CBlockNode(0, false).Execute(stack);
    EXPECT_EQ(stack.GetCurrent()->GetIndex(), 0);
    CBlockNode(100000, false).Execute(stack); // beyond 16 bits
    EXPECT_EQ(stack.GetCurrent()->GetIndex(), 100000);
    // Waits add up instead of replacing each other: 7 + 0 = 7, then 7 + 5 = 12.
    stack.AddWait(7);
    CWaitStepNode(0).Execute(stack);
    EXPECT_EQ(stack.GetWait(), 7);
    CWaitStepNode(5).Execute(stack);
    EXPECT_EQ(stack.GetWait(), 12);
    CReturnNode().Execute(stack); // back to the empty first frame
    // With no caller left to go back to, a further return stops the stack.
    CReturnNode().Execute(stack);
    EXPECT_TRUE(stack.IsStopped());
    const auto clone = CBreakNode("continue").Clone();
    EXPECT_EQ(static_cast<const CBreakNode&>(*clone).GetWord(), "continue");
    EXPECT_EQ(clone->Kind(), ENodeKind::kLoopMarker);
}
