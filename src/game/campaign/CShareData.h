#pragma once
#include "core/CDateTime.h"
#include "core/CSerializable.h"
#include "game/campaign/CShareCollection.h"
#include "script/value/CScriptStruct.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class CDefinitionDatabase;
class CPath;
class CPersistentDeclarations;

// The two item sets of one story choice: the items offered and the items
// picked.
struct CSelectRecord {
    std::set<int32_t> offered;
    std::set<int32_t> picked;
    friend bool operator==(const CSelectRecord&, const CSelectRecord&) = default;
};

// What two screens remember across runs; the share file carries them.
struct CShareScreenValues {
    int32_t saveSlotIndex = 0;
    std::array<int32_t, 2> galleryHead{};
    std::vector<int32_t> gallerySections = std::vector<int32_t>(1); // one per section; at least "Main"
    std::array<int32_t, 3> galleryTail{};
    friend bool operator==(const CShareScreenValues&, const CShareScreenValues&) = default;
};

// What the game keeps across all plays and save slots: the share-scope
// variables, the installation's counters, gallery and choice marks, the used
// trophy points and the cross-play collection. Stored as "ZELShare.dat".
class CShareData : public CSerializable {
public:
    CShareData();

    // Empties everything; with declarations, the share variables become a
    // copy of their initial values. Remembers them for the next load.
    void Reset(const CPersistentDeclarations* declarations, CDefinitionDatabase* database);
    // The body after the check value, in the stored order.
    void SerializeBody(CBinaryStream& stream, int32_t version);
    void Serialize(CBinaryStream& stream) override { SerializeBody(stream, kVersion); }

    void MarkGalleryItem(int32_t page, int32_t item) { galleryPages[page].insert(item); }
    bool IsGalleryItemMarked(int32_t page, int32_t item) const;
    void MarkSelectChoice(const CPath& script, int32_t choice, int32_t item);
    void MarkSelectItem(const CPath& script, int32_t choice, int32_t item);
    const CSelectRecord* FindSelectRecord(const CPath& script, int32_t choice) const;
    // Adds the milliseconds since the last count to PlayTimeTotal
    // (saturating) and restarts the count.
    void CountPlayTime();

    static constexpr int32_t kVersion = 104;

    // The hero's name in a play that has none of the player's own: the
    // name given last, else the hero's own id.
    std::string ReplayHeroName() const;

    CScriptStruct variables;
    bool titleSeen = false;
    int32_t PlayTimeTotal = 0;
    int32_t BootNum = 0;
    int32_t SaveNum = 0;
    int32_t LoadNum = 0;
    CDateTime lastSaveTime;
    std::map<int32_t, std::set<int32_t>> galleryPages;
    std::array<std::set<int32_t>, 3> galleryMarks;
    std::set<int32_t> itemMixMarks;
    std::set<std::string> graphicsFiles;
    std::set<std::string> musicFiles;
    std::set<std::string> itemMixIds;
    int32_t usedTrophyPoints = 0;
    std::set<std::string> graphicsIds;
    std::set<std::string> musicIds;
    std::set<std::string> extraIds; // stored from version 101
    // The name the player last gave the hero (empty: none yet), so a scene
    // replayed from the gallery calls him by it; stored from version 104.
    std::string heroName;
    std::map<std::string, std::map<int32_t, CSelectRecord>> choices; // by script key string
    CShareCollection collection;
    CShareScreenValues screens;
    uint32_t playTimeTick = 0;
    const CPersistentDeclarations* declarations = nullptr;
};

// Codes of the share file.
namespace ShareDataCode {
constexpr int kOk = 0;
constexpr int kWrongMagic = 1;
constexpr int kNewerVersion = 2;
constexpr int kTooShort = 3;
constexpr int kDamaged = 4;     // the check value differs
constexpr int kOtherLayout = 5; // the share variables differ from the declarations
constexpr int kTooLarge = 6;    // larger than share data can be (refused unread)
constexpr int kCut = 100;       // the body ends early
} // namespace ShareDataCode

// Reads the file's bytes into `data`, which changes only on 0 (and keeps
// its declarations and definitions).
[[nodiscard]] int ReadShareData(CShareData& data, std::vector<uint8_t> bytes);
// 0 also when the file cannot be read at all (the data stay reset); a file
// larger than kMaxShareFileBytes is refused before it is read.
[[nodiscard]] int LoadShareData(const CPath& path, CShareData& data);
// Counts the play time, then the file's bytes.
std::vector<uint8_t> BuildShareData(CShareData& data);
[[nodiscard]] int SaveShareData(CShareData& data, const CPath& path);
