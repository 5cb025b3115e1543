// The page's own instructions: blocks, control flow, choices, the backlog,
// the controls, the message window, sounds, waits and calls.
#include "core/CException.h"
#include "core/CExtendedLexer.h"
#include "decor/DecorTypes.h"
#include "decor/steps/HostSteps.h"
#include "decor/steps/LabelSteps.h"
#include "decor/steps/Waits.h"
#include "game/adventure/compiler/AdvCompileErrors.h"
#include "game/adventure/compiler/AdvFieldChecks.h"
#include "game/adventure/compiler/AdvNodes.h"
#include "game/adventure/compiler/AdvShared.h"
#include "game/adventure/compiler/CAdvScript.h"
#include "game/adventure/player/AdvChoiceExecutors.h"
#include "game/adventure/player/AdvFlipExecutors.h"
#include "game/adventure/player/AdvMarkerExecutors.h"
#include "game/adventure/player/AdvObjectExecutors.h"
#include "script/compiler/CompileErrors.h"
#include "script/compiler/CompilerSteps.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/CScriptProgram.h"
#include "sound/commands/SoundSteps.h"
#include "sound/script/SoundCommands.h"

#include <algorithm>

namespace {
constexpr int kPage = AdvUnit::kPage;
constexpr int kTop = AdvUnit::kInstructions;
constexpr int kAction = AdvUnit::kActionLines;

std::unique_ptr<CCodeNode> Hook(CCommand call) { return std::make_unique<CAdvCallHook>(AdvSupportPath(), std::move(call)); }

CCommand Named(const char* name) { return CCommand(name); }

// An expression of a line, compiled against the names of the stage the
// script plays on (only the core built-ins when there is none).
CExpression CompileLineExpression(CAdvScript& s, const std::string& text, int line, int unit, bool internal) {
    CScriptHost* host = s.Site().GetExpressionHost();
    CScriptEnvironment environment(host ? &host->GetFunctionProvider() : nullptr,
                                   host ? &host->GetVariableProvider() : nullptr);
    CExpression expression;
    // An empty text is not compiled at all; the expression just stays empty and gets a message of
    // its own, as the environment has no error to tell of.
    if (!text.empty()) expression = CompileExpressionText(environment, text, false);
    if (expression.IsEmpty()) {
        const std::string cause = text.empty() ? "the expression is empty" : environment.GetErrorText();
        if (internal) AdvInternalError(unit, line, cause);
        AdvSyntaxError(unit, line, cause);
    }
    return expression;
}

void NoArguments(CAdvScript& s, const CCommand& arguments) { s.ReadAdvArgument(arguments, {}); }

// ---- blocks ----------------------------------------------------------------------

void Flip(CAdvScript& s, CExtendedLexer& lexer, CCommand& arguments, CCodeBlock& page) {
    // Reads the "-" lines into two separate blocks and then joins them as begin, changes, start,
    // message, skip. The message nodes must come after start, wherever their lines stand among the
    // changes, which is why the lines are not appended to the page as they are read.
    CVariant effect = AdvWord("Fade");
    int32_t time = 500;
    EasingFunction step = EaseLinear;
    CCommand skip("Fade");
    s.ReadAdvArgument(arguments, {{EAdvArg::kValue, "effect", &effect}, {EAdvArg::kInt, "time", &time},
                                  {EAdvArg::kEasing, "step", &step}, {EAdvArg::kCommand, "skip", &skip}});
    const CCommand flip = s.ParseFlipEffect(effect);
    if (time < 0) AdvSyntaxError(kPage, 99, "time must not be negative");
    // The end and start pair cuts the page, so the flip gets a segment of its own; the second pair
    // below closes it and opens the segment for what follows.
    s.AppendPageEndMarker(page);
    s.AppendPageStartMarker(page);
    // The lexer still stands on the @flip line, and the block parser needs it on the first "-"
    // line.
    lexer.NextLine();
    CCodeBlock changes, message;
    s.ParseFlipBlockLine(lexer, changes, message);
    if (changes.GetInstructionCount() == 0 && message.GetInstructionCount() == 0)
        AdvSyntaxError(kPage, 115, "@flip needs \"-\" lines after it");
    // With message lines alone there is nothing to transition, so effect, time, step and skip go
    // unused and the message is appended plainly.
    if (changes.GetInstructionCount() == 0) {
        page.AppendBlock(message);
    } else {
        const bool withMessage = message.GetInstructionCount() > 0;
        s.Append(page, std::make_unique<CAdvFlipBegin>());
        page.AppendBlock(changes);
        s.Append(page, std::make_unique<CAdvFlipStart>(flip, time, step));
        page.AppendBlock(message);
        s.Append(page, std::make_unique<CAdvFlipSkip>(withMessage ? 1 : 0, skip));
    }
    s.AppendPageEndMarker(page);
    s.AppendPageStartMarker(page);
    // Reading the block has already moved the lexer beyond the @flip line, so the script must not
    // treat that line as still to be finished.
    s.SetLineConsumed();
}

// The lines of an action go straight into the page, unlike those of Flip, because they are not
// sorted into changes and message. The begin node is appended before the lines are parsed so that
// it precedes whatever they add.
void Action(CAdvScript& s, CExtendedLexer& lexer, CCommand& arguments, CCodeBlock& page) {
    CCommand skip("Fade");
    s.ReadAdvArgument(arguments, {{EAdvArg::kCommand, "skip", &skip}});
    s.AppendPageEndMarker(page);
    s.AppendPageStartMarker(page);
    lexer.NextLine();
    s.Append(page, std::make_unique<CAdvActionBegin>());
    if (s.ParseActionBlockLine(lexer, page) == 0) AdvSyntaxError(kPage, 170, "@action needs \"-\" lines after it");
    s.Append(page, std::make_unique<CAdvActionSkip>(1, skip));
    s.AppendPageEndMarker(page);
    s.AppendPageStartMarker(page);
    s.SetLineConsumed();
}

// Sets a fresh background in a segment of its own. With time 1000 the order is clear hook, begin,
// Reset hook, background, start, skip; with time 0 it is clear hook, Reset hook, background.
// AppendImplicitFlip does not fit, as it wraps a single node and here two stand between begin and
// start.
void Reset(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    // Opaque black, used when the line names no background.
    CVariant back = AdvColor(0xFF000000), effect = AdvWord("Fade");
    int32_t time = 1000;
    EasingFunction step = EaseLinear;
    s.ReadAdvArgument(arguments, {{EAdvArg::kValue, "back", &back}, {EAdvArg::kValue, "effect", &effect},
                                  {EAdvArg::kInt, "time", &time}, {EAdvArg::kEasing, "step", &step}});
    back = ResolveBackground(s, back, kPage, 238, 243);
    const CCommand flip = s.ParseFlipEffect(effect);
    if (time < 0) AdvSyntaxError(kPage, 248, "time must not be negative");
    s.AppendPageEndMarker(page);
    s.AppendPageStartMarker(page);
    auto backSet = [&] {
        return std::make_unique<CAdvBackSet>(back, AdvWord("Center"), AdvWord("Middle"), AdvWord("Default"), AdvWord("Default"));
    };
    // Stands before begin, so the hook is not part of the flip; PageClear keeps the same order.
    s.Append(page, std::make_unique<CAdvClearHook>());
    if (time != 0) s.Append(page, std::make_unique<CAdvFlipBegin>());
    s.Append(page, Hook(Named("Reset")));
    s.Append(page, backSet());
    if (time != 0) {
        s.Append(page, std::make_unique<CAdvFlipStart>(flip, time, step));
        s.Append(page, std::make_unique<CAdvFlipSkip>(0, Named("Fade")));
    }
    s.AppendPageEndMarker(page);
    s.AppendPageStartMarker(page);
}

// ---- control flow ----------------------------------------------------------------

void Operate(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    std::string exp;
    s.ReadAdvArgument(arguments, {{EAdvArg::kString, "exp", &exp}});
    s.Append(page, std::make_unique<CExpressionStep>(CompileLineExpression(s, exp, 306, kPage, true)));
}

// The branch node stands between an end and a start marker, so the page segment is closed before
// control can leave it, and the next line begins a new one. Jump and Finish keep the same order.
void If(CAdvScript& s, CExtendedLexer& lexer, CCommand& arguments, CCodeBlock& page) {
    std::string exp, whenTrue, whenFalse;
    s.ReadAdvArgument(arguments, {{EAdvArg::kString, "exp", &exp}, {EAdvArg::kString, "true", &whenTrue},
                                  {EAdvArg::kString, "false", &whenFalse}});
    // An empty label goes on with the next line.
    if (!whenTrue.empty()) s.NoteLabelReference(page, whenTrue, "@if", lexer.GetLine());
    if (!whenFalse.empty()) s.NoteLabelReference(page, whenFalse, "@if", lexer.GetLine());
    // Compiled before the end marker is appended, so a faulty condition adds neither marker nor
    // branch.
    CExpression condition = CompileLineExpression(s, exp, 333, kPage, true);
    s.AppendPageEndMarker(page);
    s.Append(page, std::make_unique<CLabelBranchStep>(std::move(condition), whenTrue, whenFalse));
    s.AppendPageStartMarker(page);
}

void Jump(CAdvScript& s, CExtendedLexer& lexer, CCommand& arguments, CCodeBlock& page) {
    std::string to;
    s.ReadAdvArgument(arguments, {{EAdvArg::kString, "to", &to}});
    s.NoteLabelReference(page, to, "@jump", lexer.GetLine());
    s.AppendPageEndMarker(page);
    s.Append(page, std::make_unique<CLabelJumpStep>(to));
    s.AppendPageStartMarker(page);
}

void Finish(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    NoArguments(s, arguments);
    s.AppendPageEndMarker(page);
    s.Append(page, std::make_unique<CFinishStep>());
    s.AppendPageStartMarker(page);
}

// Chooses between SelectDirect and SelectInBlocks for the whole process; SetAdvDirectSelect
// changes it for the selects compiled afterwards. Both forms append the same sequence of nodes, so
// a change to one has to be made in the other.
bool g_directSelect = true;

// One "-case" line as read: where it goes, what it says, when it shows, and
// the source its branch's nodes carry.
struct CCaseLine {
    std::string to, text, valid;
    // Not owned: the string must live until SelectDirect has stamped the nodes of the branch.
    const std::string* file = nullptr;
    int32_t line = 0;
};

// Reads one line and stays on it; both callers move the lexer on afterwards. The word is tested
// only once the arguments are parsed and the line is at its end, so a wrong word with broken
// arguments is reported for the arguments.
CCaseLine ReadCaseLine(CAdvScript& s, CExtendedLexer& lexer, CCodeBlock& page) {
    std::string symbol, word;
    if (lexer.ReadSymbol(symbol) != 0 || symbol != "-") AdvSyntaxError(kPage, 382, "a case line must begin with \"-\"");
    if (lexer.ReadIdentifier(word) != 0) AdvSyntaxError(kPage, 387, "\"-\" must be followed by case");
    // Provides the command the arguments are parsed into; caseArguments refers to it, so the texts
    // are read out into c while it still lives.
    const CAdvScript::CLineArguments line(s);
    CCommand& caseArguments = line.Get();
    s.ParseInstructionArguments(lexer, word, caseArguments);
    if (!lexer.IsLineEnd()) AdvSyntaxError(kPage, 393, "text follows the arguments of -" + word);
    if (word != "case") AdvSyntaxError(kPage, 456, "-" + word + " stands where a -case line belongs");
    CCaseLine c;
    s.ReadAdvArgument(caseArguments, {{EAdvArg::kString, "to", &c.to}, {EAdvArg::kString, "text", &c.text},
                                      {EAdvArg::kString, "valid", &c.valid}});
    s.NoteLabelReference(page, c.to, "-case", lexer.GetLine());
    // Taken while this line is the current one; by the time SelectDirect builds the branches, the
    // lexer is past all the cases.
    CurrentInstructionSource(c.file, c.line);
    return c;
}

// What a choice's head fixes before its cases are read.
struct CChoiceHead {
    // The face of the question stays while it is answered and goes with it.
    bool heldFace;
    // The same number goes to the select and to the item node of every branch, which ties an
    // answer to its choice.
    int32_t number;
};

// Must run once for a choice and before its cases: both Take calls hand over state of the script,
// and heldFace decides whether a branch has 5 or 6 nodes. The end marker closes the running
// segment.
CChoiceHead BeginChoice(CAdvScript& s, CCodeBlock& page) {
    s.Append(page, Hook(Named("SelectBefore")));
    s.AppendPageEndMarker(page);
    const bool heldFace = s.TakeHeldFace();
    return {heldFace, s.TakeChoiceNumber()};
}

// The choices of the cases, the select that offers them and the wait for the
// answer; `branchSize(i)` is the node count of case i's branch.
template <class BranchSize>
void AppendChoices(CAdvScript& s, CCodeBlock& page, const CChoiceHead& head, const std::vector<CCaseLine>& cases,
                   const BranchSize& branchSize) {
    // Offsets for the wait count from the node behind it, where the first branch begins. With two
    // cases of 5 nodes the wait gets 0 and 5 + 1 = 6, the extra node being the skip between the
    // branches. The select stands one node earlier, so its offsets are one higher: 1 and 7.
    std::vector<CAdvSelectChoice> choices;
    auto wait = std::make_unique<CSelectWait>();
    // The cases stand in a column: up and down move, and wrap at the ends.
    wait->SetNavigation({.up = true, .down = true, .left = false, .right = false, .wrap = true});
    choices.reserve(cases.size());
    int64_t offset = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        // Built where it stays: a choice's command is copied, not moved.
        CAdvSelectChoice& choice = choices.emplace_back();
        // Without a valid text the condition stays an empty expression. A given one must compile
        // and have the type bool; any other type is refused, not converted.
        if (!cases[i].valid.empty()) {
            CScriptHost* host = s.Site().GetExpressionHost();
            CScriptEnvironment environment(host ? &host->GetFunctionProvider() : nullptr,
                                           host ? &host->GetVariableProvider() : nullptr);
            choice.condition = CompileExpressionText(environment, cases[i].valid, false);
            if (choice.condition.IsEmpty()) AdvSyntaxError(kPage, 496, environment.GetErrorText());
            if (choice.condition.GetType().GetCode() != kTypeBool)
                AdvSyntaxError(kPage, 498, "the condition \"" + cases[i].valid + "\" must give a bool");
        }
        // The path counts from 1 but the number from 0: the case with number 0 is
        // "System/Select/Item1".
        std::string name = "System/Select/Item" + std::to_string(i + 1);
        choice.number = static_cast<int32_t>(i);
        choice.branchOffset = static_cast<int32_t>(offset + 1);
        choice.item.SetName("CSelectItem_Text");
        choice.item.AddStringParam("text", cases[i].text);
        wait->AddChoice(name, static_cast<int32_t>(offset));
        choice.path = std::move(name);
        offset += branchSize(i);
        if (i + 1 < cases.size()) ++offset;
    }
    s.Append(page, Hook(Named("SelectBegin")));
    // No node may be put between the select and the wait, or between the wait and the first
    // branch, as the offsets above count on it.
    s.Append(page, std::make_unique<CAdvSelect>(s.GetScriptPath(), head.number, std::move(choices)));
    s.Append(page, std::move(wait));
}

