/*
 * Holds what outlasts a single play and turns it into the share file and back. Writing runs from
 * SaveShareData through BuildShareData, which serializes the body, seals it and puts magic,
 * version, length and key in front. Reading goes the other way: LoadShareData resets the data and
 * fetches the bytes, and ReadShareData checks the header, opens the body and fills a second object
 * that replaces the caller's only at the end. SerializeBody serves both directions, so one field
 * order holds for both. The declarations and definitions given to Reset are not in the file and
 * are carried over by hand.
 */
#include "game/campaign/CShareData.h"

#include "game/campaign/HeroName.h"
#include "game/campaign/PlayerName.h"

#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "core/CFile.h"
#include "core/CPath.h"
#include "core/EngineMessages.h"
#include "core/MainWindowLink.h"
#include "core/Timing.h"
#include "game/campaign/UserFileCodec.h"
#include "game/campaign/UserFileForms.h"
#include "game/defs/StateArchive.h"
#include "script/runtime/ShareVariables.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr char kMagic[8] = {'Q', 'K', '0', '1', 'S', 'H', 'A', 'R'};
constexpr uint32_t kUserDataNotice = WM_APP + 20;
// The most character groups the gallery remembers a page for.
constexpr size_t kMaxGalleryGroups = 64;

void TransferSelectRecord(CBinaryStream& stream, CSelectRecord& record) {
    TransferIntSet(stream, record.offered);
    TransferIntSet(stream, record.picked);
}

// Without a main window the notice is dropped, so share data can be read before one exists.
void PostUserDataNotice() {
    if (CMainWindowLink* window = GetMainWindowLink()) window->PostMessage(kUserDataNotice, 0, 0);
}
} // namespace

// Going through Reset also starts the play-time tick at the present time; from 0, the first count
// would add the whole clock value.
CShareData::CShareData() { Reset(nullptr, nullptr); }

void CShareData::Reset(const CPersistentDeclarations* source, CDefinitionDatabase* database) {
    declarations = source;
    variables = source ? source->share : CScriptStruct();
    titleSeen = false;
    PlayTimeTotal = BootNum = SaveNum = LoadNum = 0;
    lastSaveTime = CDateTime();
    galleryPages.clear();
    for (std::set<int32_t>& marks : galleryMarks) marks.clear();
    itemMixMarks.clear();
    graphicsFiles.clear();
    musicFiles.clear();
    itemMixIds.clear();
    usedTrophyPoints = 0;
    graphicsIds.clear();
    musicIds.clear();
    extraIds.clear();
    heroName.clear();
    choices.clear();
    collection.Clear();
    // Clear has just dropped the link, so it can only be set after that call.
    collection.definitions = database;
    playTimeTick = GetTimeMs();
}

