/*
 * Keeps the set of text positions already read and turns it into a scrambled, checked file image
 * and back. A position is looked up through nested maps by script, first number and name, ending
 * in a set of second numbers. Saving serializes the marks, scrambles them and puts a header in
 * front; loading undoes this in reverse order and replaces the record's marks only after the whole
 * body has been read.
 */
#include "game/campaign/CReadTextRecord.h"

#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "core/CFile.h"
#include "core/CPath.h"
#include "game/campaign/UserFileCodec.h"
#include "game/campaign/UserFileForms.h"
#include "script/value/StoredForm.h"

#include <cstring>

namespace {
constexpr char kMagic[8] = {'Q', 'K', '0', '2', 'P', 'A', 'S', 'S'};
constexpr int32_t kVersion = 101;
} // namespace

CTextPosition MakeTextPosition(const CPath& script, int32_t first, const std::string& name, int32_t second) {
    return {script.GetKeyString(), first, name, second};
}

// Uses find at each level, so asking about an unread position adds no empty entries that would
// later be saved.
bool CReadTextRecord::IsRead(const CTextPosition& position) const {
    const auto file = marks.find(position.script);
    if (file == marks.end()) return false;
    const auto number = file->second.find(position.first);
    if (number == file->second.end()) return false;
    const auto name = number->second.find(position.name);
    return name != number->second.end() && name->second.count(position.second) != 0;
}

// The index operators create missing levels on the way down; marking the same position twice
// changes nothing, as the last level is a set.
void CReadTextRecord::MarkRead(const CTextPosition& position) {
    marks[position.script][position.first][position.name].insert(position.second);
}

// One routine serves both directions: the stream's mode decides whether the marks are written or
// filled.
void CReadTextRecord::Serialize(CBinaryStream& stream) {
    // Each level is a map from a key to the level below; the smallest stored
    // entry of a level is its key and an empty count.
    auto names = [](CBinaryStream& s, std::map<std::string, std::set<int32_t>>& map) {
        TransferKeyedMap(s, map, 1 + 4, [](CBinaryStream& t, std::set<int32_t>& set) { TransferIntSet(t, set); });
    };
    auto numbers = [&](CBinaryStream& s, std::map<int32_t, std::map<std::string, std::set<int32_t>>>& map) {
        TransferKeyedMap(s, map, 4 + 4, names);
    };
    TransferKeyedMap(stream, marks, 1 + 4, numbers);
}

int ReadReadTextFile(CReadTextRecord& record, std::vector<uint8_t> bytes) {
    try {
        CBinaryStream stream(false, &bytes);
        char magic[8];
        stream.TransferBytes(magic, sizeof magic);
        if (std::memcmp(magic, kMagic, sizeof magic) != 0) return ReadTextCode::kWrongMagic;
        int32_t version = 0;
        stream.Transfer(version);
        // Lower version numbers pass and are read with the same layout; 102 would be refused.
        if (version > kVersion) return ReadTextCode::kNewerVersion;
        int32_t length = 0;
        uint32_t check = 0;
        stream.Transfer(length).Transfer(check);
        // Must come before the copy below, whose end iterator would otherwise pass the end of the
        // buffer: a length of 50 with 40 bytes left gives kTooShort. Bytes after the body are
        // ignored.
        if (length < 0 || static_cast<uint64_t>(length) > stream.GetRemaining()) return ReadTextCode::kTooShort;
        std::vector<uint8_t> body(bytes.begin() + static_cast<std::ptrdiff_t>(stream.GetReadPosition()),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(stream.GetReadPosition() + length));
        // Descrambles the body in place, so it has to run before the body is parsed.
        if (DescrambleBytes(EScrambler::kPass, ScrambleSeed(EScrambler::kPass), body.data(), body.size()) != check) {
            return ReadTextCode::kDamaged;
        }
        CBinaryStream bodyStream(false, &body);
        CReadTextRecord read;
        read.Serialize(bodyStream);
        // Replaces the old marks rather than merging with them; every earlier exit leaves the
        // record untouched.
        record.marks = std::move(read.marks);
        return ReadTextCode::kOk;
    } catch (const CException_IO&) {
        // Reached when either stream throws an I/O error, in the header or in the body.
        return ReadTextCode::kCut;
    }
}

int LoadReadTextRecord(CReadTextRecord& record, const CPath& path) {
    std::vector<uint8_t> bytes;
    if (LoadFileToBuffer(bytes, path, true, kMaxReadTextFileBytes) != 0) return ReadTextCode::kUnreadable;
    return ReadReadTextFile(record, std::move(bytes));
}

std::vector<uint8_t> BuildReadTextFile(CReadTextRecord& record) {
    std::vector<uint8_t> body;
    {
        CBinaryStream bodyStream(true, &body);
        record.Serialize(bodyStream);
    }
    // The check value comes from the scrambling itself, so the body must be complete by now, and
    // the header that holds the value is written afterwards.
    const uint32_t check = ScrambleBytes(EScrambler::kPass, ScrambleSeed(EScrambler::kPass), body.data(), body.size());
    std::vector<uint8_t> bytes;
    CBinaryStream stream(true, &bytes);
    stream.WriteBytes(kMagic, sizeof kMagic);
    int32_t version = kVersion;
    int32_t length = static_cast<int32_t>(body.size());
    uint32_t word = check;
    stream.Transfer(version).Transfer(length).Transfer(word);
    stream.WriteBytes(body.data(), static_cast<int64_t>(body.size()));
    return bytes;
}

int SaveReadTextRecord(CReadTextRecord& record, const CPath& path) {
    std::vector<uint8_t> bytes = BuildReadTextFile(record);
    CBinaryStream stream(true, &bytes);
    return SaveFileSafely(path, stream, kMaxReadTextFileBytes);
}