// The reference form: each case's branch built in a block of its own as its
// line is read, the blocks moved into the page after the choice's head.
void SelectInBlocks(CAdvScript& s, CExtendedLexer& lexer, CCodeBlock& page) {
    // Each block draws its segment number as it is built, so the cases get theirs before the head
    // does, although the head stands first in the page. SelectDirect reserves its numbers to keep
    // this order.
    const CChoiceHead head = BeginChoice(s, page);
    const CPath& script = s.GetScriptPath();
    std::vector<CCaseLine> cases;
    std::vector<std::unique_ptr<CCodeBlock>> blocks;
    while (AtBlockLine(lexer)) {
        cases.push_back(ReadCaseLine(s, lexer, page));
        const int32_t item = static_cast<int32_t>(blocks.size());
        auto block = std::make_unique<CCodeBlock>();
        s.AppendPageStartMarker(*block);
        s.Append(*block, Hook(Named("SelectEnd")));
        if (head.heldFace) s.Append(*block, std::make_unique<CAdvFace>(std::string(), "None"));
        s.Append(*block, std::make_unique<CAdvSelectItem>(script, head.number, item));
        s.AppendPageEndMarker(*block);
        s.Append(*block, std::make_unique<CLabelJumpStep>(cases.back().to));
        blocks.push_back(std::move(block));
        lexer.NextLine();
    }
    // T: the nodes from the first case block to the end of the last.
    int64_t total = blocks.empty() ? 0 : static_cast<int64_t>(blocks.size()) - 1;
    for (const auto& block : blocks) total += block->GetInstructionCount();
    s.AppendPageStartMarker(page);
    s.AppendPageEndMarker(page);
    AppendChoices(s, page, head, cases, [&](size_t i) { return blocks[i]->GetInstructionCount(); });
    int64_t o = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Read before the block is handed to the page, which may leave it empty.
        o += blocks[i]->GetInstructionCount();
        page.AppendBlock(*blocks[i]);
        if (i + 1 == blocks.size()) break;
        ++o;
        // Skips the branches still to come. With two blocks of 5 nodes total is 11 and o is 6
        // after the first, so the node gets 5, the size of the second block.
        s.Append(page, std::make_unique<CBlockNode>(static_cast<int32_t>(total - o), true));
    }
    s.AppendPageStartMarker(page);
}

