#include "game/adventure/player/CAdvScriptNode.h"

#include "balloon/decor/CDecorBalloon.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/SjisString.h"
#include "game/adventure/definitions/StoryCommandNodes.h"
#include "game/adventure/player/AdvErrors.h"
#include "game/adventure/player/AdvGameData.h"
#include "game/adventure/player/AdvMessageBuiltins.h"
#include "game/adventure/player/AdvTyping.h"
#include "game/adventure/player/CAdvPlayer.h"
#include "game/campaign/CBackLog.h"
#include "game/campaign/CGameConfig.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/VoicePlayback.h"
#include "script/runtime/CExecutionStack.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/CScriptThread.h"
#include "script/runtime/ControlFlowNodes.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>

namespace {

constexpr const char* kWorkScript = "@WorkScript";
constexpr const char* kWorkPage = "@WorkPage";

// A comma list as the backlog keeps it: each item without its blanks.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    if (text.empty()) return items;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t first = item.find_first_not_of(" \t");
        const size_t last = item.find_last_not_of(" \t");
        items.push_back(first == std::string::npos ? std::string() : item.substr(first, last - first + 1));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

std::string StringParamOf(const CCommand& command, const char* name) {
    const CCommandParam* param = command.FindParam(name);
    return param && param->GetValue()->GetCode() == kTypeString ? param->GetValue()->GetString() : std::string();
}

} // namespace

CAdvScriptNode::CAdvScriptNode(const CPath& script, const CCommand& call, CAdvControl& owner)
    // The SubStage itself runs nothing: its script is the story, which only
    // Start compiles and runs.
    : CSubStage(0, 0, 100, 1280, 720, CPath(), CCommand()), m_owner(owner), m_story(script), m_call(call) {}

CAdvScriptNode::~CAdvScriptNode() { EndCurrentExecutor(); }

void CAdvScriptNode::Activate() { CSubStage::Activate(); }

void CAdvScriptNode::Destroy() {
    ForgetDeferredSets();
    EndCurrentExecutor();
    m_flipEffects.clear();
    m_actionEffects.clear();
    m_skipEffects.clear();
    CSubStage::Destroy();
}

void CAdvScriptNode::Update(uint32_t milliseconds) {
    // Nothing runs while it rests; labels are passed again only by script
    // that woke it, after the next update's count starts afresh.
    if (IsRestingTree()) return;
    m_repasses = 0;
    if (m_current) m_current->Update(*this, milliseconds);
    // The tree's time scale is the owner's to set (pause, skip, auto and the
    // action speed): never set here, or a pause would last one frame.
    CSubStage::Update(milliseconds);
}

bool CAdvScriptNode::IsAtRest() const {
    return typeid(*this) == typeid(CAdvScriptNode) && !m_skipAll && (!m_current || m_current->IsAtRest()) &&
           IsSubStageAtRest(true);
}

bool CAdvScriptNode::IsFramePassIdleWhileResting() const { return typeid(*this) == typeid(CAdvScriptNode); }

void CAdvScriptNode::EndCurrentExecutor() {
    if (!m_current) return;
    std::unique_ptr<CAdvInstruction> ending = std::move(m_current);
    ending->Finish(*this);
}

void CAdvScriptNode::Reset() {
    ForgetDeferredSets();
    m_labelsInRun.clear();
    m_repasses = 0;
    m_position = -1;
    m_text = CDecorRef();
    m_typing = 0;
    m_voiceStarted = false;
    m_voiceOutlasts = false;
    m_skipAll = false;
    m_cinema = false;
    EndCurrentExecutor();
    m_flipEffects.clear();
    m_actionEffects.clear();
    m_skipEffects.clear();
}

void CAdvScriptNode::LoadAdvScript(const CPath& path) {
    CProgramTable& table = GetScriptHost().GetProgramTable();
    if (!table.Find(path)) {
        AdvCompileFn compile = GetAdvCompiler();
        if (!compile) AdvFault(kAdvNodeSource, 120, "no story compiler is installed for " + path.GetText());
        // Entered only once compiled: a failed compile leaves no empty
        // program behind that a later start would take for the story.
        auto program = std::make_unique<CScriptProgram>();
        program->SetSource(path);
        compile(path, *program, *this);
        table.Add(path, std::move(program), false);
    }
    GetScriptHost().LoadProgram(AdvSupportPath());
}

