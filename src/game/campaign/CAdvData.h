#pragma once
#include "core/CSerializable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One entry of the story record: a label passed (kind 1) or a choice made
// (kind 2), with the backlog length at that moment.
class CAdvDataEntry : public CSerializable {
public:
    virtual int32_t Kind() const = 0;
    virtual std::unique_ptr<CAdvDataEntry> Clone() const = 0;
    int32_t backlogLength = 0;
};

class CAdvDataLabelEntry : public CAdvDataEntry {
public:
    int32_t Kind() const override { return 1; }
    std::unique_ptr<CAdvDataEntry> Clone() const override { return std::make_unique<CAdvDataLabelEntry>(*this); }
    void Serialize(CBinaryStream& stream) override;
    int32_t value = 0;
};

class CAdvDataTextEntry : public CAdvDataEntry {
public:
    int32_t Kind() const override { return 2; }
    std::unique_ptr<CAdvDataEntry> Clone() const override { return std::make_unique<CAdvDataTextEntry>(*this); }
    void Serialize(CBinaryStream& stream) override;
    std::string text;
    bool fromChoice = false; // a player's choice notice, not the control layer's hook
};

// How far a play has come in the current story scene: the script version,
// the position reached, the scene's name and the labels and choices passed.
class CAdvData : public CSerializable {
public:
    CAdvData() = default;
    CAdvData(const CAdvData& other) { Assign(other); }
    CAdvData& operator=(const CAdvData& other) {
        if (this != &other) {
            Clear();
            Assign(other);
        }
        return *this;
    }

    void Clear();
    // Copies the fields and appends a clone of every entry of `source`.
    void Assign(const CAdvData& source);
    void AddLabelEntry(int32_t value, int32_t backlogLength);
    void AddTextEntry(const std::string& text, int32_t backlogLength, bool fromChoice);
    void AppendCopy(const CAdvDataEntry& entry) { entries.push_back(entry.Clone()); }
    // Null for an index outside the entries.
    const CAdvDataEntry* GetEntry(int32_t index) const;
    // A stored version above 100, or an entry of another kind, throws
    // CException_IO (the play file is refused, the running play kept).
    void Serialize(CBinaryStream& stream) override;

    int32_t scriptVersion = 0;
    int32_t position = -1;
    std::string name;
    std::vector<std::unique_ptr<CAdvDataEntry>> entries;
};