// The cases are read first and every node then appended where it stays: a
// branch's size is known before it is built, its segment number is
// reserved ahead of the head's, and its nodes carry its line's source.
void SelectDirect(CAdvScript& s, CExtendedLexer& lexer, CCodeBlock& page) {
    const CChoiceHead head = BeginChoice(s, page);
    const CPath& script = s.GetScriptPath();
    std::vector<CCaseLine> cases;
    while (AtBlockLine(lexer)) {
        cases.push_back(ReadCaseLine(s, lexer, page));
        lexer.NextLine();
    }
    // A branch: its segment's start, the end hook, the face taken away when
    // held, the item, the segment's end, the jump to the case's label.
    const int64_t branch = head.heldFace ? 6 : 5;
    const int64_t count = static_cast<int64_t>(cases.size());
    // Three cases of 5 nodes give 2 skips + 15 = 17; no cases give 0, not -1.
    const int64_t total = count == 0 ? 0 : count - 1 + count * branch;
    // The cases' segments first, then the head's.
    const int32_t first = s.ReserveSegments(static_cast<int32_t>(std::min<int64_t>(count + 1, INT32_MAX)));
    const auto segment = [&](int64_t i) { return static_cast<int32_t>(std::min<int64_t>(first + i, INT32_MAX)); };
    s.AppendReservedStartMarker(page, segment(count));
    s.AppendReservedEndMarker(page, segment(count));
    AppendChoices(s, page, head, cases, [&](size_t) { return branch; });
    int64_t o = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const int32_t at = page.GetInstructionCount();
        s.AppendReservedStartMarker(page, segment(static_cast<int64_t>(i)));
        s.Append(page, Hook(Named("SelectEnd")));
        if (head.heldFace) s.Append(page, std::make_unique<CAdvFace>(std::string(), "None"));
        s.Append(page, std::make_unique<CAdvSelectItem>(script, head.number, static_cast<int32_t>(i)));
        s.AppendReservedEndMarker(page, segment(static_cast<int64_t>(i)));
        s.Append(page, std::make_unique<CLabelJumpStep>(std::move(cases[i].to)));
        // The lexer has left the case lines by now, so the nodes are given their own line's source
        // afterwards. The skip node appended below is not in the range.
        for (int32_t k = at; k < page.GetInstructionCount(); ++k) page.SetSourceAt(k, cases[i].file, cases[i].line);
        o += branch;
        if (i + 1 == cases.size()) break;
        ++o;
        // The sums run as in SelectInBlocks: with a held face and two cases total is 13 and o is 7
        // here, so the skip covers the 6 nodes of the second branch.
        s.Append(page, std::make_unique<CBlockNode>(static_cast<int32_t>(total - o), true));
    }
    s.AppendPageStartMarker(page);
}

