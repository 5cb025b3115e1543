#pragma once
#include "game/adventure/player/AdvCompilerLink.h"
#include "game/adventure/player/CAdvInstruction.h"
#include "script/value/CDecorRef.h"
#include "widget/CSubStage.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CAdvControl;
class CCodeBlock;
class CGameScene;

// Whether every executor the node reaches runs as a fresh clone (true),
// or those that keep nothing of a run run as the page's own copy (false, as
// it runs); the tests compare the two.
void SetEveryExecutorCloned(bool every);

// The stage a story plays on: a 1280 x 720 SubStage, "Game" under the
// owner's root, that compiles story scripts on first use (keeping each
// program for its life), runs their pages with the support script's "Main"
// first, runs a fresh clone of each executor it reaches that keeps anything
// of a run (the page's own copy of the others), and lends the
// executors a work page of steps that run right after them.
class CAdvScriptNode : public CSubStage, public CAdvCompileSite {
public:
    CAdvScriptNode(const CPath& script, const CCommand& call, CAdvControl& owner);
    ~CAdvScriptNode() override;

    // ---- CDecor -----------------------------------------------------------
    void Activate() override;
    void Destroy() override;
    // The current executor's Update, then the SubStage's update.
    void Update(uint32_t milliseconds) override;
    // While the story waits for the reader (a key wait with no time limit)
    // or has ended, with no thread, fade or action and an executor with
    // nothing to step, the stage rests: the key, a call or command from the
    // owner, a fade or a thread wakes it.
    bool IsAtRest() const override;
    bool IsFramePassIdleWhileResting() const override;

    // ---- Running a story ----------------------------------------------------
    // Forgets the position, the text state, the flags, the current executor
    // and the effect tables.
    void Reset();
    // Compiles the script when needed and starts the page named by `call`
    // ("Main" when empty) at the start label, under the support "Main".
    void Start(const CPath& script, const CCommand& call);
    // Starts over on the same programs; the start label applies.
    void Reload(const CPath& script, const CCommand& call);
    void LoadAdvScript(const CPath& path);
    // Destroys every child of "Space/Field".
    void ClearField();
    void SetStartLabel(const std::string& label) { m_startLabel = label; }
    const std::string& GetStartLabel() const { return m_startLabel; }
    // The story script the node plays.
    const CPath& GetStoryPath() const { return m_story; }

    // ---- For the executors -----------------------------------------------
    CAdvControl& GetOwner() const { return m_owner; }
    // The hosting game scene, or null.
    CGameScene* GetGameScene() const;
    // Pushes the function of the script (loaded when needed) with the
    // command's named arguments; it runs when the executor returns.
    void CallScriptFunction(const CPath& script, const CCommand& call);
    // The emptied work page, with a frame pushed for it: steps appended now
    // run when the executor returns, before the page goes on.
    CCodeBlock& GetWorkPage();
    static void AppendReturnStep(CCodeBlock& block);
    // The support script's answers to "GetSetting_NameNodeName" and
    // "GetSetting_FaceNodeName", asked once.
    const std::string& GetNameNodeName();
    const std::string& GetFaceNodeName();
    void SetTextState(CDecor* text, int32_t typing, bool voiceStarted, bool voiceOutlastsTyping);
    CDecor* GetCurrentText() const { return m_text.GetDecor(); }
    int32_t GetTypingValue() const { return m_typing; }
    bool IsVoiceStarted() const { return m_voiceStarted; }
    bool IsVoiceOutlastingTyping() const { return m_voiceOutlasts; }
    void ClearCurrentText() { m_text = CDecorRef(); }
    int32_t GetPosition() const { return m_position; }
    void SetPosition(int32_t segment) { m_position = segment; }
    bool IsSkipAll() const { return m_skipAll; }
    bool IsCinema() const { return m_cinema; }
    int32_t GetRunningThreadCount();
    // The running frame's next instruction index moves by `offset`.
    void AdvanceRunningFrame(int32_t offset);
    CAdvInstruction* GetCurrentExecutor() const { return m_current.get(); }
    // Whether the label was passed already since the story last did
    // anything but pass labels and segment markers; the first pass is
    // noted. Such a pass adds nothing to the story record, in play and in
    // the replay after a load alike, so a loop that only jumps among labels
    // records each label once. Passes of this kind within one update, a
    // hundredth of the runaway-loop limit of statements, bring the
    // runaway-loop question: a story loop costs many statements a pass.
    bool PassesLabelAgain(int32_t label);

