/*
 * Keeps the record of a story scene as a list of owned entries and moves it to and from a binary
 * stream. One Serialize handles both directions: the kind number stored ahead of each entry picks
 * the class to build on reading. Entries are held through an abstract base, so copies are made
 * with Clone.
 */
#include "game/campaign/CAdvData.h"

#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "script/value/StoredForm.h"

namespace {
constexpr int32_t kVersion = 100;
// The smallest stored entry: its kind, an empty text, a length and a flag.
constexpr int kMinEntryBytes = 4 + 1 + 4 + 1;
} // namespace

void CAdvDataLabelEntry::Serialize(CBinaryStream& stream) { stream.Transfer(value).Transfer(backlogLength); }

void CAdvDataTextEntry::Serialize(CBinaryStream& stream) {
    stream.TransferString(text).Transfer(backlogLength);
    uint8_t flag = fromChoice ? 1 : 0;
    stream.Transfer(flag);
    fromChoice = flag != 0;
}

void CAdvData::Clear() {
    scriptVersion = 0;
    position = -1;
    name.clear();
    entries.clear();
}

// A target with 2 entries and a source with 3 ends up with 5, so a caller that wants a plain copy
// clears first, as operator= does.
void CAdvData::Assign(const CAdvData& source) {
    // Without this check the loop would append to the very vector it walks, which invalidates its
    // iterators.
    if (&source == this) return;
    scriptVersion = source.scriptVersion;
    position = source.position;
    name = source.name;
    for (const auto& entry : source.entries) entries.push_back(entry->Clone());
}

void CAdvData::AddLabelEntry(int32_t value, int32_t backlogLength) {
    auto entry = std::make_unique<CAdvDataLabelEntry>();
    entry->value = value;
    entry->backlogLength = backlogLength;
    entries.push_back(std::move(entry));
}

void CAdvData::AddTextEntry(const std::string& text, int32_t backlogLength, bool fromChoice) {
    auto entry = std::make_unique<CAdvDataTextEntry>();
    entry->text = text;
    entry->backlogLength = backlogLength;
    entry->fromChoice = fromChoice;
    entries.push_back(std::move(entry));
}

const CAdvDataEntry* CAdvData::GetEntry(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) return nullptr;
    return entries[static_cast<size_t>(index)].get();
}

void CAdvData::Serialize(CBinaryStream& stream) {
    int32_t version = kVersion;
    stream.Transfer(version);
    if (version > kVersion) throw CException_IO("未対応のAdvDataバージョンです");
    stream.Transfer(scriptVersion).Transfer(position).TransferString(name);
    // The bound comes from the text entry at 10 bytes; a label entry takes 12 (kind, value and
    // length of 4 each).
    const int32_t count = TransferCount(stream, static_cast<int32_t>(entries.size()), kMinEntryBytes);
    if (stream.IsWriting()) {
        for (const auto& entry : entries) {
            int32_t kind = entry->Kind();
            stream.Transfer(kind);
            entry->Serialize(stream);
        }
        return;
    }
    // The old entries go before the first new one is read, so a throw further down leaves a partly
    // filled record.
    entries.clear();
    for (int32_t i = 0; i < count; ++i) {
        int32_t kind = 0;
        stream.Transfer(kind);
        std::unique_ptr<CAdvDataEntry> entry;
        if (kind == 1) entry = std::make_unique<CAdvDataLabelEntry>();
        else if (kind == 2) entry = std::make_unique<CAdvDataTextEntry>();
        else throw CException_IO("AdvData: unknown entry kind");
        entry->Serialize(stream);
        entries.push_back(std::move(entry));
    }
}
