#pragma once
#include "core/CSerializable.h"

#include <array>
#include <cstdint>
#include <vector>

class CPath;

// What each mouse button, the wheel and a set of keys do in the story and
// the game screens: one action code per input (1 none, 2 advance, 3 cancel,
// ... 22 auto at normal speed). Stored as "ZELKeyMap.dat".
class CKeyMap : public CSerializable {
public:
    static constexpr int kEntryCount = 34;
    // Entries 0..29 were all that older files held.
    static constexpr int kOldEntryCount = 30;

    CKeyMap() { SetDefaults(); }
    void SetDefaults();
    // The action of a key press by virtual-key code; 0 for keys outside the
    // table. The numeric pad's digits but 7 always cancel (3).
    int32_t GetAction(int32_t virtualKey) const;

    // Entries 0..29, then 30..33; a reading stream that ends after entry 29
    // gives the cursor keys their defaults.
    void Serialize(CBinaryStream& stream) override;

    std::array<int32_t, kEntryCount> entries{};
};

// Codes of ReadKeyMap.
namespace KeyMapCode {
constexpr int kOk = 0;
constexpr int kUnreadable = 1;
constexpr int kWrongMagic = 2;
constexpr int kWrongVersion = 3;
// The check word after the entries does not hold, or (in a file from before
// the check word) an entry is no action, or bytes follow the last entry.
constexpr int kDamaged = 4;
constexpr int kCut = 100; // the file ends inside the entries
} // namespace KeyMapCode

// Reads "ZELKeyMap.dat"; the map changes only when the answer is 0.
[[nodiscard]] int ReadKeyMap(CKeyMap& map, const CPath& path);
[[nodiscard]] int ReadKeyMapBytes(CKeyMap& map, std::vector<uint8_t> bytes);
// Writes the whole map and the CRC-32 of all bytes before it through the safe
// save; 0 or the save's code.
[[nodiscard]] int WriteKeyMap(const CKeyMap& map, const CPath& path);
std::vector<uint8_t> BuildKeyMapFile(const CKeyMap& map);
