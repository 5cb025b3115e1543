// Random flows (nested branches, loops, switches, break and continue, int
// locals, Trace) compiled and stepped as the play scene steps them, against
// a small interpreter of the same programs written here.
#include "FlowTestSupport.h"

#include <map>
#include <memory>
#include <random>

namespace {

enum class EStmt { kAdd, kSet, kDeclare, kTrace, kIf, kWhile, kFor, kDo, kSwitch, kBreak, kContinue, kBlock };

// One statement of a generated program, in a tree that both the text writer and the interpreter
// walk. Which fields count depends on kind; a switch keeps its two lists in step, so body[c]
// belongs to caseValues[c].
struct CStmt {
    EStmt kind;
    std::string var;    // the variable written, declared or counted
    std::string source; // the variable read ("" for none)
    int32_t number = 0; // the constant, the bound or the trace number
    std::vector<std::unique_ptr<CStmt>> body;     // then part, loop body, block, cases
    std::vector<std::unique_ptr<CStmt>> elseBody; // else part or default
    std::vector<int32_t> caseValues;
    bool hasElse = false;
};
using CStmts = std::vector<std::unique_ptr<CStmt>>;

// What encloses a statement: break and continue are made only where they
// mean what the interpreter does.
enum class EEnclosing { kNone, kLoop, kDoLoop, kSwitch };

// Builds a random program and writes it as flow source. The choices come from m_random through
// Pick in a fixed order, so adding or moving a Pick call changes the programs that the seeds stand
// for.
class CRandomFlow {
public:
    explicit CRandomFlow(uint32_t seed) : m_random(seed) {}

    CStmts MakeBlock(int depth, EEnclosing enclosing, std::vector<std::string>& scope) {
        CStmts out;
        // Names declared in this block are cut off again at the end, so later statements outside
        // it cannot read a local that has closed. With 2 names on entry and 1 declared here, the
        // list goes from 2 to 3 and back to 2.
        const size_t marker = scope.size();
        const int count = 1 + Pick(3);
        for (int i = 0; i < count; ++i) out.push_back(MakeStmt(depth, enclosing, scope));
        scope.resize(marker);
        return out;
    }

    std::string Text(const CStmts& body) const {
        std::string text;
        for (const auto& stmt : body) text += Text(*stmt);
        return text;
    }

private:
    int Pick(int n) { return static_cast<int>(m_random() % static_cast<uint32_t>(n)); }
    // Loop counters ("c…") are read but never written by the body, so
    // every loop ends.
    std::string Fresh(const char* prefix = "v") { return prefix + std::to_string(++m_names); }
    std::string ReadableVar(const std::vector<std::string>& scope) {
        // Falls back on g0 to g2 when no local is in reach, and otherwise picks a global about one
        // time in three.
        if (scope.empty() || Pick(3) == 0) return "g" + std::to_string(Pick(3));
        return scope[static_cast<size_t>(Pick(static_cast<int>(scope.size())))];
    }

