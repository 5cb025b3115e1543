#pragma once
#include "script/runtime/CScriptHost.h"

#include <cstdint>
#include <string>
#include <vector>

class CModuleMap;

// A SubStage that owns the hosts inside it (a story's layer over its
// "System" and "Game" stages) answers these questions of theirs itself
// instead of passing them to the host above: the text and pass-block
// notices, the key-wait and selection hooks, and built-ins of a module map
// of its own, searched before the host's.
class CSubStageOwner {
public:
    virtual ~CSubStageOwner() = default;
    virtual bool AllowsBatch() = 0;
    virtual void BeginPassBlock(const CPassBlockRecord& record) = 0;
    virtual void EndPassBlock(const CPassBlockRecord& record) = 0;
    virtual void GetTextRecordOptions(CTextRecordOptions& options) = 0;
    virtual void OnTextRecord(const std::vector<std::string>& logIds, const std::string& markup,
                              const std::vector<std::string>& voiceFiles, bool bracketed, int32_t flags) = 0;
    virtual void PlayTextVoices(const std::vector<std::string>& logIds, const std::vector<std::string>& voiceFiles) = 0;
    virtual void OnTextBegin(CDecor* decor) = 0;
    virtual void OnTextEnd(CDecor* decor, int32_t tailX, int32_t tailY, int32_t glyphCount) = 0;
    virtual void OnTextDecorDestroyed(CDecor* decor) = 0;
    virtual void KeyWaitBegin() = 0;
    virtual void KeyWaitEnd() = 0;
    virtual bool IsKeyWaitClick(uint32_t message) = 0;
    virtual bool IsKeyWaitKey(int32_t key) = 0;
    virtual void SelectBegin(CWaitObject* wait) = 0;
    virtual void SelectDecided(CWaitObject* wait, const std::string& name) = 0;
    virtual void SelectEnded(CWaitObject* wait) = 0;
    // The owner's own built-ins (null: none); the host's follow them.
    virtual const CModuleMap* GetOwnModules() const = 0;
};
