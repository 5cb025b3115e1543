#pragma once
#include "core/CSerializable.h"
#include "script/runtime/FlowNodes.h"
#include "script/value/CLocalScopes.h"
#include "script/value/CScriptStruct.h"

#include <map>
#include <memory>
#include <string>

class CPath;

// The global variables of every flow file a play scene has run, by the
// file's key (the lower-cased path relative to the base folder), each with
// its current values.
class CFlowVariableStore : public CSerializable {
public:
    CFlowVariableStore() = default;
    CFlowVariableStore(const CFlowVariableStore& other);
    CFlowVariableStore& operator=(const CFlowVariableStore& other);

    CScriptStruct* Find(const CPath& path);
    // A copy of `globals` under the path's key (an existing entry is kept).
    CScriptStruct& Insert(const CPath& path, const CScriptStruct& globals);
    const std::map<std::string, std::unique_ptr<CScriptStruct>>& GetEntries() const { return m_entries; }
    void Clear() { m_entries.clear(); }

    // Count, then per entry the key and the structure's record. Reading
    // replaces every entry.
    void Serialize(CBinaryStream& stream) override;

    static std::string KeyOf(const CPath& path);

private:
    std::map<std::string, std::unique_ptr<CScriptStruct>> m_entries;
};

// Everything that changes while a flow runs: the running method and the
// position of its next node, the method's local scopes, and the globals of
// every flow file run. A copy is independent of its original.
class CEpisodeFlowState : public CSerializable {
public:
    static constexpr int32_t kVersion = 100;

    CEpisodeFlowState() = default;
    CEpisodeFlowState(const CEpisodeFlowState& other) = default;
    CEpisodeFlowState& operator=(const CEpisodeFlowState& other) = default;

    CFlowFrame frame;
    CLocalScopes scopes;
    CFlowVariableStore store;

    // Version, method, position, the local scopes, the store. A version
    // above ours is refused with CException_IO; a short or damaged record
    // fails the same way.
    void Serialize(CBinaryStream& stream) override;
};