    std::unique_ptr<CStmt> MakeStmt(int depth, EEnclosing enclosing, std::vector<std::string>& scope) {
        auto stmt = std::make_unique<CStmt>();
        // From depth 3 on only choices 0 to 4 remain, none of which holds a body, so nesting ends
        // there.
        const int choice = depth >= 3 ? Pick(5) : Pick(13);
        switch (choice) {
        case 0:
            stmt->kind = EStmt::kAdd;
            stmt->var = "g" + std::to_string(Pick(3));
            stmt->source = ReadableVar(scope);
            stmt->number = Pick(5);
            break;
        case 1:
            stmt->kind = EStmt::kTrace;
            stmt->number = Pick(100);
            break;
        case 2:
            stmt->kind = EStmt::kDeclare;
            stmt->var = Fresh();
            // Chosen before the new name joins the scope, so a local is never initialised from
            // itself.
            stmt->source = ReadableVar(scope);
            stmt->number = Pick(4);
            scope.push_back(stmt->var);
            break;
        case 3:
            stmt->kind = EStmt::kSet;
            stmt->var = scope.empty() ? std::string("g1") : scope[static_cast<size_t>(Pick(static_cast<int>(scope.size())))];
            // A loop counter was picked: g2 is written instead, or the loop might not reach its
            // bound.
            if (stmt->var[0] == 'c') stmt->var = "g2";
            stmt->source = ReadableVar(scope);
            stmt->number = Pick(3);
            break;
        case 4:
            // Drawn again outside any loop or switch, and two times in three inside one, so jumps
            // stay rarer than the other simple statements.
            if (enclosing == EEnclosing::kNone || Pick(3) != 0) return MakeStmt(depth, enclosing, scope);
            // Continue is made only where the nearest loop or switch is a while or a for; in a do
            // loop or a switch the result is a break.
            if (enclosing == EEnclosing::kLoop && Pick(2) == 0) stmt->kind = EStmt::kContinue;
            else stmt->kind = EStmt::kBreak;
            break;
        case 5:
        case 6:
            stmt->kind = EStmt::kIf;
            stmt->source = ReadableVar(scope);
            stmt->number = Pick(6);
            // An if passes enclosing on unchanged, so a break inside it still belongs to the loop
            // or switch around it.
            stmt->body = MakeBlock(depth + 1, enclosing, scope);
            stmt->hasElse = Pick(2) == 0;
            if (stmt->hasElse) stmt->elseBody = MakeBlock(depth + 1, enclosing, scope);
            break;
        case 7:
            stmt->kind = EStmt::kWhile;
            stmt->var = Fresh("c");
            stmt->number = Pick(4);
            // The counter is in scope just for the body, which may read it.
            scope.push_back(stmt->var);
            stmt->body = MakeBlock(depth + 1, EEnclosing::kLoop, scope);
            scope.pop_back();
            break;
        case 8:
            stmt->kind = EStmt::kFor;
            stmt->var = Fresh("c");
            stmt->number = Pick(4);
            scope.push_back(stmt->var);
            stmt->body = MakeBlock(depth + 1, EEnclosing::kLoop, scope);
            scope.pop_back();
            break;
        case 9:
            stmt->kind = EStmt::kDo;
            stmt->var = Fresh("c");
            // At least 1, so the body runs exactly number times when nothing breaks out; a do loop
            // would run once even for 0.
            stmt->number = 1 + Pick(3);
            scope.push_back(stmt->var);
            stmt->body = MakeBlock(depth + 1, EEnclosing::kDoLoop, scope);
            scope.pop_back();
            break;
        case 10:
        case 11: {
            stmt->kind = EStmt::kSwitch;
            stmt->source = ReadableVar(scope);
            const int cases = Pick(3);
            for (int c = 0; c < cases; ++c) {
                // Values count up from 0, so two cases are 0 and 1, and small variable values have
                // a chance to match.
                stmt->caseValues.push_back(c);
                stmt->body.push_back(std::make_unique<CStmt>());
                stmt->body.back()->kind = EStmt::kBlock;
                stmt->body.back()->body = MakeBlock(depth + 1, EEnclosing::kSwitch, scope);
            }
            // A switch without cases gets a default, so it is never empty.
            stmt->hasElse = cases == 0 || Pick(2) == 0;
            if (stmt->hasElse) stmt->elseBody = MakeBlock(depth + 1, EEnclosing::kSwitch, scope);
            break;
        }
        default:
            stmt->kind = EStmt::kBlock;
            stmt->body = MakeBlock(depth + 1, enclosing, scope);
            break;
        }
        return stmt;
    }

    std::string Text(const CStmt& s) const {
        const std::string n = std::to_string(s.number);
        switch (s.kind) {
        case EStmt::kAdd: return "operate $" + s.var + " = $" + s.var + " + $" + s.source + " + " + n + ";\n";
        case EStmt::kSet: return "operate $" + s.var + " = $" + s.source + " + " + n + ";\n";
        case EStmt::kDeclare: return "int $" + s.var + " = $" + s.source + " + " + n + ";\n";
        case EStmt::kTrace: return "Trace(text=\"t" + n + "\");\n";
        case EStmt::kBreak: return "break;\n";
        case EStmt::kContinue: return "continue;\n";
        case EStmt::kBlock: return "{\n" + Text(s.body) + "}\n";
        case EStmt::kIf: {
            std::string text = "if ($" + s.source + " < " + n + ") {\n" + Text(s.body) + "}\n";
            if (s.hasElse) text += "else {\n" + Text(s.elseBody) + "}\n";
            return text;
        }
        case EStmt::kWhile:
            // The counter steps first in the body, so a continue cannot skip it. The outer braces
            // close the scope of the counter, which is declared before the loop.
            return "{\nint $" + s.var + " = 0;\nwhile ($" + s.var + " < " + n + ") {\noperate $" + s.var + " = $" +
                   s.var + " + 1;\n" + Text(s.body) + "}\n}\n";
        case EStmt::kFor:
            return "for (int $" + s.var + " = 0; $" + s.var + " < " + n + "; $" + s.var + "++) {\n" + Text(s.body) + "}\n";
        case EStmt::kDo:
            return "{\nint $" + s.var + " = 0;\ndo {\noperate $" + s.var + " = $" + s.var + " + 1;\n" + Text(s.body) +
                   "} while ($" + s.var + " < " + n + ")\n}\n";
        case EStmt::kSwitch: {
            std::string text = "switch ($" + s.source + ") {\n";
            for (size_t c = 0; c < s.caseValues.size(); ++c) {
                // The case's kBlock writes its own braces. No break is added after it, and the
                // interpreter likewise runs just the matching case.
                text += "case " + std::to_string(s.caseValues[c]) + ": " + Text(*s.body[c]);
            }
            if (s.hasElse) text += "default: {\n" + Text(s.elseBody) + "}\n";
            return text + "}\n";
        }
        }
        return std::string();
    }