void CAdvScriptNode::Start(const CPath& script, const CCommand& call) {
    Reset();
    m_story = script;
    m_call = call;
    CSubStageHost& host = GetScriptHost();
    host.StopScript();
    host.GetThreadList().DeleteAll();
    LoadAdvScript(script);
    host.PushScript(script, call.GetName().empty() ? CCommand("Main") : call);
    ApplyStartLabel(script);
    host.CallMethodInProgram(AdvSupportPath(), CCommand("Main"));
}

void CAdvScriptNode::Reload(const CPath& script, const CCommand& call) {
    CSubStageHost& host = GetScriptHost();
    host.StopScript();
    host.GetThreadList().DeleteAll();
    m_story = script;
    m_call = call;
    LoadAdvScript(script);
    host.PushScript(script, call.GetName().empty() ? CCommand("Main") : call);
    ApplyStartLabel(script);
}

void CAdvScriptNode::ApplyStartLabel(const CPath& script) {
    const std::string label = std::move(m_startLabel);
    m_startLabel.clear();
    if (label.empty()) return;
    CExecFrame* frame = GetScriptHost().GetExecutionStack().GetCurrent();
    CScriptProgram* program = GetScriptHost().GetProgramTable().Find(script);
    const CCodeBlock* main = program ? program->GlobalClass().FindMethod("Main") : nullptr;
    if (!frame || !main || frame->GetMethod() != "Main") return;
    const int32_t index = main->FindLabel(label);
    if (index > 0) frame->SetIndex(index);
}

void CAdvScriptNode::ClearField() {
    if (CDecor* field = FindByPath("Space/Field")) field->DestroyByPath("*");
}

const CModuleMap* CAdvScriptNode::GetOwnModules() const { return &RegisterMessageBuiltins(); }

CGameScene* CAdvScriptNode::GetGameScene() const { return m_owner.GetOwnerStage(); }

CScriptHost* CAdvScriptNode::GetExpressionHost() { return m_owner.GetOwnerStage(); }

void CAdvScriptNode::CallScriptFunction(const CPath& script, const CCommand& call) {
    GetScriptHost().CallMethodInProgram(script, call);
}

// The work script's path, one body for every lookup, as the support
// script's.
static const CPath& WorkScriptPath() {
    thread_local CAdvKeptPath t_kept;
    return AdvKeptPath(t_kept, kWorkScript);
}

CCodeBlock& CAdvScriptNode::GetWorkPage() {
    CProgramTable& table = GetScriptHost().GetProgramTable();
    const CPath& path = WorkScriptPath();
    CScriptProgram* work = table.Find(path);
    if (!work) {
        auto program = std::make_unique<CScriptProgram>();
        program->SetSource(path);
        work = program.get();
        table.Add(path, std::move(program), false);
    }
    std::unique_ptr<CCodeBlock>& block = NameMapAt(work->GlobalClass().Methods(), kWorkPage);
    if (block) {
        block->Clear();
    } else {
        block = std::make_unique<CCodeBlock>();
    }
    CCodeBlock& page = *block;
    CallScriptFunction(path, CCommand(kWorkPage));
    return page;
}

void CAdvScriptNode::AppendReturnStep(CCodeBlock& block) { block.AppendNode(std::make_unique<CReturnFromCallStep>()); }

const std::string& CAdvScriptNode::AskSetting(const char* function, std::string& cache, int line) {
    if (!cache.empty()) return cache;
    const CPath& support = AdvSupportPath();
    GetScriptHost().LoadProgram(support);
    const CVariant answer = CallFunction(&support, function, {});
    if (answer.GetCode() != kTypeString) {
        AdvFault(kAdvNodeSource, line, std::string(function) + " of " + support.GetText() + " gave no string");
    }
    cache = answer.GetString();
    return cache;
}

const std::string& CAdvScriptNode::GetNameNodeName() {
    return AskSetting("GetSetting_NameNodeName", m_nameNode, 692);
}

const std::string& CAdvScriptNode::GetFaceNodeName() {
    return AskSetting("GetSetting_FaceNodeName", m_faceNode, 709);
}

void CAdvScriptNode::SetTextState(CDecor* text, int32_t typing, bool voiceStarted, bool voiceOutlastsTyping) {
    m_text = CDecorRef(text);
    m_typing = typing;
    m_voiceStarted = voiceStarted;
    m_voiceOutlasts = voiceOutlastsTyping;
}

int32_t CAdvScriptNode::GetRunningThreadCount() { return GetScriptHost().GetThreadList().GetCount(); }

