/*
 * Holds script structs by name, each in a heap object the table owns, and moves the whole set
 * through a binary stream in either direction. Copying a table duplicates its structs, so two
 * tables never share one. A reference or pointer handed out stays good while other names are
 * added, until its entry is cleared, replaced or read over.
 */
#include "script/value/CStructTable.h"

#include "core/CBinaryStream.h"
#include "script/value/StoredForm.h"

CStructTable::CStructTable(const CStructTable& other) : CSerializable() { *this = other; }

CStructTable& CStructTable::operator=(const CStructTable& other) {
    if (this == &other) return *this;
    Entries copy;
    // Built aside first, so a copy that fails leaves the current entries as they were.
    for (const auto& [name, value] : other.m_entries) copy[name] = std::make_unique<CScriptStruct>(*value);
    m_entries = std::move(copy);
    return *this;
}

CScriptStruct& CStructTable::FindOrAdd(const std::string& name) {
    std::unique_ptr<CScriptStruct>& slot = m_entries[name];
    if (!slot) slot = std::make_unique<CScriptStruct>();
    return *slot;
}

CScriptStruct* CStructTable::Find(const std::string& name) const {
    auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : it->second.get();
}

void CStructTable::Serialize(CBinaryStream& stream) {
    // An entry takes at least a 0 byte of name and a 4-byte member count.
    const int32_t count = TransferCount(stream, GetCount(), 5);
    if (stream.IsWriting()) {
        for (auto& [name, value] : m_entries) {
            std::string text = name;
            stream.TransferString(text);
            value->Serialize(stream);
        }
        return;
    }
    m_entries.clear();
    for (int32_t i = 0; i < count; ++i) {
        auto value = std::make_unique<CScriptStruct>();
        std::string name;
        stream.TransferString(name);
        value->Serialize(stream);
        // A name that occurs twice keeps the struct read last.
        m_entries[name] = std::move(value);
    }
}