// The version is the file's own when reading and kVersion when writing. A new field needs a
// version test with a branch that empties it for older files, as the two below have.
void CShareData::SerializeBody(CBinaryStream& stream, int32_t version) {
    variables.Serialize(stream);
    TransferBool(stream, titleSeen);
    stream.Transfer(PlayTimeTotal).Transfer(BootNum).Transfer(SaveNum).Transfer(LoadNum);
    lastSaveTime.Serialize(stream);
    TransferKeyedMap(stream, galleryPages, 4 + 4, [](CBinaryStream& s, std::set<int32_t>& set) { TransferIntSet(s, set); });
    for (std::set<int32_t>& marks : galleryMarks) TransferIntSet(stream, marks);
    TransferIntSet(stream, itemMixMarks);
    for (std::set<std::string>* set : {&graphicsFiles, &musicFiles, &graphicsIds, &musicIds, &itemMixIds}) {
        TransferStringSet(stream, *set);
    }
    stream.Transfer(usedTrophyPoints);
    // A version 103 file holds these ids but no hero name; a version 100 file holds neither. What
    // is absent is emptied, so nothing from before the read stays behind.
    if (version >= 101) TransferStringSet(stream, extraIds);
    else if (stream.IsReading()) extraIds.clear();
    if (version >= 104) {
        stream.TransferString(heroName);
        // A stored name is used only when the name box would take it.
        std::string checked;
        // A name that passes the check but comes back altered is dropped as well. Writing skips
        // the check and stores the name as it is.
        if (stream.IsReading() && (ValidatePlayerName(heroName, checked) != EPlayerNameCheck::kValid || checked != heroName)) {
            heroName.clear();
        }
    } else if (stream.IsReading()) {
        heroName.clear();
    }
    TransferKeyedMap(stream, choices, 1 + 4, [](CBinaryStream& s, std::map<int32_t, CSelectRecord>& records) {
        TransferKeyedMap(s, records, 4 + 8, TransferSelectRecord);
    });
    collection.Serialize(stream);
    int32_t hundred = 100;
    stream.Transfer(hundred).Transfer(screens.saveSlotIndex);
    // The gallery's remembered position: mode, group, the page of each
    // character group, then the music, scene and trophy pages. The group
    // count is not stored: it is the gallery's, at least "Main", and never
    // more than a gallery can have, so no count read here sizes anything.
    hundred = 100;
    stream.Transfer(hundred);
    // Neither 0 nor 65 groups are kept, both becoming 1, while 64 stay. This runs when writing
    // too, so the list in memory is cut as well.
    if (screens.gallerySections.empty() || screens.gallerySections.size() > kMaxGalleryGroups) {
        screens.gallerySections.resize(1);
    }
    if (stream.IsReading() && hundred != 100) {
        // A record of another version: the gallery starts at its beginning.
        screens.galleryHead = {};
        std::fill(screens.gallerySections.begin(), screens.gallerySections.end(), 1);
        screens.galleryTail = {1, 1, 1};
        // Leaving early is possible only because these values end the body; a field added after
        // them would be skipped here.
        return;
    }
    for (int32_t& value : screens.galleryHead) stream.Transfer(value);
    for (int32_t& value : screens.gallerySections) stream.Transfer(value);
    for (int32_t& value : screens.galleryTail) stream.Transfer(value);
}

std::string CShareData::ReplayHeroName() const { return heroName.empty() ? std::string(kHeroName) : heroName; }

// Looks the page up with find, so that asking about an unknown page does not create an empty one.
bool CShareData::IsGalleryItemMarked(int32_t page, int32_t item) const {
    const auto found = galleryPages.find(page);
    return found != galleryPages.end() && found->second.count(item) != 0;
}

// The first mark creates the record with its picked set empty, so a record that exists does not
// mean that something was picked.
void CShareData::MarkSelectChoice(const CPath& script, int32_t choice, int32_t item) {
    choices[script.GetKeyString()][choice].offered.insert(item);
}

void CShareData::MarkSelectItem(const CPath& script, int32_t choice, int32_t item) {
    choices[script.GetKeyString()][choice].picked.insert(item);
}

// Null means nothing was marked for this choice. The pointer leads into the map: later marks leave
// it valid, but a Reset or a successful read does not.
const CSelectRecord* CShareData::FindSelectRecord(const CPath& script, int32_t choice) const {
    const auto file = choices.find(script.GetKeyString());
    if (file == choices.end()) return nullptr;
    const auto record = file->second.find(choice);
    return record == file->second.end() ? nullptr : &record->second;
}

void CShareData::CountPlayTime() {
    const uint32_t now = GetTimeMs();
    // The unsigned difference stays right when the tick wraps: from 0xFFFFFFF0 to 0x10 gives 32
    // ms. The sum is made in 64 bits so it can pass INT32_MAX, about 24.8 days, before it is
    // capped.
    const int64_t total = int64_t{PlayTimeTotal} + static_cast<uint32_t>(now - playTimeTick);
    PlayTimeTotal = total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
    playTimeTick = now;
}