void Select(CAdvScript& s, CExtendedLexer& lexer, CCommand& arguments, CCodeBlock& page) {
    NoArguments(s, arguments);
    // Both forms expect the lexer on the first case line and leave it on the first line that is no
    // block line.
    lexer.NextLine();
    if (g_directSelect)
        SelectDirect(s, lexer, page);
    else
        SelectInBlocks(s, lexer, page);
    s.SetLineConsumed();
}

// ---- backlog, controls, trace ----------------------------------------------------

void LogTitle(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    std::string id;
    s.ReadAdvArgument(arguments, {{EAdvArg::kString, "id", &id}});
    if (!s.Story().IsEpisode(id)) AdvSyntaxError(kPage, 653, "\"" + id + "\" is no episode");
    s.Append(page, std::make_unique<CAdvLogTitle>(id));
}

void LogBorder(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    NoArguments(s, arguments);
    s.Append(page, std::make_unique<CAdvLogBorder>());
}

void LogClear(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    NoArguments(s, arguments);
    s.Append(page, std::make_unique<CAdvLogClear>());
}

void LogText(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    std::string id, text;
    s.ReadAdvArgument(arguments, {{EAdvArg::kString, "id", &id}, {EAdvArg::kString, "text", &text}});
    // An empty id is let through, so a log text need not belong to a character.
    if (!id.empty() && !s.Story().IsCharacter(id)) AdvSyntaxError(kPage, 681, "\"" + id + "\" is no character");
    s.Append(page, std::make_unique<CAdvLogText>(id, text));
}