    // The C++ standard fixes this engine's sequence, so a seed named in a failure gives the same
    // numbers again elsewhere.
    std::mt19937 m_random;
    // Shared by both prefixes and never reset, so no two locals of a program have the same name;
    // the interpreter's single map without scopes depends on that.
    int m_names = 0;
};

// The programs' meaning, written from the language's rules.
class CInterpreter {
public:
    enum class EFlow { kNormal, kBreak, kContinue };
    std::map<std::string, int32_t> vars{{"g0", 0}, {"g1", 0}, {"g2", 0}};
    std::vector<std::string> traces;

    EFlow Run(const CStmts& body) {
        for (const auto& stmt : body) {
            const EFlow flow = Run(*stmt);
            // A break or continue drops the rest of this list and travels up to the loop or switch
            // that takes it.
            if (flow != EFlow::kNormal) return flow;
        }
        return EFlow::kNormal;
    }

private:
    EFlow Run(const CStmt& s) {
        switch (s.kind) {
        case EStmt::kAdd: vars[s.var] = vars[s.var] + vars[s.source] + s.number; return EFlow::kNormal;
        // Setting and declaring are alike here: a declaration reached again in a later loop round
        // overwrites the old value.
        case EStmt::kSet:
        case EStmt::kDeclare: vars[s.var] = vars[s.source] + s.number; return EFlow::kNormal;
        case EStmt::kTrace: traces.push_back("t" + std::to_string(s.number)); return EFlow::kNormal;
        case EStmt::kBreak: return EFlow::kBreak;
        case EStmt::kContinue: return EFlow::kContinue;
        case EStmt::kBlock: return Run(s.body);
        case EStmt::kIf:
            if (vars[s.source] < s.number) return Run(s.body);
            return s.hasElse ? Run(s.elseBody) : EFlow::kNormal;
        case EStmt::kWhile:
        case EStmt::kFor:
        case EStmt::kDo: {
            // While and do step the counter before the body, for steps it after, as in the
            // generated text. With number 2 and no jumps, a for body sees 0 and 1, a while body 1
            // and 2.
            const bool counted = s.kind != EStmt::kFor;
            vars[s.var] = 0;
            for (;;) {
                if (s.kind != EStmt::kDo && vars[s.var] >= s.number) break;
                if (counted) vars[s.var] += 1;
                const EFlow flow = Run(s.body);
                if (flow == EFlow::kBreak) break;
                // A continue arrives here too, so the counter of a for still steps; a break has
                // already left the loop.
                if (!counted) vars[s.var] += 1;
                if (s.kind == EStmt::kDo && vars[s.var] >= s.number) break;
            }
            return EFlow::kNormal;
        }
        case EStmt::kSwitch: {
            const int32_t value = vars[s.source];
            for (size_t c = 0; c < s.caseValues.size(); ++c) {
                if (s.caseValues[c] == value) {
                    (void)Run(*s.body[c]);
                    // The result is dropped because a break ends with the switch, and the
                    // generator puts no continue where it could get out of one.
                    return EFlow::kNormal;
                }
            }
            if (s.hasElse) (void)Run(s.elseBody);
            return EFlow::kNormal;
        }
        }
        return EFlow::kNormal;
    }
};

class RandomFlow : public CFlowTest {};

} // namespace

TEST_F(RandomFlow, SteppedFlowsMatchTheInterpreter) {
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        CRandomFlow generator(seed);
        std::vector<std::string> scope;
        const CStmts program = generator.MakeBlock(0, EEnclosing::kNone, scope);
        const std::string text =
            "int $g0 = 0;\nint $g1 = 0;\nint $g2 = 0;\nmethod Main() {\n" + generator.Text(program) + "}\n";
        CFlowScript script;
        // Asserted, since the steps below need a compiled Main; the failure text shows the first
        // box that Codes recorded.
        ASSERT_EQ(Codes([&] { Compile(text, script); }), "ok") << "seed " << seed << "\n" << text << FirstBoxText();
        CInterpreter reference;
        (void)reference.Run(program);
        CFlowTestRunner runner(script.globals);
        // The limit turns a wrong jump that loops for ever into a failure with its seed and
        // program.
        ASSERT_TRUE(runner.Run(*script.FindMethod("Main"), 1000000)) << "seed " << seed << "\n" << text;
        // The traces compare the path taken and its order, the globals below the values computed
        // on the way.
        EXPECT_EQ(runner.traces, reference.traces) << "seed " << seed << "\n" << text;
        for (const char* global : {"g0", "g1", "g2"}) {
            EXPECT_EQ(runner.Global(global), reference.vars[global]) << global << ", seed " << seed << "\n" << text;
        }
        // Every block the method opened was closed again.
        EXPECT_EQ(runner.GetLocalScopes().GetFunctionCount(), 0) << "seed " << seed;
    }
}