int ReadShareData(CShareData& data, std::vector<uint8_t> bytes) {
    try {
        CBinaryStream stream(false, &bytes);
        char magic[8];
        stream.TransferBytes(magic, sizeof magic);
        if (std::memcmp(magic, kMagic, sizeof magic) != 0) return ShareDataCode::kWrongMagic;
        int32_t version = 0;
        stream.Transfer(version);
        if (version > CShareData::kVersion) return ShareDataCode::kNewerVersion;
        int32_t length = 0;
        uint32_t key = 0;
        stream.Transfer(length).Transfer(key);
        // Must come before the copy below, which would otherwise run past the buffer. Bytes after
        // the body are ignored: with 100 left and a length of 80, the last 20 are not looked at.
        if (length < 0 || static_cast<uint64_t>(length) > stream.GetRemaining()) return ShareDataCode::kTooShort;
        const size_t at = stream.GetReadPosition();
        std::vector<uint8_t> body(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(at + static_cast<size_t>(length)));
        if (!OpenBlock(EScrambler::kShare, key, body.data(), body.size())) return ShareDataCode::kDamaged;
        CBinaryStream bodyStream(false, &body);
        uint32_t check = 0;
        // OpenBlock has already judged the check word; it is read here only to step past it to the
        // first field.
        bodyStream.Transfer(check);
        CShareData read;
        read.Reset(data.declarations, data.collection.definitions);
        // The file does not store the group count, so the new object takes it from the running
        // gallery before the body is read.
        read.screens.gallerySections.resize(data.screens.gallerySections.size());
        read.SerializeBody(bodyStream, version);
        // The variables' layout comes from the file, so it can be compared only after reading;
        // without declarations the test is left out.
        if (data.declarations && !read.variables.HasSameLayout(data.declarations->share)) {
            return ShareDataCode::kOtherLayout;
        }
        // Keeps the running count, so the time since the last count is added to the loaded total.
        read.playTimeTick = data.playTimeTick;
        data = std::move(read);
        PostUserDataNotice();
        return ShareDataCode::kOk;
    } catch (const CException_IO&) {
        return ShareDataCode::kCut;
    }
}

int LoadShareData(const CPath& path, CShareData& data) {
    // ReadShareData leaves its target alone on failure, so it is this reset that makes a failed
    // load end with empty data.
    data.Reset(data.declarations, data.collection.definitions);
    std::vector<uint8_t> bytes;
    // A file too large for share data is refused before it is read (the
    // reset question follows, the file named in its cause); a file that
    // cannot be read at all leaves the data reset.
    if (const int code = LoadFileToBuffer(bytes, path, true, kMaxShareFileBytes); code != 0) {
        return code == 2 ? ShareDataCode::kTooLarge : ShareDataCode::kOk;
    }
    return ReadShareData(data, std::move(bytes));
}

std::vector<uint8_t> BuildShareData(CShareData& data) {
    // Counted first, so that the stored total reaches up to this save.
    data.CountPlayTime();
    // Four bytes stay free at the front for the check word; the fields follow them.
    std::vector<uint8_t> body(4);
    {
        // The inner block ends this stream before SealBlock works on the same vector.
        CBinaryStream bodyStream(true, &body);
        data.SerializeBody(bodyStream, CShareData::kVersion);
    }
    const uint32_t key = SealBlock(EScrambler::kShare, body);
    std::vector<uint8_t> bytes;
    CBinaryStream stream(true, &bytes);
    stream.WriteBytes(kMagic, sizeof kMagic);
    int32_t version = CShareData::kVersion;
    // Taken after sealing, so the header gives the size of the body as it is written.
    int32_t length = static_cast<int32_t>(body.size());
    uint32_t word = key;
    stream.Transfer(version).Transfer(length).Transfer(word);
    stream.WriteBytes(body.data(), static_cast<int64_t>(body.size()));
    return bytes;
}

int SaveShareData(CShareData& data, const CPath& path) {
    std::vector<uint8_t> bytes = BuildShareData(data);
    CBinaryStream stream(true, &bytes);
    // The limit is the one LoadShareData passes, so both directions go by the same size.
    return SaveFileSafely(path, stream, kMaxShareFileBytes);
}