template <int kWhich>
void Control(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    // Indexed by kWhich, so the order must match the numbers used in RegisterAdvPageLines. The
    // last two orders carry a time, 300 if the line gives none; the first three take no arguments.
    static constexpr const char* kNames[] = {"DisableControl", "EnableControl", "BreakShortSkip", "HideControl", "ShowControl"};
    CCommand order(kNames[kWhich]);
    if (kWhich >= 3) {
        int32_t time = 300;
        s.ReadAdvArgument(arguments, {{EAdvArg::kInt, "time", &time}});
        order.AddIntParam("time", time);
    } else {
        NoArguments(s, arguments);
    }
    s.Append(page, std::make_unique<CSystemStep>(order));
}

void Trace(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock&) {
    // The line leaves no node in the page, but reading its arguments still checks them.
    std::string text, sound = "None";
    s.ReadAdvArgument(arguments, {{EAdvArg::kString, "text", &text}, {EAdvArg::kString, "sound", &sound}});
}

// ---- message window and modes ----------------------------------------------------

template <bool kShow, bool kBlock>
void MessageWindow(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    int32_t time = 300;
    s.ReadAdvArgument(arguments, {{EAdvArg::kInt, "time", &time}});
    // A page line leaves the wait parameter out and does not set it to true, so what happens then
    // is up to the hook.
    CCommand call(kShow ? "MessageReady" : "MessageClear");
    call.AddIntParam("time", time);
    // In a block the hook must not wait: the block's lines run together.
    if (kBlock) call.AddBoolParam("wait", false);
    s.Append(page, Hook(call));
}

