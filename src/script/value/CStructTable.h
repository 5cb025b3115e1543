#pragma once
#include "core/CSerializable.h"
#include "script/value/CScriptStruct.h"

#include <map>
#include <memory>
#include <string>

// Named struct values kept and stored as one block.
class CStructTable : public CSerializable {
public:
    using Entries = std::map<std::string, std::unique_ptr<CScriptStruct>>;

    CStructTable() = default;
    CStructTable(const CStructTable& other);
    CStructTable& operator=(const CStructTable& other);

    // The struct of that name, added empty when missing.
    CScriptStruct& FindOrAdd(const std::string& name);
    CScriptStruct* Find(const std::string& name) const;
    void Clear() { m_entries.clear(); }
    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    const Entries& GetEntries() const { return m_entries; }

    // Count, then each name and struct in name order. Reading replaces the
    // whole table.
    void Serialize(CBinaryStream& stream) override;

private:
    Entries m_entries;
};