void CAdvScriptNode::AdvanceRunningFrame(int32_t offset) {
    CExecFrame* frame = GetScriptHost().GetExecutionStack().GetCurrent();
    if (!frame) AdvFault(kAdvNodeSource, 760, "no running page to branch in");
    const int64_t index = static_cast<int64_t>(frame->GetIndex()) + offset;
    if (index < 0 || index > INT32_MAX) AdvFault(kAdvNodeSource, 762, "a branch leads outside its page");
    frame->SetIndex(static_cast<int32_t>(index));
}

bool CAdvScriptNode::IsFastForwarding() const {
    const CAdvPlayer* player = m_owner.GetPlayer();
    return DeferResourceLoading && player && player->IsFastForwarding();
}

void CAdvScriptNode::DeferFigureSet(const std::string& name, const CAdvInstruction& set) {
    for (auto& [recorded, kept] : m_deferred) {
        if (recorded == name) {
            kept = &set;
            return;
        }
    }
    m_deferred.emplace_back(name, &set);
}

void CAdvScriptNode::ApplyDeferredSets() {
    // Taken out first: a set or a line that fails leaves no record to build
    // twice.
    if (m_deferredLine) {
        const CAdvInstruction* line = std::exchange(m_deferredLine, nullptr);
        line->CloneExecutor()->ApplyDeferred(*this);
    }
    std::vector<std::pair<std::string, const CAdvInstruction*>> pending;
    pending.swap(m_deferred);
    for (auto& entry : pending) entry.second->CloneExecutor()->ApplyDeferred(*this);
}

void CAdvScriptNode::CHandedMark::Start(CDecor* at) {
    if (decor.GetDecor() != at) decor = CDecorRef(at);
    time = at ? at->GetPassedTime() : 0;
}

CDecor* CAdvScriptNode::CHandedMark::Get(uint64_t& handed) const {
    CDecor* at = decor.GetDecor();
    handed = at ? at->GetPassedTime() - time : 0;
    return at;
}

void CAdvScriptNode::DeferLine(const CAdvInstruction& line, CDecor* text, CDecor* nameNode) {
    m_deferredLine = &line;
    m_deferredText.Start(text);
    m_deferredName.Start(nameNode);
}

namespace {
// The decor a handle keeps while it is still in a tree, else the one at
// `path`, kept in the handle.
CDecor* FindKept(CDecor& from, CDecorRef& kept, const std::string& path) {
    CDecor* decor = kept.GetDecor();
    if (decor && decor->GetParent()) return decor;
    decor = from.FindByPath(path);
    kept = CDecorRef(decor);
    return decor;
}
} // namespace

CDecor* CAdvScriptNode::FindMessageText() {
    static const std::string path = "System/Message/Text";
    return FindKept(*this, m_messageText, path);
}

CDecor* CAdvScriptNode::FindNameNode() { return FindKept(*this, m_nameNodeDecor, GetNameNodeName()); }

CDecor* CAdvScriptNode::FindField() {
    static const std::string path = "Space/Field";
    return FindKept(*this, m_field, path);
}

namespace {

// Whether every executor runs as a clone (the comparison's reference).
bool g_everyExecutorCloned = false;

// What may run between recorded sets and lines: while fast-forwarding these
// executors only mark segments and pass labels, replace the message, skip
// flips or write the backlog. Every other executor, the game's commands
// and text commands may look at the field or the message window and find
// the recorded sets and line built first.
bool PassesDeferredSets(const CCodeNode& node) {
    // Text commands may read or change the recorded line's words.
    if (node.Kind() == ENodeKind::kGameSceneCommand || node.Kind() == ENodeKind::kAdvHostCommand ||
        node.Kind() == ENodeKind::kDecorText) {
        return false;
    }
    if (node.Kind() != kAdvExecutorKind) return true;
    switch (node.ClassId()) {
    case kAdvPageStart:
    case kAdvPageEnd:
    case kAdvLabel:
    case kAdvMessage:
    case kAdvFlipBegin:
    case kAdvFlipStart:
    case kAdvFlipSkip:
    case kAdvLogBorder:
    case kAdvLogText:
    case kAdvLogTitle:
    case kAdvCharSet:
    case kAdvSpriteSet: return true;
    default: return false;
    }
}

} // namespace

void SetEveryExecutorCloned(bool every) { g_everyExecutorCloned = every; }