template <bool kCinema>
void Mode(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    NoArguments(s, arguments);
    s.Append(page, Hook(Named(kCinema ? "ModeCinema" : "ModeWindow")));
}

void PageClear(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    CVariant effect = AdvWord("Fade");
    int32_t time = 500;
    EasingFunction step = EaseLinear;
    s.ReadAdvArgument(arguments, {{EAdvArg::kValue, "effect", &effect}, {EAdvArg::kInt, "time", &time},
                                  {EAdvArg::kEasing, "step", &step}});
    const CCommand flip = s.ParseFlipEffect(effect);
    if (time < 0) AdvSyntaxError(kTop, 938, "time must not be negative");
    s.Append(page, std::make_unique<CAdvClearHook>());
    // The field is emptied at once inside the flip: time and step go to the flip, not to the
    // clearing node.
    AppendImplicitFlip(s, page, std::make_unique<CAdvClearField>("Instant", 0, EaseLinear), flip, time, step);
}

// Takes no effect argument, since the clearing node always fades here and runs for the given time
// itself.
void ActionClear(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    int32_t time = 500;
    EasingFunction step = EaseLinear;
    s.ReadAdvArgument(arguments, {{EAdvArg::kInt, "time", &time}, {EAdvArg::kEasing, "step", &step}});
    if (time < 0) AdvSyntaxError(kAction, 445, "time must not be negative");
    s.Append(page, std::make_unique<CAdvClearHook>());
    s.Append(page, std::make_unique<CAdvClearField>("Fade", time, step));
}

void FlipClear(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    NoArguments(s, arguments);
    s.Append(page, std::make_unique<CAdvClearField>("Instant", 0, EaseLinear));
}

// ---- sounds ----------------------------------------------------------------------

template <bool kMusic>
void SoundPlay(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    int32_t ch = 0, time = 0;
    std::string sound;
    float volume = 100, pan = 0, frequency = 100;
    bool loop = kMusic;
    s.ReadAdvArgument(arguments, {{EAdvArg::kInt, "ch", &ch}, {EAdvArg::kString, "sound", &sound},
                                  {EAdvArg::kPercent, "volume", &volume}, {EAdvArg::kPercent, "pan", &pan},
                                  {EAdvArg::kPercent, "frequency", &frequency}, {EAdvArg::kBool, "loop", &loop},
                                  {EAdvArg::kInt, "time", &time}});
    // Music and effects report under different numbers but run their checks in the same order, so
    // an offset from base serves both.
    const int base = kMusic ? 1050 : 1199;
    if (ch < 0) AdvSyntaxError(kTop, base, "ch must not be negative");
    // Written as a negated range so that a NaN, for which every comparison is false, is refused
    // too.
    if (!(volume >= 0 && volume <= 100)) AdvSyntaxError(kTop, base + 2, "volume must lie in 0% to 100%");
    if (!(pan >= -100 && pan <= 100)) AdvSyntaxError(kTop, base + 4, "pan must lie in -100% to 100%");
    if (!(frequency >= 0 && frequency <= 100)) AdvSyntaxError(kTop, base + 6, "frequency must lie in 0% to 100%");
    std::string id;
    CPath path;
    // A file name gives the path and leaves id empty; any other text is kept as the id, and the
    // story is asked for its path.
    if (NamesFile(sound)) {
        path = CPath(s.ResolveTyped(kMusic ? CAdvScript::kBGM : CAdvScript::kSE, sound, kTop, base));
    } else {
        id = sound;
        path = kMusic ? s.Story().FindBGM(id) : s.Story().FindSE(id);
    }
    // Stands after all the checks, so a faulty line is reported even where sound is unavailable.
    // Music is appended regardless.
    if (!kMusic && !s.IsSoundAvailable()) return;
    // Percents are handed on as fractions: a volume of 50% becomes 0.5 and a pan of -100% becomes
    // -1.
    s.Append(page, std::make_unique<CAdvSoundPlay>(kMusic ? 3 : 2, ch, id, path, volume * 0.01f, pan * 0.01f,
                                                   frequency * 0.01f, loop ? 1 : 0, time));
}