    // ---- Fast-forwarding a loaded play ---------------------------------------
    // Whether a loaded play is being fast-forwarded to its saved position
    // (resource loading is deferred meanwhile).
    bool IsFastForwarding() const;
    // A figure set met while fast-forwarding only records itself, once the
    // figure already on the field has taken the place, depth and drawing
    // slot the set gives it: the picture of a set that a later one replaces
    // is never built. The page's own executor (the set, which lives as long
    // as its program) is kept, replacing an earlier record of the same
    // name; a clone of it builds the record.
    void DeferFigureSet(const std::string& name, const CAdvInstruction& set);
    // Builds the recorded sets, in the order they were first met. Done when
    // the replay reaches its position or stops, and before any executor
    // that might look at the field.
    void ApplyDeferredSets();
    bool HasDeferredSets() const { return !m_deferred.empty(); }
    void ForgetDeferredSets() {
        m_deferred.clear();
        m_deferredLine = nullptr;
    }
    // A message met while fast-forwarding records itself (the page's own
    // executor, which lives as long as its program) with the message text
    // `text` and the time that text has been handed so far, instead of
    // building its name plate and setting its words: the next message
    // replaces the record unbuilt, as the next line would have replaced the
    // plate and the words unseen. Built with the recorded sets, by a clone.
    // The name node (the plate's parent) is timed the same way.
    void DeferLine(const CAdvInstruction& line, CDecor* text, CDecor* nameNode);
    bool HasDeferredLine() const { return m_deferredLine != nullptr; }
    // The message text the recorded message sets and the name node, null
    // when gone, with the milliseconds each was handed since the message
    // was met.
    CDecor* GetDeferredLineText(uint64_t& handed) const { return m_deferredText.Get(handed); }
    CDecor* GetDeferredLineNameNode(uint64_t& handed) const { return m_deferredName.Get(handed); }
    // The message text "System/Message/Text" and the name node, found once
    // while they stay (a decor taken out is destroyed, which clears the
    // handle).
    CDecor* FindMessageText();
    CDecor* FindNameNode();
    // The field "Space/Field", found the same way.
    CDecor* FindField();

    // ---- CAdvCompileSite ----------------------------------------------------
    CAdvEffectTable& GetFlipEffects() override { return m_flipEffects; }
    CAdvEffectTable& GetActionEffects() override { return m_actionEffects; }
    CAdvEffectTable& GetSkipEffects() override { return m_skipEffects; }
    CScriptHost* GetExpressionHost() override;

    // ---- Taken over from the host -------------------------------------------
    bool ExecuteOwnNode(const CCodeNode& node) override;
    // "AddLog", "Replay", "SetInvalidToSnapshot", "InitializeMessageBack",
    // "SkipAllThread", "ResizeMessage", "ModeCinema", "ModeWindow"; other
    // orders go up.
    bool HandleSystemOrder(const CCommand& order) override;
    int64_t DictateElapsed(CDecor* decor, uint32_t milliseconds) override;
    // The message built-ins ("IsExistText" … "GetMessageBack").
    const CModuleMap* GetOwnModules() const override;

    // "SkipAllThread" steps at most this much script time before it gives
    // up on threads that never end.
    static constexpr int64_t kSkipAllLimitMilliseconds = 10 * 60 * 1000;

private:
    void EndCurrentExecutor();
    void ApplyStartLabel(const CPath& script);
    const std::string& AskSetting(const char* function, std::string& cache, int line);
    void AddLog(const CCommand& order);
    void SkipAllThreads();
    void InvalidateSnapshots();

    CAdvControl& m_owner;
    CPath m_story;
    CCommand m_call;
    std::string m_nameNode;
    std::string m_faceNode;
    int32_t m_position = -1;
    std::string m_startLabel;
    CDecorRef m_text;
    int32_t m_typing = 0;
    bool m_voiceStarted = false;
    bool m_voiceOutlasts = false;
    bool m_skipAll = false;
    bool m_cinema = false;
    CAdvEffectTable m_flipEffects;
    CAdvEffectTable m_actionEffects;
    CAdvEffectTable m_skipEffects;
    std::unique_ptr<CAdvInstruction> m_current;
    // The labels passed since the story last did something else, and how
    // often one of them was passed again within the update.
    std::set<int32_t> m_labelsInRun;
    int32_t m_repasses = 0;
    // The sets recorded while fast-forwarding, by figure name.
    std::vector<std::pair<std::string, const CAdvInstruction*>> m_deferred;
    // A decor and the time it had been handed when a line was recorded.
    struct CHandedMark {
        CDecorRef decor;
        uint64_t time = 0;
        void Start(CDecor* at);
        CDecor* Get(uint64_t& handed) const;
    };
    // The message recorded while fast-forwarding, with its text and name
    // node marked.
    const CAdvInstruction* m_deferredLine = nullptr;
    CHandedMark m_deferredText;
    CHandedMark m_deferredName;
    CDecorRef m_messageText;
    CDecorRef m_nameNodeDecor;
    CDecorRef m_field;
};
