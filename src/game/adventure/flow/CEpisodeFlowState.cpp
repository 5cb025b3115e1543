/*
 * Copies and saves what a running flow changes. The store owns one globals structure for each flow
 * file and duplicates them all on assignment, so two flow states never share values. One Serialize
 * serves both saving and loading, the stream deciding the direction, so the order of its transfers
 * is the saved layout and must not change without regard to the version.
 */
#include "game/adventure/flow/CEpisodeFlowState.h"

#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "core/CPath.h"
#include "script/value/StoredForm.h"

namespace {
// A store entry takes at least its key's end and its member count.
constexpr int kMinStoreEntryBytes = 1 + 4;
} // namespace

CFlowVariableStore::CFlowVariableStore(const CFlowVariableStore& other) { *this = other; }

CFlowVariableStore& CFlowVariableStore::operator=(const CFlowVariableStore& other) {
    // Without this, assigning a store to itself would clear the very entries it is about to copy.
    if (&other == this) return *this;
    m_entries.clear();
    for (const auto& [key, globals] : other.m_entries) m_entries[key] = std::make_unique<CScriptStruct>(*globals);
    return *this;
}

std::string CFlowVariableStore::KeyOf(const CPath& path) { return path.IsEmpty() ? std::string() : path.GetKeyString(); }

CScriptStruct* CFlowVariableStore::Find(const CPath& path) {
    const auto it = m_entries.find(KeyOf(path));
    return it == m_entries.end() ? nullptr : it->second.get();
}

CScriptStruct& CFlowVariableStore::Insert(const CPath& path, const CScriptStruct& globals) {
    // The lookup creates an empty slot for a new key, filled below. A slot already filled keeps
    // its current values and ignores the given globals.
    std::unique_ptr<CScriptStruct>& entry = m_entries[KeyOf(path)];
    if (!entry) entry = std::make_unique<CScriptStruct>(globals);
    return *entry;
}

void CFlowVariableStore::Serialize(CBinaryStream& stream) {
    const int32_t count = TransferCount(stream, static_cast<int32_t>(m_entries.size()), kMinStoreEntryBytes);
    if (stream.IsWriting()) {
        for (auto& [key, globals] : m_entries) {
            // Map keys are const and the stream takes a modifiable string, so a copy is passed.
            std::string text = key;
            stream.TransferString(text);
            globals->Serialize(stream);
        }
        return;
    }
    m_entries.clear();
    for (int32_t i = 0; i < count; ++i) {
        std::string key;
        stream.TransferString(key);
        auto globals = std::make_unique<CScriptStruct>();
        globals->Serialize(stream);
        // If a key occurs twice in the record, the later structure replaces the earlier one.
        m_entries[key] = std::move(globals);
    }
}

void CEpisodeFlowState::Serialize(CBinaryStream& stream) {
    int32_t version = kVersion;
    stream.Transfer(version);
    // Only newer versions are refused; an older number is read with this same layout. When
    // writing, the check passes by itself.
    if (version > kVersion) throw CException_IO("未対応のAdvDataバージョンです");
    stream.TransferString(frame.method);
    stream.Transfer(frame.position);
    scopes.SerializeFunctionScopes(stream);
    store.Serialize(stream);
}
