#pragma once
#include "core/CPath.h"
#include "script/runtime/CCallInfo.h"
#include "script/runtime/FlowNodes.h"
#include "script/value/CCommand.h"
#include "script/value/CVariant.h"

#include <cstdint>
#include <memory>
#include <string>

class CEpisodePlayScene;
class CStage;
class CStageBase;

// Source-file numbers of the flow's faults: the compiler's, the episode
// nodes' and the play scene's.
constexpr int kFlowCompilerFile = 40197;
constexpr int kFlowEpisodeFile = 40195;
constexpr int kEpisodePlaySceneFile = 40228;

// What ContinueAfter answers while an adventure scene the flow started asks
// to close: let it close here, play on inside it, or go on with the next
// node.
constexpr int32_t kFlowContinueStop = 1;
constexpr int32_t kFlowContinueInChild = 2;
constexpr int32_t kFlowContinueNext = 3;

// Sub-kinds of the episode nodes.
enum : int32_t {
    kEpisodeQZR = 0,
    kEpisodeAdvQZR = 1,
    kEpisodeAdvMsg = 2,
    kEpisodeMovie = 3,
    kEpisodeMark = 4,
    kEpisodeGameEnd = 5,
};

// A statement that starts an episode (or acts on the play) from the play
// scene instead of the flow context: the scene calls Start when the flow
// reaches it, ContinueAfter when an adventure scene it started asks to
// close. Executing it as a plain node is an engine fault.
class CFlowEpisodeNode : public CFlowNode {
public:
    int32_t GetKind() const override { return kFlowEpisode; }
    void Execute(CFlowRunner& runner) const override;
    virtual int32_t GetSubKind() const = 0;
    virtual void Start(CEpisodePlayScene& scene) const = 0;
    virtual int32_t ContinueAfter(CEpisodePlayScene& scene, CStageBase& closing) const = 0;
    // Whether the episode plays a script (scripted scene or adventure).
    bool PlaysScript() const { return GetSubKind() <= kEpisodeAdvMsg; }
    // "AdvQZR Story\Letter.txt": what the runner's trace prints.
    virtual std::string Describe() const = 0;
};

class CFlowQZRNode final : public CFlowEpisodeNode {
public:
    std::string label;
    CPath script;
    CCommand call{"Main"};
    bool skip = false;
    bool accel = false;

    int32_t GetSubKind() const override { return kEpisodeQZR; }
    std::string GetLabel() const override { return label; }
    void Start(CEpisodePlayScene& scene) const override;
    int32_t ContinueAfter(CEpisodePlayScene&, CStageBase&) const override { return kFlowContinueStop; }
    std::string Describe() const override { return "QZR " + script.GetRelativeString(); }
};

// AdvQZR (an adventure script from an entry page, the game player) and
// AdvMsg (a message-only script from "Main", the system player).
class CFlowAdvNode final : public CFlowEpisodeNode {
public:
    explicit CFlowAdvNode(bool messageOnly) : m_messageOnly(messageOnly) {}
    std::string label;
    CPath script;
    CCommand call{"Main"}; // AdvQZR only
    bool fade = false;

    int32_t GetSubKind() const override { return m_messageOnly ? kEpisodeAdvMsg : kEpisodeAdvQZR; }
    std::string GetLabel() const override { return label; }
    void Start(CEpisodePlayScene& scene) const override;
    int32_t ContinueAfter(CEpisodePlayScene& scene, CStageBase& closing) const override;
    std::string Describe() const override { return (m_messageOnly ? "AdvMsg " : "AdvQZR ") + script.GetRelativeString(); }
    int32_t PlayerKind() const { return m_messageOnly ? 2 : 1; }
    CCommand Entry() const { return m_messageOnly ? CCommand("Main") : call; }

private:
    bool m_messageOnly;
};
using CFlowAdvQZRNode = CFlowAdvNode;
using CFlowAdvMsgNode = CFlowAdvNode;

