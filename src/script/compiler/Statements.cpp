// Statements: dispatch by block mode, control flow, calls and returns,
// operate, ready, pass and unpass.
#include "core/CLexer.h"
#include "core/NearestNames.h"
#include "script/compiler/CompilerInternal.h"
#include "script/compiler/CompilerSteps.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/ExprNodes.h"
#include "script/value/CLocalScopes.h"

#include <deque>
#include <map>

namespace {
using CompileUnit::kDispatch;
using CompileUnit::kStatements;

using KeywordRoutine = void (*)(CCompileState&, CLexer&, CCodeBlock&);

// Saves and restores an int field for the time one body is compiled.
class CIntRestore {
public:
    // The old value is copied in the initializer list, before the constructor body writes the new
    // one. The reference must outlive this object, since the destructor writes through it.
    CIntRestore(int32_t& place, int32_t value) : m_place(place), m_saved(place) { place = value; }
    ~CIntRestore() { m_place = m_saved; }
    CIntRestore(const CIntRestore&) = delete;
    CIntRestore& operator=(const CIntRestore&) = delete;

private:
    int32_t& m_place;
    int32_t m_saved;
};

// Does for the block mode what CIntRestore does for an int field. The mode is reached through
// BlockMode and SetBlockMode, so there is no field to hold a reference to. Scopes may nest: each
// puts back the mode it found.
class CModeRestore {
public:
    CModeRestore(CCompileState& state, int32_t mode) : m_state(state), m_saved(state.BlockMode()) {
        state.SetBlockMode(mode);
    }
    ~CModeRestore() { m_state.SetBlockMode(m_saved); }
    CModeRestore(const CModeRestore&) = delete;
    CModeRestore& operator=(const CModeRestore&) = delete;

private:
    CCompileState& m_state;
    int32_t m_saved;
};

// A jump relative to the instruction after it: offset k at index i continues at i + 1 + k. So 0
// falls through, and at index 4 a target of 9 needs 9 - 4 - 1 = 4.
std::unique_ptr<CCodeNode> Jump(int32_t offset) { return std::make_unique<CBlockNode>(offset, true); }

// The word of a placeholder left by CompileBreakOrContinue, or null for any other instruction. The
// pointer leads into the node itself, so it must not be used once ReplaceInstruction has put
// another node there.
const std::string* MarkerWord(const CCodeBlock& block, int32_t index) {
    const CCodeNode* node = block.GetInstruction(index)->GetNode();
    if (node->ClassId() != kNodeBreak) return nullptr;
    return &static_cast<const CBreakNode*>(node)->GetWord();
}

// Turns the placeholders of a finished loop body into real steps. Targets are indexes counted from
// the body's first instruction and may lie outside it, such as -1 for the instruction just before.
// Each replacement is one for one, so lengths measured earlier stay right. Inner loops have
// patched their own bodies before these were appended here, so what is left belongs to this loop.
void PatchLoopMarkers(CCodeBlock& block, int32_t breakTarget, int32_t continueTarget, int32_t popDepth) {
    for (int32_t i = 0; i < block.GetInstructionCount(); ++i) {
        const std::string* word = MarkerWord(block, i);
        if (!word) continue;
        // Closes the scopes from the body's level inward, because the jump that follows skips the
        // steps that would have closed them.
        if (*word == "pop") block.ReplaceInstruction(i, std::make_unique<CScopeStep>(4, popDepth));
        else if (*word == "break") block.ReplaceInstruction(i, Jump(breakTarget - i - 1));
        else if (*word == "continue") block.ReplaceInstruction(i, Jump(continueTarget - i - 1));
    }
}

// The counterpart of PatchLoopMarkers for one case or default body. Here "break" has a single
// target, given as an index in that body.
void PatchSwitchMarkers(CCodeBlock& block, int32_t breakTarget, int32_t popDepth) {
    for (int32_t i = 0; i < block.GetInstructionCount(); ++i) {
        const std::string* word = MarkerWord(block, i);
        if (!word) continue;
        // CompileSwitch raises loopDepth, so a "continue" passes the check in
        // CompileBreakOrContinue and is refused here, even when a loop surrounds the switch. One
        // that belongs to a loop inside the case has already been replaced and is not seen.
        if (*word == "continue") SyntaxError(kStatements, 64);
        if (*word == "pop") block.ReplaceInstruction(i, std::make_unique<CScopeStep>(4, popDepth));
        else if (*word == "break") block.ReplaceInstruction(i, Jump(breakTarget - i - 1));
    }
}

// The body of a loop, with the loop depth raised while it compiles.
void CompileLoopBody(CCompileState& state, CLexer& lexer, CCodeBlock& body) {
    // A depth above 0 is what makes CompileBreakOrContinue accept its words. Whoever calls this
    // must then run PatchLoopMarkers on the body, or the placeholders stay in the code.
    CIntRestore loop(state.loopDepth, state.loopDepth + 1);
    CompileNestedBody(state, lexer, body);
}

// Marks the passage unit numbers an "else if" used when it was compiled as
// a nested body holding one "if": stored passage data keeps its numbering
// now that the chain is compiled flat.
void SkipPassageUnit(CCompileState& state) {
    // Whatever the pair appends goes into a block that is dropped, so just the changes made to the
    // state remain.
    CCodeBlock scratch;
    OpenPassageUnit(state, scratch);
    ClosePassageUnit(state, scratch);
}

// An "else if" chain is one nesting level however long it is: its branches
// are read in a loop, not as nested bodies.
void CompileIf(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    // The passage unit open so far ends before any code of the statement is added, and a new one
    // starts after its last instruction. The loops, switch, select, the calls, ready, pass and
    // unpass keep the same pairing.
    ClosePassageUnit(state, block);
    struct CBranch {
        CExpression condition;
        CCodeBlock body;
    };
    std::deque<CBranch> branches; // stays in place as it grows
    CCodeBlock tail; // the final "else" body
    std::string word;
    for (;;) {
        CBranch& branch = branches.emplace_back();
        // Conditions and bodies are collected first and emitted later, because the length of a
        // jump depends on all the branches that follow it.
        branch.condition = ReadCondition(state, lexer);
        CompileNestedBody(state, lexer, branch.body);
        // The word is only peeked at, so when it is not "else" it stays in the lexer as the start
        // of the next statement.
        if (!PeekIdentifier(lexer, word) || word != "else") break;
        lexer.SkipToken();
        if (PeekIdentifier(lexer, word) && word == "if") {
            lexer.SkipToken();
            // Stands for the unit a nested body would open before its inner "if" and that "if"
            // would close at once.
            SkipPassageUnit(state);
            continue;
        }
        CompileNestedBody(state, lexer, tail);
        break;
    }
    // The second unit per "else if": the one the inner "if" would open behind itself and the
    // nested body would close. A chain with two "else if" parts thus skips four units in all, two
    // while reading and two here.
    for (size_t i = 1; i < branches.size(); ++i) SkipPassageUnit(state);
    // Each branch but the last jumps over everything after it.
    int32_t rest = tail.GetInstructionCount();
    // after[i] counts the instructions behind branch i and its closing jump, so it is filled from
    // the last branch back. With bodies of 3 and 2 and an "else" of 4, after[1] is 4, rest grows
    // to 4 + 1 + 2 + 1 = 8, after[0] is 8, and the whole statement takes 13 instructions.
    std::vector<int32_t> after(branches.size());
    for (size_t i = branches.size(); i-- > 0;) {
        after[i] = rest;
        rest += 1 + branches[i].body.GetInstructionCount() + (after[i] > 0 ? 1 : 0);
    }
    for (size_t i = 0; i < branches.size(); ++i) {
        const int32_t t = branches[i].body.GetInstructionCount();
        // A failed condition must skip the body and also the jump behind it, hence t + 1. The last
        // branch without an "else" has nothing after it, gets no jump and skips just t.
        block.AppendNode(std::make_unique<CBranchStep>(branches[i].condition, after[i] > 0 ? t + 1 : t));
        block.AppendBlock(branches[i].body);
        if (after[i] > 0) block.AppendNode(Jump(after[i]));
    }
    block.AppendBlock(tail);
    OpenPassageUnit(state, block);
}

// Layout: test, body, jump back. With a body of 3 the test is at 0, the body at 1 to 3 and the
// jump at 4. Its offset -5 leads to 4 + 1 - 5 = 0, and a failed test with offset 4 leads to 5,
// just past the loop.
void CompileWhile(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    ClosePassageUnit(state, block);
    CExpression condition = ReadCondition(state, lexer);
    CCodeBlock body;
    CompileLoopBody(state, lexer, body);
    const int32_t n = body.GetInstructionCount();
    // Counted from the body, the test is at -1, the jump back at n and the first instruction after
    // the loop at n + 1. This must happen before the body is appended, while its indexes still
    // start at 0.
    PatchLoopMarkers(body, n + 1, -1, state.blockDepth + 1);
    block.AppendNode(std::make_unique<CBranchStep>(condition, n + 1));
    block.AppendBlock(body);
    block.AppendNode(Jump(-n - 2));
    OpenPassageUnit(state, block);
}

// Layout: body, test, jump back, so the body runs once before the first test. With a body of 3 the
// test is at 3 and the jump at 4, whose offset -5 leads to 0. A failed test skips that one jump
// and leaves at 5.
void CompileDo(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    ClosePassageUnit(state, block);
    CCodeBlock body;
    CompileLoopBody(state, lexer, body);
    std::string word;
    if (lexer.ReadIdentifier(word) != 0) SyntaxError(kStatements, 161);
    if (word != "while") SyntaxError(kStatements, 163);
    CExpression condition = ReadCondition(state, lexer);
    const int32_t n = body.GetInstructionCount();
    // "continue" tests the condition like the end of the body does.
    PatchLoopMarkers(body, n + 2, n, state.blockDepth + 1);
    block.AppendBlock(body);
    block.AppendNode(std::make_unique<CBranchStep>(condition, 1));
    block.AppendNode(Jump(-n - 2));
    OpenPassageUnit(state, block);
}

void CompileFor(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    ClosePassageUnit(state, block);
    // The loop header takes a nesting level of its own, raised here and not by CompileNestedBody,
    // so the limit has to be checked here as well.
    if (state.blockDepth >= kMaxBlockDepth) {
        NoteCause("blocks nest deeper than " + std::to_string(kMaxBlockDepth) + " levels (for loops count as blocks)");
        SyntaxError(kStatements, 190);
    }
    // The header's variables live at this level and the body one deeper, so each round can close
    // the body's scopes while the loop variable stays.
    const int32_t level = state.blockDepth + 1;
    CIntRestore depth(state.blockDepth, level);
    CLocalScopes& scopes = state.context.GetScopes();
    scopes.PushBlock(level);
    struct CPop {
        CLocalScopes& scopes;
        int32_t level;
        // Being declared after the depth guard, this runs first on leaving: the block is popped
        // and then blockDepth goes back. Until then the scope is open for the condition, the step,
        // the body and the count taken below.
        ~CPop() { scopes.PopBlock(level); }
    } pop{scopes, level};

    if (lexer.ExpectSymbol("(") != 0) SyntaxError(kStatements, 195);
    CCodeBlock initBlock;
    CExpression init;
    std::string word;
    const int32_t peek = lexer.PeekToken(word);
    if (peek == LexerCode::kIdentifier) {
        // The name was only peeked at. It is consumed if it turns out to be a type; otherwise it
        // is still in the lexer, and ReadExpression reads it as the start of the initializer.
        const CTypeInfo type = ParseTypeWith(lexer, word, state.program, true);
        if (type.GetCode() != kTypeEmpty) {
            // The declaration's code goes to a separate block, since the step that opens the scope
            // must come before it and is not emitted yet. The declaration takes its own ";", so
            // the condition is next in both cases.
            DeclareLocalVariable(state, lexer, initBlock, type);
        } else {
            init = ReadExpression(state, lexer);
            if (lexer.ExpectSymbol(";") != 0) SyntaxError(kStatements, 213);
        }
    } else if (peek == LexerCode::kSymbol && word == ";") {
        lexer.SkipToken();
    } else {
        init = ReadExpression(state, lexer);
        if (lexer.ExpectSymbol(";") != 0) SyntaxError(kStatements, 225);
    }
    CExpression condition;
    // The condition and the step may both be left out. An expression that stays empty adds no
    // instruction, which the offsets below take into account.
    if (!PeekSymbol(lexer, ";")) condition = ReadExpression(state, lexer);
    if (lexer.ExpectSymbol(";") != 0) SyntaxError(kStatements, 233);
    CExpression step;
    if (!PeekSymbol(lexer, ")")) step = ReadExpression(state, lexer);
    if (lexer.ExpectSymbol(")") != 0) SyntaxError(kStatements, 241);

    CCodeBlock body;
    CompileLoopBody(state, lexer, body);
    const int32_t n = body.GetInstructionCount();
    const int32_t c = condition.IsEmpty() ? 0 : 1;
    const int32_t s = step.IsEmpty() ? 0 : 1;
    // The distance from the first body instruction to the one after the loop: body, optional step
    // and the jump back. With a body of 4, a condition and a step, h is 6: the test is at 0, the
    // body at 1 to 4, the step at 5 and the jump at 6 with offset -1 - 6 = -7, back to 0. A failed
    // test leads to 7.
    const int32_t h = n + s + 1;
    // "continue" goes to index n, which is the step, or the jump back when there is no step. The
    // pop depth is the body's level, so neither word closes the header's scope; after "break" the
    // closing step below does that.
    PatchLoopMarkers(body, h, n, level + 1);
    // The scope steps are emitted only for a header that declared something. The body is compiled
    // by now, so the innermost block is the header's own again.
    const bool declared = scopes.CountInnermostBlock() > 0;
    // Taken before initBlock is appended, so that the slot entries of the header's variables fall
    // in the range closed at the end.
    const size_t firstEntry = block.GetSlotEntryCount();
    if (declared) block.AppendNode(std::make_unique<CScopeStep>(3, level));
    block.AppendBlock(initBlock);
    if (!init.IsEmpty()) block.AppendNode(std::make_unique<CExpressionStep>(init));
    if (c) block.AppendNode(std::make_unique<CBranchStep>(condition, h));
    block.AppendBlock(body);
    if (s) block.AppendNode(std::make_unique<CExpressionStep>(step));
    // Goes back to the condition, or to the first body instruction when there is none. The
    // initializer lies before that point and so runs once.
    block.AppendNode(Jump(-c - h));
    if (declared) {
        // The entries end at the index of the closing scope step, so this has to be called before
        // that step is appended.
        block.CloseSlotEntries(firstEntry, block.GetInstructionCount());
        block.AppendNode(std::make_unique<CScopeStep>(4, level));
    }
    OpenPassageUnit(state, block);
}

void CompileSwitch(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    ClosePassageUnit(state, block);
    if (lexer.ExpectSymbol("(") != 0) SyntaxError(kStatements, 290);
    CExpression selector = ReadExpression(state, lexer);
    if (lexer.ExpectSymbol(")") != 0) SyntaxError(kStatements, 293);
    if (lexer.ExpectSymbol("{") != 0) SyntaxError(kStatements, 297);
    std::vector<CVariant> values;
    std::vector<std::unique_ptr<CCodeBlock>> bodies;
    std::unique_ptr<CCodeBlock> defaultBody;
    {
        // Lets "break" through the check in CompileBreakOrContinue even when no loop surrounds the
        // switch.
        CIntRestore loop(state.loopDepth, state.loopDepth + 1);
        for (;;) {
            std::string word;
            const int32_t code = lexer.NextToken(word);
            if (code >= 1 && code <= 99) SyntaxError(kStatements, 312);
            if (code == LexerCode::kSymbol) {
                if (word != "}") SyntaxError(kStatements, 368);
                break;
            }
            if (code != LexerCode::kIdentifier) SyntaxError(kStatements, 368);
            if (word == "case") {
                CExpression value = ReadExpression(state, lexer);
                // The value must be constant because it is evaluated now and stored in the switch
                // step; no code is emitted for it.
                if (!value.GetRoot()->IsConstant()) SyntaxError(kStatements, 326);
                CVariant constant = EvaluateAtCompileTime(state, value);
                for (const CVariant& earlier : values) {
                    // Duplicates are found by comparing the evaluated values, so two differently
                    // written expressions with equal results also clash.
                    if (earlier.Equals(constant)) SyntaxError(kStatements, 333);
                }
                if (lexer.ExpectSymbol(":") != 0) SyntaxError(kStatements, 340);
                values.push_back(constant);
                bodies.push_back(std::make_unique<CCodeBlock>());
                CompileNestedBody(state, lexer, *bodies.back());
            } else if (word == "default") {
                // "default" may stand anywhere among the cases, but at most once. Its code is
                // emitted last wherever it was written.
                if (defaultBody) SyntaxError(kStatements, 351);
                if (lexer.ExpectSymbol(":") != 0) SyntaxError(kStatements, 355);
                defaultBody = std::make_unique<CCodeBlock>();
                CompileNestedBody(state, lexer, *defaultBody);
            } else {
                SyntaxError(kStatements, 363);
            }
        }
    }
    // A "default" alone is enough; a switch with neither a case nor a "default" is refused.
    if (values.empty() && !defaultBody) SyntaxError(kStatements, 375);
    int32_t total = 0;
    // Each case body is followed by one jump to the end, so cases do not fall through into each
    // other. The total is also where an unmatched selector goes: to the default body, or past the
    // switch when there is none.
    for (const auto& body : bodies) total += body->GetInstructionCount() + 1;
    const int32_t d = defaultBody ? defaultBody->GetInstructionCount() : 0;
    std::vector<std::pair<CVariant, int32_t>> cases;
    int32_t offset = 0;
    for (size_t i = 0; i < bodies.size(); ++i) {
        cases.emplace_back(values[i], offset);
        offset += bodies[i]->GetInstructionCount() + 1;
    }
    block.AppendNode(std::make_unique<CSwitchStep>(selector, std::move(cases), total));
    int32_t used = 0;
    for (auto& body : bodies) {
        const int32_t n = body->GetInstructionCount();
        // "break" goes to index n, the jump emitted right behind the body, and leaves the switch
        // through it.
        PatchSwitchMarkers(*body, n, state.blockDepth + 1);
        block.AppendBlock(*body);
        used += n + 1;
        // Leads past the remaining cases and the default body. With case bodies of 2 and 3 and a
        // default of 4, total is 7, the cases start at 0 and 3, and the jumps are 7 + 4 - 3 = 8
        // and 7 + 4 - 7 = 4. From indexes 2 and 6 both reach 11.
        block.AppendNode(Jump(total + d - used));
    }
    if (defaultBody) {
        PatchSwitchMarkers(*defaultBody, d, state.blockDepth + 1);
        block.AppendBlock(*defaultBody);
    }
    OpenPassageUnit(state, block);
}

// The length of the jump is unknown until the enclosing body is complete, so two placeholders are
// emitted: "pop" for closing scopes and the word itself for the jump. The statement around them
// replaces both or refuses the word. The line argument is the error number for use outside a loop.
void CompileBreakOrContinue(CCompileState& state, CLexer& lexer, CCodeBlock& block, const char* word, int line) {
    if (state.loopDepth < 1) SyntaxError(kStatements, line);
    ExpectSemicolon(lexer);
    // No new unit is opened afterwards, unlike after the loops; return, quit and finish do the
    // same.
    ClosePassageUnit(state, block);
    block.AppendNode(std::make_unique<CBreakNode>("pop"));
    block.AppendNode(std::make_unique<CBreakNode>(word));
}

void CompileBreak(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    CompileBreakOrContinue(state, lexer, block, "break", 803);
}

void CompileContinue(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    CompileBreakOrContinue(state, lexer, block, "continue", 816);
}

// Checks the static type of the expression and leaves the ";" to the caller, which may have more
// to read. The line argument is the error number reported for another type.
CExpression ReadCommandExpression(CCompileState& state, CLexer& lexer, int line) {
    CExpression command = ReadExpression(state, lexer);
    if (command.GetType().GetCode() != kTypeCommand) SyntaxError(kStatements, line);
    return command;
}

// The older call form: a method name and its argument list, made into a
// command literal, and the ";".
CExpression ReadOlderCall(CCompileState& state, CLexer& lexer, int errorLine, int notNameLine) {
    std::string name;
    const int32_t code = lexer.NextToken(name);
    if (IsLexerError(code)) SyntaxError(kStatements, errorLine);
    if (code != LexerCode::kIdentifier) SyntaxError(kStatements, notNameLine);
    CCallInfo call(name);
    // No flag for constant arguments is asked for: the call is kept as an expression, whatever its
    // arguments are.
    ReadCallArguments(state, lexer, call, nullptr);
    // Consumes the ";" itself, unlike ReadCommandExpression, so callers must not expect another
    // one.
    ExpectSemicolon(lexer);
    return CExpression(CTypeInfo(kTypeCommand), MakeCommandExpr(call));
}

void CompileCall(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    ClosePassageUnit(state, block);
    // From language level 600 on, the operand is any expression of command type; below it, a plain
    // method name with arguments. Both end as a command expression for the same step.
    if (state.LanguageLevel() >= 600) {
        CExpression command = ReadCommandExpression(state, lexer, 624);
        ExpectSemicolon(lexer);
        block.AppendNode(std::make_unique<CCallStep>(command));
    } else {
        block.AppendNode(std::make_unique<CCallStep>(ReadOlderCall(state, lexer, 596, 598)));
    }
    OpenPassageUnit(state, block);
}

void CompileGlobalCall(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    ClosePassageUnit(state, block);
    CExpression command = ReadCommandExpression(state, lexer, 654);
    ExpectSemicolon(lexer);
    block.AppendNode(std::make_unique<CGlobalCallStep>(command));
    OpenPassageUnit(state, block);
}

void CompileFarCall(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    ClosePassageUnit(state, block);
    if (state.LanguageLevel() >= 600) {
        // The path may be any string expression here, so it is evaluated when the step runs, and
        // the current folder is handed to the step along with it.
        CExpression path = ReadExpression(state, lexer);
        if (path.GetType().GetCode() != kTypeString) SyntaxError(kStatements, 713);
        if (lexer.ExpectSymbol(",") != 0) SyntaxError(kStatements, 717);
        CExpression command = ReadCommandExpression(state, lexer, 723);
        ExpectSemicolon(lexer);
        block.AppendNode(std::make_unique<CFarCallStep>(command, path, state.context.GetCurrentFolder()));
    } else {
        const std::string path = ReadPathArgument(state, lexer);
        if (lexer.ExpectSymbol(",") != 0) SyntaxError(kStatements, 688);
        CExpression command = ReadOlderCall(state, lexer, 694, 696);
        // The older form has a path known now. It is wrapped in a constant expression so that the
        // step gets the same kind of operand from both forms.
        CVariant text = MakeStringVariant(path);
        block.AppendNode(std::make_unique<CFarCallStep>(
            command, CExpression(text.GetType(), std::make_unique<CConstantExpr>(text)), std::string()));
    }
    OpenPassageUnit(state, block);
}

void CompileReturn(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    ClosePassageUnit(state, block);
    // Inside a method (also in its operate blocks) "return" ends the method;
    // the result type of a function compiled earlier plays no part.
    if (state.BlockMode() == 5 && state.inFunction) {
        if (state.resultType.GetCode() == kTypeVoid) {
            if (!PeekSymbol(lexer, ";")) SyntaxError(kStatements, 764);
            ExpectSemicolon(lexer);
            block.AppendNode(std::make_unique<CReturnNode>());
            return;
        }
        if (PeekSymbol(lexer, ";")) SyntaxError(kStatements, 747);
        CExpression value = ReadExpression(state, lexer);
        // A variant result takes a value of any type. For other result types the value's type must
        // be the same; no conversion is tried here.
        if (state.resultType.GetCode() != kTypeVariant && !CTypeInfo::IsSame(value.GetType(), state.resultType)) {
            SyntaxError(kStatements, 752);
        }
        ExpectSemicolon(lexer);
        block.AppendNode(std::make_unique<CReturnValueNode>(value));
        return;
    }
    // A method returns no value, so anything but ";" is an error. The scope step has to come
    // before the return step, which hands control away from this code.
    if (!PeekSymbol(lexer, ";")) SyntaxError(kStatements, 775);
    ExpectSemicolon(lexer);
    block.AppendNode(std::make_unique<CScopeStep>(2, 0));
    block.AppendNode(std::make_unique<CReturnFromCallStep>());
}

void CompileSelect(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    ClosePassageUnit(state, block);
    if (lexer.ExpectSymbol("{") != 0) SyntaxError(kStatements, 455);
    std::vector<std::string> names;
    std::vector<std::unique_ptr<CCodeBlock>> bodies;
    {
        // With the depth raised, a "break" or "continue" written directly in a choice gets as far
        // as the marker scan below, which reports it with the errors of select.
        CIntRestore loop(state.loopDepth, state.loopDepth + 1);
        for (;;) {
            std::string word;
            const int32_t code = lexer.NextToken(word);
            if (code >= 1 && code <= 99) SyntaxError(kStatements, 471);
            if (code == LexerCode::kSymbol) {
                if (word != "}") SyntaxError(kStatements, 514);
                break;
            }
            if (code != LexerCode::kIdentifier) SyntaxError(kStatements, 514);
            if (word == "default") SyntaxError(kStatements, 505);
            if (word != "case") SyntaxError(kStatements, 509);
            std::string name;
            // Choices are named by string literals, not by expressions, and must differ from each
            // other.
            const int32_t read = lexer.ReadString(name);
            if (read == LexerCode::kBadLiteral) SyntaxError(kStatements, 487);
            if (read != 0) SyntaxError(kStatements, 489);
            for (const std::string& earlier : names) {
                if (earlier == name) SyntaxError(kStatements, 491);
            }
            if (lexer.ExpectSymbol(":") != 0) SyntaxError(kStatements, 496);
            names.push_back(name);
            bodies.push_back(std::make_unique<CCodeBlock>());
            CompileNestedBody(state, lexer, *bodies.back());
        }
    }
    if (names.empty()) SyntaxError(kStatements, 521);
    // Starts at -1 because the last body needs no jump: it already ends where the select ends.
    // Bodies of 2 and 3 give -1 + 3 + 4 = 6.
    int32_t total = -1;
    for (const auto& body : bodies) total += body->GetInstructionCount() + 1;
    auto wait = std::make_unique<CSelectWait>();
    // Taken before the pointer is moved away. The choices are added while the bodies are appended,
    // so this relies on the block keeping this very node.
    CSelectWait& choices = *wait;
    block.AppendNode(std::move(wait));
    int32_t offset = 0;
    for (size_t i = 0; i < bodies.size(); ++i) {
        choices.AddChoice(names[i], offset);
        CCodeBlock& body = *bodies[i];
        for (int32_t k = 0; k < body.GetInstructionCount(); ++k) {
            // Markers of loops and switches inside the choice are already replaced, so one found
            // here would leave the select itself, which is refused.
            const std::string* marker = MarkerWord(body, k);
            if (marker && *marker == "break") SyntaxError(kStatements, 556);
            if (marker && *marker == "continue") SyntaxError(kStatements, 558);
        }
        offset += body.GetInstructionCount();
        block.AppendBlock(body);
        if (i + 1 < bodies.size()) {
            offset += 1;
            // The offset already counts this jump, so the rest is what lies behind it. For bodies
            // of 2 and 3 it is 6 - 3 = 3, and the second choice starts at 3.
            block.AppendNode(Jump(total - offset));
        }
    }
    OpenPassageUnit(state, block);
}

// "wait" milliseconds ";": a constant is added by the stack node itself.
void CompileWait(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    CExpression duration = ReadExpression(state, lexer);
    if (duration.GetType().GetCode() != kTypeInt) SyntaxError(kStatements, 955);
    ExpectSemicolon(lexer);
    // Asks whether the root is itself a constant node, where CompileSwitch asks IsConstant. Other
    // expressions are left to the step that evaluates them at run time.
    if (duration.GetRoot()->Kind() == ExprKind::kConstant) {
        const CVariant value = EvaluateAtCompileTime(state, duration);
        block.AppendNode(std::make_unique<CWaitStepNode>(value.GetInt()));
    } else {
        block.AppendNode(std::make_unique<CWaitStatementStep>(duration));
    }
}

void CompileQuit(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    ClosePassageUnit(state, block);
    ExpectSemicolon(lexer);
    block.AppendNode(std::make_unique<CQuitStep>());
}

void CompileFinish(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    ClosePassageUnit(state, block);
    ExpectSemicolon(lexer);
    block.AppendNode(std::make_unique<CFinishStep>());
}

// Compiles either a braced block in mode 5 or a single expression with its ";". CompileStatement
// also comes here for expression statements in mode 5, after setting the lexer back to their first
// token.
void CompileOperate(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    if (PeekSymbol(lexer, "{")) {
        lexer.SkipToken();
        // The guard lasts until the closing brace has been read, so statements after the block are
        // again read in the outer mode.
        CModeRestore mode(state, 5);
        CompileBraceBody(state, lexer, block);
        return;
    }
    CExpression expression = ReadExpression(state, lexer);
    ExpectSemicolon(lexer);
    block.AppendNode(std::make_unique<CExpressionStep>(expression));
}

void CompileReady(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    CCallInfo call("ready");
    ReadCallArguments(state, lexer, call, nullptr);
    // The default for a missing "time" argument. ParseNamedExpressions writes over it when the
    // argument is given, and the type check then covers both cases.
    CVariant zero;
    zero.SetInt(0);
    CExpression time(zero.GetType(), std::make_unique<CConstantExpr>(zero));
    ParseNamedExpressions(call, {{"time", &time}});
    if (time.GetType().GetCode() != kTypeInt) SyntaxError(kStatements, 867);
    ClosePassageUnit(state, block);
    block.AppendNode(std::make_unique<CBatchBeginStep>(time));
    {
        CModeRestore mode(state, 4);
        // Inside the batch no outer loop counts, so a "break" that would jump past the batch end
        // step is refused. Loops written within the batch start again from 0 and work as usual.
        CIntRestore loop(state.loopDepth, 0);
        CompileNestedBody(state, lexer, block);
    }
    block.AppendNode(std::make_unique<CBatchEndStep>());
    OpenPassageUnit(state, block);
}

void CompileModeBody(CCompileState& state, CLexer& lexer, CCodeBlock& block, const char* keyword, int32_t mode,
                     int line) {
    CCallInfo call(keyword);
    ReadCallArguments(state, lexer, call, nullptr);
    // An argument list is read as for a call, but it must be empty.
    if (call.GetParamCount() != 0) SyntaxError(kStatements, line);
    ClosePassageUnit(state, block);
    {
        // The mode affects just how the body is compiled: it goes straight into the caller's block
        // with no step around it. loopDepth is left alone, so a "break" in the body still belongs
        // to the loop outside.
        CModeRestore restore(state, mode);
        CompileNestedBody(state, lexer, block);
    }
    OpenPassageUnit(state, block);
}

void CompilePass(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    CompileModeBody(state, lexer, block, "pass", 2, 892);
}

void CompileUnpass(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    static const std::pair<const char*, KeywordRoutine> kPrefixed[] = {
        {"if", CompileIf}, {"while", CompileWhile}, {"for", CompileFor}, {"do", CompileDo}, {"switch", CompileSwitch},
    };
    std::string word;
    // Peeking leaves the word in place when it is none of the prefixed keywords, and the plain
    // form below then reads it.
    if (PeekIdentifier(lexer, word)) {
        for (const auto& [keyword, routine] : kPrefixed) {
            if (word != keyword) continue;
            lexer.SkipToken();
            // "unpass while (...)" compiles the whole statement in mode 6, its condition included.
            // The keyword is skipped first because the routines expect the lexer to stand behind
            // it.
            CModeRestore mode(state, 6);
            routine(state, lexer, block);
            return;
        }
    }
    CompileModeBody(state, lexer, block, "unpass", 6, 938);
}

// Keyword tables A (modes 2 and 6), B (3), C (4) and D (5); a null routine
// is a reserved word of that table.
struct CKeyword {
    const char* word;
    // Indexed by the result of TableOf.
    KeywordRoutine routine[4];
};
constexpr KeywordRoutine kNone = nullptr;
// A keyword needs a value for each of the four tables. One left out would become null, which makes
// the word reserved there and its use a fatal error, not an unknown name.
const CKeyword kKeywords[] = {
    {"call", {CompileCall, CompileCall, kNone, kNone}},
    {"global_call", {CompileGlobalCall, CompileGlobalCall, kNone, kNone}},
    {"far_call", {CompileFarCall, CompileFarCall, kNone, kNone}},
    {"return", {CompileReturn, CompileReturn, kNone, CompileReturn}},
    {"quit", {CompileQuit, CompileQuit, kNone, kNone}},
    {"finish", {CompileFinish, CompileFinish, kNone, kNone}},
    {"if", {CompileIf, CompileIf, CompileIf, CompileIf}},
    {"for", {CompileFor, CompileFor, CompileFor, CompileFor}},
    {"while", {CompileWhile, CompileWhile, CompileWhile, CompileWhile}},
    {"do", {CompileDo, CompileDo, CompileDo, CompileDo}},
    {"switch", {CompileSwitch, CompileSwitch, CompileSwitch, CompileSwitch}},
    {"break", {CompileBreak, CompileBreak, CompileBreak, CompileBreak}},
    {"continue", {CompileContinue, CompileContinue, CompileContinue, CompileContinue}},
    {"select", {CompileSelect, kNone, kNone, kNone}},
    {"operate", {CompileOperate, CompileOperate, CompileOperate, kNone}},
    {"ready", {CompileReady, kNone, kNone, kNone}},
    {"wait", {CompileWait, CompileWait, kNone, kNone}},
    {"unpass", {CompileUnpass, kNone, kNone, kNone}},
    {"pass", {CompilePass, kNone, kNone, kNone}},
};

// Which table a block mode uses (-1: none).
int32_t TableOf(int32_t mode) {
    switch (mode) {
    case 2:
    case 6: return 0;
    case 3: return 1;
    case 4: return 2;
    case 5: return 3;
    // With -1 CompileStatement skips keyword dispatch altogether and goes on to types and
    // commands.
    default: return -1;
    }
}

// 0 compiled, 1 not a keyword of the table; a reserved word is fatal.
int32_t DispatchKeyword(CCompileState& state, int32_t table, const std::string& word, CLexer& lexer,
                        CCodeBlock& block) {
    // Built on the first call. The pointers stay good because kKeywords is a constant array that
    // lasts as long as the program.
    static const std::map<std::string, const CKeyword*> kMap = [] {
        std::map<std::string, const CKeyword*> map;
        for (const CKeyword& keyword : kKeywords) map[keyword.word] = &keyword;
        return map;
    }();
    // The error numbers for reserved words, one per table in the order of TableOf.
    static constexpr int kReservedLines[] = {199, 214, 229, 244};
    // "label" is reserved except in table A, where it is no keyword at all.
    if (word == "label" && table != 0) SyntaxError(kDispatch, kReservedLines[table]);
    auto it = kMap.find(word);
    // Not an error yet: the caller goes on to try the word as a type, an expression or a command.
    if (it == kMap.end()) return 1;
    // Every other keyword is in every table, reserved or not.
    KeywordRoutine routine = it->second->routine[table];
    if (!routine) SyntaxError(kDispatch, kReservedLines[table]);
    routine(state, lexer, block);
    return 0;
}

// Whether the name is a function the block can call (the host's, the
// program's or the core's) and no command of its context: a statement
// naming it is a function call written without `operate`.
bool IsFunctionNotCommand(CCompileState& state, int32_t commandContext, const std::string& name) {
    // A command of the same name takes precedence, so such a statement is not treated as a
    // mistaken function call.
    if (IsCommandName(state, commandContext, name)) return false;
    CCompileEnvironment environment(state);
    bool sideEffecting = false;
    // What counts is the return value, which tells whether the name is known. The side effect flag
    // is required by the call and ignored.
    return environment.IsSideEffecting(CQualifiedName(name), sideEffecting);
}

void CompileCommandStatement(CCompileState& state, CLexer& lexer, CCodeBlock& block, const std::string& name) {
    const int32_t mode = state.BlockMode();
    // Modes 2 and 6 share command context 1, mode 3 uses 2 and mode 4 uses 3. In any other mode
    // the context is 0 and the statement is refused below, after its arguments and ";" have been
    // read.
    const int32_t commandContext = (mode == 2 || mode == 6) ? 1 : mode == 3 ? 2 : mode == 4 ? 3 : 0;
    // Its arguments are no command's named ones, so the reading below fails
    // on them; the cause says what was meant.
    const bool function = IsFunctionNotCommand(state, commandContext, name);
    const std::string functionCause =
        name + " is a function, not a command: a method calls a function after operate (operate " + name + "(...);)";
    // Noted before the arguments are read, so that an error raised while reading them already
    // carries this explanation.
    if (function) NoteCause(functionCause);
    CCallInfo call(name);
    // ReadCallArguments clears this when an argument is not known at compile time, which decides
    // between compiling now and deferring.
    bool allConstant = true;
    ReadCallArguments(state, lexer, call, &allConstant);
    ExpectSemicolon(lexer);
    ApplyBaseInstruction(state, call);
    if (commandContext == 0) SyntaxError(kDispatch, 144);
    {
        const bool saved = state.checkOnly;
        // With arguments still unknown, the command is dispatched just to be checked, so an
        // unknown name is reported now and not when the script runs.
        state.checkOnly = !allConstant;
        struct CReset {
            CCompileState& state;
            bool saved;
            // Restores the flag before the deferred step is built, however the dispatch is left.
            ~CReset() { state.checkOnly = saved; }
        } reset{state, saved};
        if (DispatchCommand(state, commandContext, call, block) != 0) {
            std::vector<std::string> accepted = ListCommands(commandContext);
            // Adds the keywords to the names offered as near matches, since a misspelt keyword
            // also ends up here as an unknown command.
            for (const CKeyword& keyword : kKeywords) accepted.push_back(keyword.word);
            NoteCause(function ? functionCause : DescribeUnknownName("no command named", name, accepted));
            SyntaxError(kDispatch, 144);
        }
    }
    if (!allConstant) {
        // A command that divides passage units does so whether its
        // arguments are known now or only when it runs.
        const bool split = state.deferredSplitsPassage;
        // Cleared as soon as it is read, so that the next deferred command does not inherit the
        // answer.
        state.deferredSplitsPassage = false;
        if (split) ClosePassageUnit(state, block);
        // The source context is captured now, because the command is compiled only when the step
        // runs and the lexer has long moved on.
        block.AppendNode(std::make_unique<CDeferredCommandStep>(call, state.MakeSourceContext()));
        if (split) OpenPassageUnit(state, block);
    }
}
} // namespace