// The channel a volume or stop line names: a number or "All".
std::string ChannelName(const CVariant& ch, bool music, int negativeLine, int kindLine) {
    // Channel 2 of the music gives "BGM2", and All gives "SE*" for the effects. Any other word or
    // type ends in the last report; no return follows it, so AdvSyntaxError must not return.
    const char* group = music ? "BGM" : "SE";
    if (ch.GetCode() == kTypeInt) {
        if (ch.GetInt() < 0) AdvSyntaxError(kTop, negativeLine, "ch must not be negative");
        return group + std::to_string(ch.GetInt());
    }
    if (ch.GetCode() == kTypeString && ch.GetString() == "All") return std::string(group) + "*";
    AdvSyntaxError(kTop, kindLine, "ch must be a channel number or \"All\"");
}

template <bool kMusic>
void SoundVolume(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    CVariant ch = AdvInt(0);
    float volume = 100;
    int32_t time = 0;
    EasingFunction step = EaseLinear;
    s.ReadAdvArgument(arguments, {{EAdvArg::kValue, "ch", &ch}, {EAdvArg::kPercent, "volume", &volume},
                                  {EAdvArg::kInt, "time", &time}, {EAdvArg::kEasing, "step", &step}});
    const int base = kMusic ? 1102 : 1252;
    const std::string channel = ChannelName(ch, kMusic, base, base + 9);
    if (!(volume >= 0 && volume <= 100)) AdvSyntaxError(kTop, base + 12, "volume must lie in 0% to 100%");
    if (time < 0) AdvSyntaxError(kTop, base + 14, "time must not be negative");
    // Here music is left out as well when sound is unavailable, unlike in SoundPlay.
    if (!s.IsSoundAvailable()) return;
    CCommand call("SoundVolume");
    call.AddStringParam("to", channel);
    call.AddIntParam("time", time);
    // The percent goes to the hook as it is, from 0 to 100, not as a fraction as in SoundPlay.
    call.AddPercentParam("volume", volume);
    call.AddStringParam("step", GetEasingName(step));
    s.Append(page, Hook(call));
}

template <bool kMusic>
void SoundStop(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    CVariant ch = AdvInt(0);
    int32_t time = 0;
    EasingFunction step = EaseLinear;
    s.ReadAdvArgument(arguments, {{EAdvArg::kValue, "ch", &ch}, {EAdvArg::kInt, "time", &time},
                                  {EAdvArg::kEasing, "step", &step}});
    const int base = kMusic ? 1148 : 1298;
    const std::string channel = ChannelName(ch, kMusic, base, base + 9);
    if (!s.IsSoundAvailable()) return;
    // A negative time is not an error here but means no fade. The test must come before the cast,
    // which would turn -1 into 4294967295.
    const uint32_t fade = time > 0 ? static_cast<uint32_t>(time) : 0;
    s.Append(page, std::make_unique<CSoundCommandStep>(channel, std::make_unique<CSoundStopCommand>(fade, step)));
}

void PageWait(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    int32_t time = 0;
    s.ReadAdvArgument(arguments, {{EAdvArg::kInt, "time", &time}});
    if (time < 0) AdvSyntaxError(kTop, 1337, "time must not be negative");
    s.Append(page, std::make_unique<CWaitStepNode>(time));
}

