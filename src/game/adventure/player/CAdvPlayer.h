#pragma once
#include "core/CPath.h"
#include "script/value/CCommand.h"

#include <cstdint>
#include <memory>
#include <string>

class CAdvData;
class CDecor;
class CImage;
class CScriptHost;

// What an adventure owner asks of the player that builds its "System" and
// "Game" stages, records the story's labels and choices in the play's story
// record and replays a loaded play to its position.
class CAdvPlayer {
public:
    virtual ~CAdvPlayer() = default;
    // Builds "System" (the support stage running "Main" of
    // "ZELSysMain/Script/Adventure.txt") and "Game" under the owner's root.
    virtual void Build(const CPath& script, const CCommand& call) = 0;
    // The hooks the owner passes on: an object's own notice, the text state
    // of the last text written (decor, tail point, typing value), a decor
    // going.
    virtual void OnHookObject(CScriptHost* object) = 0;
    virtual void OnTextState(CDecor* text, int32_t x, int32_t y, int32_t typing) = 0;
    virtual void OnDecorGoing(CDecor* decor) = 0;
    virtual void BuildGame(const CPath& script, const CCommand& call) = 0;
    // Runs the Game stage (the owner's whole tree with `wholeTree`) by 17 ms
    // steps, sounds muted, until the recorded position is reached, a
    // recorded label or choice differs, the script ends, or the steps pass
    // ten minutes of script time.
    virtual void Replay(const CAdvData& data, bool wholeTree) = 0;
    virtual void OnPosition(int32_t segment) = 0;
    virtual void OnLabel(int32_t label) = 0;
    // Checks a choice wait's decision against the record while replaying.
    virtual bool CheckReplayStep() = 0;
    virtual void OnChoice(const std::string& itemPath) = 0;
    virtual void ShowWaitIcon(bool show) = 0;
    // The screen without the support stage's decors, 1280 x 720; null
    // without both stages. The caller owns it.
    virtual std::unique_ptr<CImage> MakeSnapshot() = 0;
    virtual double GetSpeedFactor() = 0;
    virtual int32_t GetTypingValue() = 0;
    virtual int32_t GetBaseCharacterMilliseconds() const = 0;
    virtual int32_t GetBaseMilliseconds() const = 0;
    // The reader wait of auto mode after the last text.
    virtual int32_t GetAutoWait() = 0;
    // Finishes every text still typing; the number finished.
    virtual int32_t CompleteTyping() = 0;
    // A loaded play is being replayed towards its saved position: false
    // once the replay reached it (or left the record). The rest of that
    // frame is played for the reader: the saved line, cut from the loaded
    // backlog, is shown, logged and waited on, even when it follows its
    // position in the same frame.
    virtual bool IsReplaying() const = 0;
    // Still fast-forwarding towards the saved position (figure sets are
    // recorded, not built).
    virtual bool IsFastForwarding() const = 0;
};