// How a movie episode is shown (the movie stage's settings).
struct CFlowMovieSettings {
    CPath movie;
    bool skip = true;
    bool autoScale = false;
    CVariant x = MakeStringVariant("Center");
    CVariant y = MakeStringVariant("Middle");
    CVariant ox = MakeStringVariant("Center");
    CVariant oy = MakeStringVariant("Middle");
    double sx = 1.0; // 1.0 = 100 %
    double sy = 1.0;
    uint32_t back = 0xFF000000u;
};

class CFlowMovieNode final : public CFlowEpisodeNode {
public:
    CFlowMovieSettings settings;

    int32_t GetSubKind() const override { return kEpisodeMovie; }
    void Start(CEpisodePlayScene& scene) const override;
    int32_t ContinueAfter(CEpisodePlayScene&, CStageBase&) const override { return kFlowContinueStop; }
    std::string Describe() const override { return "Movie " + settings.movie.GetRelativeString(); }
};

// "episode": the episode's title goes into the backlog.
class CFlowEpisodeMarkNode final : public CFlowEpisodeNode {
public:
    explicit CFlowEpisodeMarkNode(std::string id) : episode(std::move(id)) {}
    std::string episode;

    int32_t GetSubKind() const override { return kEpisodeMark; }
    void Start(CEpisodePlayScene& scene) const override;
    int32_t ContinueAfter(CEpisodePlayScene& scene, CStageBase&) const override {
        Start(scene);
        return kFlowContinueNext;
    }
    std::string Describe() const override { return "episode " + episode; }
};

// "game_end": the play scene closes and its caller hears "GameEnd".
class CFlowGameEndNode final : public CFlowEpisodeNode {
public:
    int32_t GetSubKind() const override { return kEpisodeGameEnd; }
    void Start(CEpisodePlayScene& scene) const override;
    int32_t ContinueAfter(CEpisodePlayScene&, CStageBase&) const override { return kFlowContinueStop; }
    std::string Describe() const override { return "game_end"; }
};

// An episode call whose arguments are not all constant: built, with the
// values of that moment, when the flow reaches it.
class CFlowDeferredEpisodeNode final : public CFlowLabelNode {
public:
    CFlowDeferredEpisodeNode(std::string label, std::unique_ptr<CCallInfo> call, std::string basePath)
        : CFlowLabelNode(std::move(label)), m_call(std::move(call)), m_basePath(std::move(basePath)) {}
    const CCallInfo& GetCall() const { return *m_call; }
    const std::string& GetBasePath() const { return m_basePath; }

private:
    std::unique_ptr<CCallInfo> m_call;
    std::string m_basePath;
};

// The flags an adventure episode's scene gets from the play scene.
struct CFlowAdvFlags {
    bool isMemory = false;
    bool isSaveLock = false;
    bool isLoadLock = false;
    bool exitThroughScript = false;
};

// What the episode nodes create and push. The program's own makes the
// adventure scene, the scripted scene and the movie stage; tests install
// one that records.
class CFlowEpisodeStages {
public:
    virtual ~CFlowEpisodeStages() = default;
    // A new adventure scene (scene kind 3), not yet pushed; its story ends
    // with the result "AdvEnd".
    virtual CStage* CreateAdvScene(const CPath& script, int32_t playerKind, const CCommand& entry,
                                   const CFlowAdvFlags& flags) = 0;
    // The adventure scene that asked to close plays the next episode.
    virtual void RestartAdvScene(CStageBase& scene, int32_t playerKind, const CPath& script, const CCommand& entry,
                                 bool exitThroughScript) = 0;
    virtual CStage* CreateScriptedScene(const CPath& script, const CCommand& call, bool skip, bool accel) = 0;
    virtual CStageBase* CreateMovieStage(const CFlowMovieSettings& settings) = 0;
};
// Null restores the program's own.
void SetFlowEpisodeStages(CFlowEpisodeStages* stages);
CFlowEpisodeStages& GetFlowEpisodeStages();