void ActionWait(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    // Waits for a time, for an object, or for both one after the other: first the time, then the
    // object's action thread, then the chosen channel. With time 0 and no name the line adds
    // nothing.
    int32_t time = 0;
    std::string name, action = "All";
    s.ReadAdvArgument(arguments, {{EAdvArg::kInt, "time", &time}, {EAdvArg::kString, "name", &name},
                                  {EAdvArg::kString, "action", &action}});
    if (time < 0) AdvSyntaxError(kAction, 519, "time must not be negative");
    static const std::pair<const char*, int32_t> kChannels[] = {
        {"All", kChannelAny},      {"Move", kChannelPosition},      {"Zoom", kChannelZoom}, {"Rotate", kChannelRotation},
        {"Opaque", kChannelOpacity}, {"Effect", kChannelEnterExit}, {"Tempo", kChannelTempo}};
    // 0 marks a word that was not found, so none of the channels above may have the value 0. The
    // word is checked even when no name is given and the channel goes unused.
    int32_t channel = 0;
    for (const auto& [word, code] : kChannels)
        if (action == word) channel = code;
    if (channel == 0) AdvSyntaxError(kAction, 532, "\"" + action + "\" is no action channel (All, Move, Zoom, Rotate, Opaque, Effect, Tempo)");
    if (time != 0) s.Append(page, std::make_unique<CWaitStepNode>(time));
    if (!name.empty()) {
        const std::string path = FieldPath(name);
        s.Append(page, std::make_unique<CWaitThreadCommand>("@Action-" + path));
        s.Append(page, std::make_unique<CWaitDecorCommand>(AdvText(path), channel));
    }
}

void Qzr(CAdvScript& s, CExtendedLexer& lexer, CCommand& arguments, CCodeBlock& page) {
    CPath script;
    CCommand order("Main");
    s.ReadAdvArgument(arguments, {{EAdvArg::kPath, "script", &script}, {EAdvArg::kCommand, "order", &order}});
    // Notes the script, the function's name and the line, much as jumps note their labels; a line
    // without an order counts as a call of Main.
    s.NoteReference(CAdvReference::EKind::kScript, script, order.GetName(), "@qzr", lexer.GetLine());
    s.Append(page, MakeFarCall(script, order));
}
} // namespace

// The flag is a plain bool shared by all threads, so it must not be switched while another thread
// compiles a page.
void SetAdvDirectSelect(bool on) { g_directSelect = on; }

// Blocks, control flow and choices are entered for instructions alone, so this function gives "-"
// lines no flip, action, if or select. Sounds and trace are entered for instructions and action
// lines but not for flip lines, while qzr goes into all three tables.
void RegisterAdvPageLines(AdvLineTable tables[3]) {
    AdvLineTable& top = tables[static_cast<int>(EAdvTable::kInstruction)];
    AdvLineTable& flip = tables[static_cast<int>(EAdvTable::kFlip)];
    AdvLineTable& action = tables[static_cast<int>(EAdvTable::kAction)];
    top["flip"] = Flip;
    top["action"] = Action;
    top["reset"] = Reset;
    top["operate"] = Operate;
    top["if"] = If;
    top["select"] = Select;
    top["jump"] = Jump;
    top["finish"] = Finish;
    top["log_title"] = LogTitle;
    top["log_border"] = LogBorder;
    top["log_text"] = LogText;
    top["log_clear"] = LogClear;
    top["control_disable"] = Control<0>;
    top["control_enable"] = Control<1>;
    top["break_short_skip"] = Control<2>;
    top["control_hide"] = Control<3>;
    top["control_show"] = Control<4>;
    top["message_show"] = MessageWindow<true, false>;
    top["message_hide"] = MessageWindow<false, false>;
    action["message_show"] = MessageWindow<true, true>;
    action["message_hide"] = MessageWindow<false, true>;
    top["mode_window"] = Mode<false>;
    top["mode_cinema"] = Mode<true>;
    top["clear"] = PageClear;
    action["clear"] = ActionClear;
    flip["clear"] = FlipClear;
    top["wait"] = PageWait;
    action["wait"] = ActionWait;
    for (AdvLineTable* table : {&top, &action}) {
        (*table)["bgm"] = SoundPlay<true>;
        (*table)["se"] = SoundPlay<false>;
        (*table)["bgm_volume"] = SoundVolume<true>;
        (*table)["se_volume"] = SoundVolume<false>;
        (*table)["bgm_stop"] = SoundStop<true>;
        (*table)["se_stop"] = SoundStop<false>;
        (*table)["trace"] = Trace;
    }
    for (AdvLineTable* table : {&top, &action, &flip}) (*table)["qzr"] = Qzr;
}