bool CAdvScriptNode::ExecuteOwnNode(const CCodeNode& node) {
    if ((!m_deferred.empty() || m_deferredLine) && !PassesDeferredSets(node)) ApplyDeferredSets();
    // The game's commands: on the hosting scene with the node as their
    // decor, or (backlog lines, voice waits) on the story's owner.
    if (RunAdvGameCommand(node, m_owner, *this)) {
        m_labelsInRun.clear();
        m_repasses = 0;
        return true;
    }
    if (node.Kind() != kAdvExecutorKind) return false;
    const int32_t id = node.ClassId();
    if (id != kAdvLabel && id != kAdvPageStart && id != kAdvPageEnd) {
        m_labelsInRun.clear();
        m_repasses = 0;
    }
    EndCurrentExecutor();
    const auto& instruction = static_cast<const CAdvInstruction&>(node);
    if (instruction.RecordWhileFastForwarding(*this) || (!g_everyExecutorCloned && instruction.RunInPlace(*this))) return true;
    m_current = instruction.CloneExecutor();
    m_current->Execute(*this);
    return true;
}

bool CAdvScriptNode::PassesLabelAgain(int32_t label) {
    if (m_labelsInRun.insert(label).second) return false;
    if (++m_repasses >= std::max(1, GetInfiniteLoopStepLimit() / 100)) {
        m_repasses = 0;
        SetErrorCause("the story passed its labels " + std::to_string(std::max(1, GetInfiniteLoopStepLimit() / 100)) +
                      " times again (label " + std::to_string(label) +
                      " last) without showing anything or waiting: a loop of jumps needs a text, a wait or a choice in it");
        ShowInfiniteLoopError(kAdvNodeSource, 300, 0);
    }
    return true;
}

bool CAdvScriptNode::HandleSystemOrder(const CCommand& order) {
    const std::string& name = order.GetName();
    // Orders that look at the message window or change how its lines show
    // find the line a fast-forward recorded built first.
    if (m_deferredLine && name != "AddLog" && name != "Replay") ApplyDeferredSets();
    if (name == "AddLog") {
        AddLog(order);
    } else if (name == "Replay") {
        // Consumed: the owner's replay button plays the voices itself.
    } else if (name == "SetInvalidToSnapshot") {
        InvalidateSnapshots();
    } else if (name == "InitializeMessageBack") {
        if (AdvHasMessageWindow("Default")) {
            CCommand call("SetMessageBack");
            call.AddStringParam("id", "Default");
            CallScriptFunction(AdvSupportPath(), call);
        }
    } else if (name == "SkipAllThread") {
        SkipAllThreads();
    } else if (name == "ResizeMessage") {
        int32_t indent = 0;
        if (const CCommandParam* param = order.FindParam("indent")) indent = param->GetValue()->GetInt();
        AdvResizeMessage(*this, indent);
    } else if (name == "ModeCinema") {
        m_cinema = true;
    } else if (name == "ModeWindow") {
        m_cinema = false;
    } else {
        return false;
    }
    return true;
}

void CAdvScriptNode::AddLog(const CCommand& order) {
    if (m_owner.IsLoadSkip()) return;
    const std::vector<std::string> ids = SplitList(StringParamOf(order, "id"));
    const std::vector<std::string> voices = SplitList(StringParamOf(order, "voice"));
    const std::string text = StringParamOf(order, "text");
    CBackLog* backlog = FindAdvBackLog();
    if (!backlog) return;
    if (!ids.empty()) {
        backlog->AddEntry(GetAdvBackLogMeasure(), ids, StringParamOf(order, "name"), text, &voices);
    } else {
        backlog->AddText(GetAdvBackLogMeasure(), text);
    }
}

void CAdvScriptNode::SkipAllThreads() {
    // The skip dictates the decors' time: resting clocks catch up first.
    WakeRestingClocks();
    m_skipAll = true;
    CThreadList& threads = GetScriptHost().GetThreadList();
    // Threads that never end (a loop, a wait on a decor that never stops)
    // would hold the program here for good: ten minutes of script time is
    // far beyond any effect, and then the skip gives up.
    for (int64_t elapsed = 0; m_skipAll && threads.GetCount() > 0 && elapsed < kSkipAllLimitMilliseconds;
         elapsed += 17) {
        UpdateChildren(17);
        StepActions(17);
        threads.UpdateAll(17);
    }
    m_skipAll = false;
}

int64_t CAdvScriptNode::DictateElapsed(CDecor* decor, uint32_t milliseconds) {
    (void)decor, (void)milliseconds;
    return m_skipAll ? 0 : -1;
}

void CAdvScriptNode::InvalidateSnapshots() {
    CDecor* before = FindByPath("Space/SnapshotOld");
    CDecor* after = FindByPath("Space/SnapshotNew");
    if (!before || !after) return;
    before->Invalidate(nullptr, false);
    after->Invalidate(nullptr, false);
}