// Returns 0 for a compiled statement, 1 when a "}" was read and 2 at the end of the text. The "}"
// is consumed, so the caller must not expect it again. A word is tried as a keyword, then as a
// type, and last as an expression in mode 5 or a command in other modes.
int32_t CompileStatement(CCompileState& state, CLexer& lexer, CCodeBlock& block) {
    CLexerPosition start;
    // Saved before the first token is taken, since an expression statement has to be read again
    // from its start.
    lexer.GetPosition(start);
    std::string word;
    const int32_t code = lexer.NextToken(word);
    const int32_t mode = state.BlockMode();
    if (code == LexerCode::kEnd) return 2;
    auto expressionStatement = [&] {
        lexer.SetPosition(start);
        CompileOperate(state, lexer, block);
        return 0;
    };
    if (code == LexerCode::kSymbol) {
        if (word == "}") return 1;
        if (word == "{") {
            CompileBraceBody(state, lexer, block);
            return 0;
        }
        // In mode 5 an expression may begin with a symbol, such as an opening parenthesis.
        // Elsewhere only the braces can start a statement.
        if (mode == 5) return expressionStatement();
        SyntaxError(kDispatch, 57);
    }
    if (code == LexerCode::kIdentifier) {
        const int32_t table = TableOf(mode);
        if (table >= 0 && DispatchKeyword(state, table, word, lexer, block) == 0) return 0;
        // NextToken has already consumed the word, so the type parser is told not to consume it
        // once more.
        const CTypeInfo type = ParseTypeWith(lexer, word, state.program, false);
        if (type.GetCode() != kTypeEmpty) {
            DeclareLocalVariable(state, lexer, block, type);
            return 0;
        }
        // In mode 5 a name that is neither keyword nor type starts an expression, so command
        // statements are never reached from this mode.
        if (mode == 5) return expressionStatement();
        CompileCommandStatement(state, lexer, block, word);
        return 0;
    }
    if (mode == 5) return expressionStatement();
    SyntaxError(kDispatch, 181);
}
