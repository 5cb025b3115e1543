#include "game/campaign/CPlayRecord.h"

#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "core/CFile.h"
#include "core/CPath.h"
#include "core/EngineMessages.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/MainWindowLink.h"
#include "core/Timing.h"
#include "engine/UserFolders.h"
#include "game/campaign/CShareData.h"
#include "game/campaign/CampaignErrors.h"
#include "game/campaign/PlayArchive.h"
#include "game/campaign/UserFileCodec.h"
#include "script/runtime/ShareVariables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {
constexpr char kMagic[8] = {'Q', 'K', '0', '2', 'P', 'L', 'A', 'Y'};
constexpr int32_t kVersion = 100;
constexpr uint32_t kUserDataNotice = WM_APP + 20;
constexpr uint32_t kOpaqueBlack = 0xFF000000U;

void (*g_localTimeHook)(CDateTime&) = nullptr;

int32_t SaturatedPlayTime(int32_t stored, uint32_t startTick) {
    const int64_t total = int64_t{stored} + static_cast<uint32_t>(GetTimeMs() - startTick);
    return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

// The summary block after its check value.
void WriteSummary(CBinaryStream& stream, CPlayRecord& record) {
    stream.Transfer(record.slotId);
    StampLocalTime(record.saveTime);
    record.saveTime.Serialize(stream);
    int32_t width = record.thumbnail.HasPixels() ? record.thumbnail.GetWidth() : 0;
    int32_t height = record.thumbnail.HasPixels() ? record.thumbnail.GetHeight() : 0;
    stream.Transfer(width).Transfer(height);
    for (int32_t y = 0; y < height && width > 0; ++y) {
        stream.WriteBytes(record.thumbnail.GetRow(y), int64_t{width} * 4);
    }
    int32_t playTime = record.GetPlayTime();
    stream.Transfer(playTime);
    stream.TransferString(record.title);
    SerializeSummary(stream, record.play);
}

// Where a summary block's thumbnail pixels begin: after the check value,
// the slot, the save time, the width and the height.
constexpr size_t kSummaryPixelsAt = 4 + 4 + 9 * 4 + 4 + 4;

// `pixelsInPlace`: the block's pixels were opened straight into the
// thumbnail (of the size the block gives), so they are passed over here.
void ReadSummary(CBinaryStream& stream, CPlayRecord& record, bool pixelsInPlace = false) {
    stream.Transfer(record.slotId);
    record.saveTime.Serialize(stream);
    int32_t width = 0, height = 0;
    stream.Transfer(width).Transfer(height);
    if (width != 0 && height != 0) {
        // The size comes from the file: checked against the bytes left
        // before anything is allocated.
        if (!CImage::IsValidSize(width, height) ||
            static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 > stream.GetRemaining()) {
            stream.ThrowReadError();
        }
        // Every row is in the stream (checked above), so each pixel is
        // written before anyone sees it; a picture of the size already held
        // (the black one a reset leaves) takes the rows where it lies.
        const bool keep = record.thumbnail.IsCreated() && record.thumbnail.GetWidth() == width &&
                          record.thumbnail.GetHeight() == height;
        if (keep && pixelsInPlace) {
            stream.EndBlock(stream.BeginBlock(static_cast<size_t>(width) * static_cast<size_t>(height) * 4));
        } else {
            if (!keep && record.thumbnail.CreateForOverwrite(width, height) != CImage::kCreateOk) stream.ThrowReadError();
            for (int32_t y = 0; y < height; ++y) stream.TransferBytes(record.thumbnail.GetRow(y), int64_t{width} * 4);
        }
    } else {
        record.thumbnail.Free();
    }
    stream.Transfer(record.playTime);
    stream.TransferString(record.title);
    SerializeSummary(stream, record.play);
}

// Reads the block at the stream's position with `read` (given a stream at
// the block's body, past its check value) and moves the stream past it.
// Bytes the frame check opened already are read where they lie; otherwise
// the block is opened in a copy first.
template <class Read>
int ReadBlock(CBinaryStream& stream, int damagedCode, bool opened, Read read) {
    int32_t length = 0;
    uint32_t key = 0;
    stream.Transfer(length).Transfer(key);
    if (length < 0 || static_cast<uint64_t>(length) > stream.GetRemaining()) return PlayFileCode::kTooShort;
    uint32_t check = 0;
    if (opened) {
        const size_t outerEnd = stream.BeginBlock(static_cast<size_t>(length));
        stream.Transfer(check);
        read(stream);
        stream.EndBlock(outerEnd);
        return PlayFileCode::kOk;
    }
    std::vector<uint8_t> block(static_cast<size_t>(length));
    stream.TransferBytes(block.data(), length);
    if (!OpenBlock(EScrambler::kPlay, key, block.data(), block.size())) return damagedCode;
    CBinaryStream body(false, &block);
    body.Transfer(check);
    read(body);
    return PlayFileCode::kOk;
}

// Appends a sealed block: its length and key, then what `write` puts after
// four bytes of room for the check value, sealed where it lies.
template <class Write>
void AppendBlock(CBinaryStream& stream, Write write) {
    std::vector<uint8_t>& bytes = stream.Buffer();
    const size_t head = bytes.size();
    bytes.resize(head + 12);
    write(stream);
    const size_t start = head + 8;
    const uint32_t key = SealBlockAt(EScrambler::kPlay, bytes.data() + start, bytes.size() - start);
    const auto length = static_cast<int32_t>(bytes.size() - start);
    std::memcpy(bytes.data() + head, &length, sizeof length);
    std::memcpy(bytes.data() + head + 4, &key, sizeof key);
}

// About the stored size of a record (more rather than less), so the file's
// bytes are reserved once instead of growing by copies.
size_t StoredSizeHint(const CPlayRecord& record) {
    const size_t pixels = record.thumbnail.HasPixels()
                              ? static_cast<size_t>(record.thumbnail.GetWidth()) * record.thumbnail.GetHeight() * 4
                              : 0;
    return 16384 + pixels + record.play.units.size() * 224 + record.play.cities.size() * 64 +
           record.backlog.entries.size() * 128;
}

int ReadMagicAndVersion(CBinaryStream& stream, CPlayRecord& record) {
    char magic[8];
    stream.TransferBytes(magic, sizeof magic);
    if (std::memcmp(magic, kMagic, sizeof magic) != 0) return PlayFileCode::kWrongMagic;
    stream.Transfer(record.version);
    if (record.version > kVersion) return PlayFileCode::kNewerVersion;
    return PlayFileCode::kOk;
}
// The head and the summary block of a record, into `record`.
int ReadHeadAndSummary(CBinaryStream& stream, CPlayRecord& record, bool opened = false, bool pixelsInPlace = false) {
    if (const int code = ReadMagicAndVersion(stream, record); code != 0) return code;
    return ReadBlock(stream, PlayFileCode::kSummaryDamaged, opened,
                     [&](CBinaryStream& summary) { ReadSummary(summary, record, pixelsInPlace); });
}
} // namespace

void SetLocalTimeHook(void (*hook)(CDateTime&)) { g_localTimeHook = hook; }

void StampLocalTime(CDateTime& time) {
    if (g_localTimeHook) g_localTimeHook(time);
    else time.SetNow();
}

void CPlayVariables::Serialize(CBinaryStream& stream) {
    variables.Serialize(stream);
    stream.Transfer(backlogLength);
}

void MakeBlackThumbnail(CImage& image) {
    // A picture of the size already held is painted where it lies.
    if (image.IsCreated() && image.GetWidth() == kThumbnailWidth && image.GetHeight() == kThumbnailHeight) {
        image.FillRect(kOpaqueBlack);
        return;
    }
    image.Free();
    (void)image.CreateFilled(kThumbnailWidth, kThumbnailHeight, kOpaqueBlack);
}

CPlayRecord::CPlayRecord(bool notifyFlag) : notify(notifyFlag) { Reset(nullptr, nullptr); }

void CPlayRecord::Reset(CShareData* share, const CStorySource* source) { ResetAs(share, source, true); }

void CPlayRecord::ResetForReading(CShareData* share, const CStorySource* source) { ResetAs(share, source, false); }

void CPlayRecord::ResetForSummary() { ResetAs(nullptr, nullptr, true, false); }

void CPlayRecord::ResetAs(CShareData* share, const CStorySource* source, bool withRecords, bool blackThumbnail) {
    version = 100;
    slotId = -1;
    saveTime = CDateTime();
    if (blackThumbnail) MakeBlackThumbnail(thumbnail);
    playTime = 0;
    title.clear();
    if (source && source->definitions && share) play.NewGame(*source->definitions, share->collection, withRecords);
    else play.Clear();
    ClearAdvData();
    checkpointVariables.variables = source && source->declarations ? source->declarations->play : CScriptStruct();
    checkpointVariables.backlogLength = 0;
    backlog.mark = 0;
    backlog.Clear();
    startTick = GetTimeMs();
    playVariables.variables = checkpointVariables.variables;
    playVariables.backlogLength = checkpointVariables.backlogLength;
    Notify();
}

void CPlayRecord::Assign(const CPlayRecord& source) {
    if (&source == this) return;
    Reset(nullptr, nullptr);
    CopyFrom(source);
    Notify();
}

void CPlayRecord::CopyFrom(const CPlayRecord& source) {
    if (&source == this) return;
    version = source.version;
    slotId = source.slotId;
    saveTime = source.saveTime;
    if (!source.thumbnail.HasPixels() || thumbnail.CopyFrom(source.thumbnail) != 0) MakeBlackThumbnail(thumbnail);
    playTime = source.playTime;
    title = source.title;
    play.Clear();
    play.Assign(source.play);
    adv.Clear();
    adv.Assign(source.adv);
    checkpointVariables.variables = source.checkpointVariables.variables;
    checkpointVariables.backlogLength = source.checkpointVariables.backlogLength;
    backlog.mark = 0;
    backlog.Clear();
    backlog.Assign(source.backlog);
    startTick = source.startTick;
    playVariables.variables = source.playVariables.variables;
    playVariables.backlogLength = source.playVariables.backlogLength;
}

void CPlayRecord::TakeFrom(CPlayRecord& source) {
    if (&source == this) return;
    Reset(nullptr, nullptr);
    version = source.version;
    slotId = source.slotId;
    saveTime = source.saveTime;
    thumbnail = std::move(source.thumbnail);
    playTime = source.playTime;
    title = source.title;
    play.TakeFrom(source.play);
    adv.scriptVersion = source.adv.scriptVersion;
    adv.position = source.adv.position;
    adv.name = source.adv.name;
    adv.entries = std::move(source.adv.entries);
    checkpointVariables.variables = source.checkpointVariables.variables;
    checkpointVariables.backlogLength = source.checkpointVariables.backlogLength;
    backlog.entries = std::move(source.backlog.entries);
    backlog.mark = source.backlog.mark;
    startTick = source.startTick;
    playVariables.variables = source.playVariables.variables;
    playVariables.backlogLength = source.playVariables.backlogLength;
    Notify();
}

void CPlayRecord::Checkpoint() {
    playVariables.variables = checkpointVariables.variables;
    playVariables.backlogLength = checkpointVariables.backlogLength;
    adv.position = -1;
    adv.entries.clear();
    backlog.Trim(playVariables.backlogLength);
    Notify();
}

void CPlayRecord::TakeCheckpoint() {
    checkpointVariables.variables = playVariables.variables;
    checkpointVariables.backlogLength = static_cast<int32_t>(backlog.entries.size());
}

void CPlayRecord::MarkAdvPosition(int32_t value) {
    adv.AddLabelEntry(value, static_cast<int32_t>(backlog.entries.size()));
}

void CPlayRecord::ClearAdvData() { adv.Clear(); }

void CPlayRecord::SetAdvData(const CAdvData& data) {
    if (&data == &adv) return;
    ClearAdvData();
    adv.Assign(data);
}

void CPlayRecord::Notify() const {
    if (!notify) return;
    if (CMainWindowLink* window = GetMainWindowLink()) window->PostMessage(kUserDataNotice, 0, 0);
}

int32_t CPlayRecord::GetPlayTime() const { return SaturatedPlayTime(playTime, startTick); }

void WritePlayRecord(CPlayRecord& record, CBinaryStream& stream) {
    stream.WriteBytes(kMagic, sizeof kMagic);
    record.version = kVersion;
    stream.Transfer(record.version);
    AppendBlock(stream, [&](CBinaryStream& block) { WriteSummary(block, record); });
    AppendBlock(stream, [&](CBinaryStream& block) {
        record.adv.Serialize(block);
        record.playVariables.Serialize(block);
        record.checkpointVariables.Serialize(block);
        record.backlog.Serialize(block);
        SerializeState(block, record.play);
    });
}

namespace {
int ReadRecord(CPlayRecord& record, CShareData* share, const CStorySource* source, CBinaryStream& stream,
               bool opened, CWornItems* worn = nullptr) {
    record.ResetForReading(share, source);
    if (const int code = ReadHeadAndSummary(stream, record, opened); code != 0) return code;
    const int code = ReadBlock(stream, PlayFileCode::kStateDamaged, opened, [&](CBinaryStream& state) {
        record.adv.Serialize(state);
        record.playVariables.Serialize(state);
        record.checkpointVariables.Serialize(state);
        record.backlog.Serialize(state);
        SerializeState(state, record.play, worn);
    });
    if (code != 0) return code;
    record.startTick = GetTimeMs();
    record.backlog.Trim(record.playVariables.backlogLength);
    record.playVariables.variables = record.checkpointVariables.variables;
    record.playVariables.backlogLength = record.checkpointVariables.backlogLength;
    record.Notify();
    return PlayFileCode::kOk;
}

// The frame of a play file: the heads, lengths and check values of its
// records. With `opened` (the same bytes, writable) each block is opened
// where it lies, and the reading then takes the plain bytes; without, the
// bytes stay as they are. The first fault in the file's order is the answer.
int CheckFrame(const std::vector<uint8_t>& bytes, bool wantSecond, uint8_t* opened) {
    // The heads lie outside the blocks, so the whole frame is read first;
    // the blocks it reached are then opened side by side (a block's key runs
    // serially through its bytes, so two records' blocks open in about the
    // time of one) and looked at in order.
    constexpr size_t kMost = 4;
    uint32_t keys[kMost];
    uint8_t* blocks[kMost];
    size_t counts[kMost];
    int damagedCodes[kMost];
    size_t found = 0;
    size_t at = 0;
    auto take = [&](void* to, size_t count) {
        if (bytes.size() - at < count) return false;
        std::memcpy(to, bytes.data() + at, count);
        at += count;
        return true;
    };
    auto readFrame = [&]() -> int {
        for (int index = 0; index < 2; ++index) {
            char magic[8];
            int32_t version = 0;
            if (!take(magic, sizeof magic)) return PlayFileCode::kCut;
            if (std::memcmp(magic, kMagic, sizeof magic) != 0) return PlayFileCode::kWrongMagic;
            if (!take(&version, sizeof version)) return PlayFileCode::kCut;
            if (version > kVersion) return PlayFileCode::kNewerVersion;
            for (const int damaged : {PlayFileCode::kSummaryDamaged, PlayFileCode::kStateDamaged}) {
                int32_t length = 0;
                uint32_t key = 0;
                if (!take(&length, sizeof length) || !take(&key, sizeof key)) return PlayFileCode::kCut;
                if (length < 0 || static_cast<uint64_t>(length) > bytes.size() - at) return PlayFileCode::kTooShort;
                const auto count = static_cast<size_t>(length);
                if (opened) {
                    keys[found] = key;
                    blocks[found] = opened + at;
                    counts[found] = count;
                    damagedCodes[found++] = damaged;
                } else {
                    std::vector<uint8_t> block(bytes.data() + at, bytes.data() + at + count);
                    if (!OpenBlock(EScrambler::kPlay, key, block.data(), block.size())) return damaged;
                }
                at += count;
            }
            if (!wantSecond || version < 100) break;
        }
        return PlayFileCode::kOk;
    };
    const int frameCode = readFrame();
    // Side by side as far as the shorter block of a group reaches: the
    // summaries together, the states together.
    bool fine[kMost];
    for (const int kind : {PlayFileCode::kSummaryDamaged, PlayFileCode::kStateDamaged}) {
        uint32_t groupKeys[kMost];
        uint8_t* groupBlocks[kMost];
        size_t groupCounts[kMost], members[kMost], n = 0;
        for (size_t k = 0; k < found; ++k) {
            if (damagedCodes[k] != kind) continue;
            groupKeys[n] = keys[k];
            groupBlocks[n] = blocks[k];
            groupCounts[n] = counts[k];
            members[n++] = k;
        }
        bool groupFine[kMost];
        OpenBlocks(EScrambler::kPlay, groupKeys, groupBlocks, groupCounts, n, groupFine);
        for (size_t j = 0; j < n; ++j) fine[members[j]] = groupFine[j];
    }
    for (size_t k = 0; k < found; ++k) {
        if (!fine[k]) return damagedCodes[k];
    }
    return frameCode;
}
} // namespace

int ReadPlayRecord(CPlayRecord& record, CShareData* share, const CStorySource* source, CBinaryStream& stream) {
    return ReadRecord(record, share, source, stream, false);
}

std::vector<uint8_t> BuildPlayFile(CPlayRecord& first, CPlayRecord* second) {
    std::vector<uint8_t> bytes;
    bytes.reserve(StoredSizeHint(first) + (second ? StoredSizeHint(*second) : 0));
    CBinaryStream stream(true, &bytes);
    WritePlayRecord(first, stream);
    if (second) WritePlayRecord(*second, stream);
    return bytes;
}

namespace {
// The first summary block of `bytes` (records as BuildPlayFile lays them
// out) larger than a reader takes, or none (0).
uint64_t OversizedSummary(const std::vector<uint8_t>& bytes) {
    constexpr size_t kHead = sizeof kMagic + sizeof(int32_t) * 3;
    size_t at = 0;
    while (bytes.size() - at >= kHead) {
        int32_t summary = 0;
        std::memcpy(&summary, bytes.data() + at + kHead - 8, sizeof summary);
        if (static_cast<uint64_t>(summary) > kMaxPlaySummaryBytes) return static_cast<uint64_t>(summary);
        at += kHead + static_cast<size_t>(summary);
        int32_t state = 0;
        if (bytes.size() - at < 8) break;
        std::memcpy(&state, bytes.data() + at, sizeof state);
        at += 8 + static_cast<size_t>(state);
        if (at > bytes.size()) break;
    }
    return 0;
}

// A play file's bytes saved safely; `between` as SaveFileSafely's.
int SavePlayBytes(const CPath& path, std::vector<uint8_t>& bytes, const std::function<int()>& between) {
    if (const uint64_t summary = OversizedSummary(bytes); summary != 0) {
        SetErrorCause(path.GetFullString() + " would have a summary of " + std::to_string(summary) +
                      " bytes, more than a save may (" + std::to_string(kMaxPlaySummaryBytes) +
                      "): the file stays as it was");
        return 6;
    }
    CBinaryStream stream(true, &bytes);
    return SaveFileSafely(path, stream, kMaxPlayFileBytes, between);
}
} // namespace

int WritePlayFile(const CPath& path, CPlayRecord& first, CPlayRecord* second) {
    std::vector<uint8_t> bytes = BuildPlayFile(first, second);
    return SavePlayBytes(path, bytes, {});
}

int CheckPlayFileFrame(const std::vector<uint8_t>& bytes, bool wantSecond) {
    return CheckFrame(bytes, wantSecond, nullptr);
}

int ReadPlayFileBytes(CShareData* share, const CStorySource* source, CPlayRecord& record, std::vector<uint8_t> bytes,
                      CPlayRecord* second) {
    // The frame first (heads, lengths, check values): a damaged file is
    // refused before any record is built.
    // Each block is opened once, in place.
    if (const int code = CheckFrame(bytes, second != nullptr, bytes.data()); code != 0) return code;
    CPlayRecord first;
    CPlayRecord other;
    // Both records' equipped items are checked against the definitions in
    // one walk, once both are read; any failure reads as the cut file.
    CWornItems worn;
    try {
        CBinaryStream stream(false, &bytes);
        if (const int code = ReadRecord(first, share, source, stream, true, &worn); code != 0) return code;
        if (second && first.version >= 100) {
            if (const int code = ReadRecord(other, share, source, stream, true, &worn); code != 0) return code;
        }
    } catch (const CException_IO&) {
        return PlayFileCode::kCut;
    }
    if (!worn.AllDefined()) return PlayFileCode::kCut;
    const bool readSecond = second && first.version >= 100;
    record.TakeFrom(first);
    if (readSecond) second->TakeFrom(other);
    return PlayFileCode::kOk;
}

int LoadPlayFile(CShareData* share, const CStorySource* source, CPlayRecord& record, const CPath& path,
                 CPlayRecord* second) {
    std::vector<uint8_t> bytes;
    if (LoadFileToBuffer(bytes, path, true, kMaxPlayFileBytes) != 0) return PlayFileCode::kUnreadable;
    return ReadPlayFileBytes(share, source, record, std::move(bytes), second);
}

int ReadPlaySummaryBytes(CPlayRecord& record, const CStorySource* source, CShareData* share,
                         std::vector<uint8_t> bytes) {
    record.Reset(share, source);
    try {
        CBinaryStream stream(false, &bytes);
        return ReadHeadAndSummary(stream, record);
    } catch (const CException_IO&) {
        return PlayFileCode::kCut;
    }
}

namespace {
bool g_directSummaryReads = true;

void NoteSummaryTooLarge(const CPath& path, int32_t length) {
    SetErrorCause(path.GetFullString() + " has a summary of " + std::to_string(length) + " bytes, more than a save may (" +
                  std::to_string(kMaxPlaySummaryBytes) + ")");
}

// The head of the first record and its summary block, as far as the file
// holds them: a slot's panel never reads the play behind them, however
// large the file. A block length past the file's end reads what is there,
// and the reader reports the cut. Any file, read through a C stream (a
// file not on the disk comes from its folder's archive).
int ReadSummaryBytesByStream(const CPath& path, std::vector<uint8_t>& bytes) {
    CFile file;
    if (file.OpenStdio(path, "rb", true) != 0) return PlayFileCode::kUnreadable;
    constexpr size_t kHead = sizeof kMagic + sizeof(int32_t) * 3; // magic, version, block length and key
    const size_t size = file.GetSize();
    if (size > kMaxPlayFileBytes) {
        NoteFileTooLarge(path, size, kMaxPlayFileBytes);
        bytes.clear();
        return PlayFileCode::kUnreadable;
    }
    // The head first, then the buffer sized once: one that held a file as
    // large before is not filled again.
    uint8_t head[kHead];
    const size_t headSize = std::min(size, kHead);
    if (headSize != 0 && file.ReadStdio(head, headSize) != headSize) {
        bytes.clear();
        return PlayFileCode::kUnreadable;
    }
    int32_t length = 0;
    if (headSize == kHead) std::memcpy(&length, head + sizeof kMagic + sizeof(int32_t), sizeof length);
    if (length > 0 && static_cast<uint64_t>(length) > kMaxPlaySummaryBytes) {
        NoteSummaryTooLarge(path, length);
        bytes.clear();
        return PlayFileCode::kUnreadable;
    }
    const size_t rest = length <= 0 ? 0 : std::min(static_cast<size_t>(length), size - kHead);
    bytes.resize(headSize + rest);
    if (headSize != 0) std::memcpy(bytes.data(), head, headSize);
    if (rest != 0 && file.ReadStdio(bytes.data() + kHead, rest) != rest) return PlayFileCode::kUnreadable;
    return PlayFileCode::kOk;
}

// The same bytes of a disk file by plain system calls (open, fstat, read,
// close), straight into `bytes`. The first read takes the head and as many
// bytes after it as `bytes` held before (a page's summaries are about the
// same size), so a buffer kept from the last page reads its file in one
// call; a longer summary reads its rest in a second.
int ReadSummaryBytes(const CPath& path, std::vector<uint8_t>& bytes) {
    CDiskFile file;
    if (!g_directSummaryReads || !file.Open(path) || file.GetSize() >= UINT32_MAX) {
        file.Close();
        return ReadSummaryBytesByStream(path, bytes);
    }
    constexpr size_t kHead = sizeof kMagic + sizeof(int32_t) * 3;
    const uint64_t size = file.GetSize();
    if (size > kMaxPlayFileBytes) {
        NoteFileTooLarge(path, size, kMaxPlayFileBytes);
        bytes.clear();
        return PlayFileCode::kUnreadable;
    }
    const size_t first = static_cast<size_t>(std::min<uint64_t>(size, std::max(kHead, bytes.size())));
    bytes.resize(first);
    if (!file.Read(bytes.data(), first)) {
        bytes.clear();
        return PlayFileCode::kUnreadable;
    }
    const size_t headSize = std::min<size_t>(first, kHead);
    int32_t length = 0;
    if (headSize == kHead) std::memcpy(&length, bytes.data() + sizeof kMagic + sizeof(int32_t), sizeof length);
    if (length > 0 && static_cast<uint64_t>(length) > kMaxPlaySummaryBytes) {
        NoteSummaryTooLarge(path, length);
        bytes.clear();
        return PlayFileCode::kUnreadable;
    }
    const size_t rest = length <= 0 ? 0 : static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(length), size - kHead));
    const size_t want = headSize + rest;
    if (want <= first) {
        bytes.resize(want);
        return PlayFileCode::kOk;
    }
    bytes.resize(want);
    return file.Read(bytes.data() + first, want - first) ? PlayFileCode::kOk : PlayFileCode::kUnreadable;
}
} // namespace

void SetDirectSummaryReads(bool direct) { g_directSummaryReads = direct; }

namespace {
// Sets a window for each of a group's summary blocks over its thumbnail's
// pixels, opened straight into its record's picture (made of the size the
// block gives, unless it has that size): true when every block of the
// group has a picture of one size that its block holds whole, false (no
// windows) otherwise. A picture so written that then does not read is
// painted black as any slot that does not read. The opening writes the
// pixels where they go, instead of into the buffer and then again by copy.
bool OpenPixelsIntoThumbnails(const size_t* which, const uint32_t* keys, uint8_t* const* blocks, const size_t* counts,
                              size_t members, const std::vector<CPlayRecord*>& records, COpenedWindow* windows) {
    if (members < 3) return false;
    int32_t width = 0, height = 0;
    for (size_t j = 0; j < members; ++j) {
        if (counts[j] < kSummaryPixelsAt) return false;
        // The bytes before the pixels opened in a copy, for the size.
        uint8_t prefix[kSummaryPixelsAt];
        std::memcpy(prefix, blocks[j], sizeof prefix);
        DescrambleBytes(EScrambler::kPlay, keys[j], prefix, sizeof prefix);
        DescrambleBytes(EScrambler::kPlay, ScrambleSeed(EScrambler::kPlay), prefix, sizeof prefix);
        int32_t w = 0, h = 0;
        std::memcpy(&w, prefix + kSummaryPixelsAt - 8, sizeof w);
        std::memcpy(&h, prefix + kSummaryPixelsAt - 4, sizeof h);
        if (j == 0) {
            width = w;
            height = h;
            if (width == 0 || height == 0 || !CImage::IsValidSize(width, height)) return false;
        } else if (w != width || h != height) {
            return false;
        }
        if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 > counts[j] - kSummaryPixelsAt) return false;
    }
    for (size_t j = 0; j < members; ++j) {
        CImage& thumbnail = records[which[j]]->thumbnail;
        const bool keep = thumbnail.IsCreated() && thumbnail.GetWidth() == width && thumbnail.GetHeight() == height;
        if (!keep && thumbnail.CreateForOverwrite(width, height) != CImage::kCreateOk) return false;
        windows[j].at = kSummaryPixelsAt;
        windows[j].size = thumbnail.GetByteSize();
        windows[j].to = reinterpret_cast<uint8_t*>(thumbnail.GetPixels());
    }
    return true;
}
} // namespace

int ReadPlayFileSummary(CPlayRecord& record, const CStorySource* source, CShareData* share, const CPath& path) {
    std::vector<uint8_t> bytes;
    if (ReadSummaryBytes(path, bytes) != PlayFileCode::kOk) {
        record.Reset(share, source);
        return PlayFileCode::kUnreadable;
    }
    return ReadPlaySummaryBytes(record, source, share, std::move(bytes));
}

void ReadPlayFileSummaries(const std::vector<CPath>& paths, const std::vector<CPlayRecord*>& records,
                           std::vector<int>& codes) {
    const size_t n = std::min(paths.size(), records.size());
    codes.assign(n, PlayFileCode::kOk);
    constexpr size_t kHead = sizeof kMagic + sizeof(int32_t) * 3;
    // Sixteen files at a time (as many as are opened side by side), their
    // buffers kept from one group to the next and from one page to the
    // next: a page read again neither allocates nor clears them. One that
    // held an unusually large summary is let go at the end.
    constexpr size_t kGroup = 16;
    constexpr size_t kKeptBufferBytes = size_t{1} << 20;
    static thread_local std::vector<uint8_t> files[kGroup];
    struct CReleaseLarge {
        ~CReleaseLarge() {
            for (std::vector<uint8_t>& buffer : files) {
                if (buffer.capacity() > kKeptBufferBytes) std::vector<uint8_t>().swap(buffer);
            }
        }
    } releaseLarge;
    size_t which[kGroup];
    uint32_t keys[kGroup];
    uint8_t* blocks[kGroup];
    size_t counts[kGroup];
    bool opened[kGroup];
    COpenedWindow windows[kGroup];
    for (size_t first = 0; first < n; first += kGroup) {
        size_t members = 0;
        for (size_t k = first; k < std::min(n, first + kGroup); ++k) {
            std::vector<uint8_t>& bytes = files[k - first];
            if (ReadSummaryBytes(paths[k], bytes) != PlayFileCode::kOk) {
                records[k]->Reset(nullptr, nullptr);
                codes[k] = PlayFileCode::kUnreadable;
                continue;
            }
            // Only a whole head with its whole block is opened with the
            // others; any other file takes the one-at-a-time reader, which
            // names its fault.
            int32_t version = 0, length = -1;
            uint32_t key = 0;
            if (bytes.size() >= kHead) {
                std::memcpy(&version, bytes.data() + sizeof kMagic, sizeof version);
                std::memcpy(&length, bytes.data() + sizeof kMagic + 4, sizeof length);
                std::memcpy(&key, bytes.data() + sizeof kMagic + 8, sizeof key);
            }
            if (bytes.size() < kHead || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 ||
                version > kVersion || length < 0 || static_cast<size_t>(length) > bytes.size() - kHead) {
                codes[k] = ReadPlaySummaryBytes(*records[k], nullptr, nullptr, bytes);
                continue;
            }
            which[members] = k;
            keys[members] = key;
            blocks[members] = bytes.data() + kHead;
            counts[members] = static_cast<size_t>(length);
            ++members;
        }
        const bool pixelsInPlace = OpenPixelsIntoThumbnails(which, keys, blocks, counts, members, records, windows);
        OpenBlocksInto(EScrambler::kPlay, keys, blocks, counts, members, pixelsInPlace ? windows : nullptr, opened);
        for (size_t j = 0; j < members; ++j) {
            const size_t k = which[j];
            CPlayRecord& record = *records[k];
            // A summary that reads replaces the thumbnail's every pixel (or
            // drops it): only a slot that does not read is painted black.
            record.ResetForSummary();
            if (!opened[j]) {
                codes[k] = PlayFileCode::kSummaryDamaged;
            } else {
                try {
                    CBinaryStream stream(false, &files[k - first]);
                    codes[k] = ReadHeadAndSummary(stream, record, true, pixelsInPlace);
                } catch (const CException_IO&) {
                    codes[k] = PlayFileCode::kCut;
                }
            }
            if (codes[k] != PlayFileCode::kOk) MakeBlackThumbnail(record.thumbnail);
        }
    }
}

CPath MakeUserFilePath(const char* pattern, int number) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, number);
    return CPath(GetShareDataFolder() + name);
}

namespace {
void (*g_rotationStepHook)() = nullptr;
void ReportRotationStep() {
    if (g_rotationStepHook) g_rotationStepHook();
}
} // namespace

void SetRotationStepHook(void (*hook)()) { g_rotationStepHook = hook; }

namespace {
// Makes room at the first number for the new save, whose bytes already lie
// whole beside it: every numbered file moves up by one, the last deleted,
// and the first is copied to the second (not moved), so a save killed at
// any step leaves the first number holding the old save or the new one.
int RotateNumbers(const char* pattern, int lastNumber, int firstNumber) {
    const CPath last = MakeUserFilePath(pattern, lastNumber);
    if (IsPlainFile(last)) {
        if (const int code = DeleteFileWithRetry(last); code != 0) {
            ShowSaveError(kShareSource, 2592, static_cast<uint32_t>(code), last.GetFullString());
            return 2;
        }
        ReportRotationStep();
    }
    for (int n = lastNumber - 1; n > firstNumber; --n) {
        const CPath from = MakeUserFilePath(pattern, n);
        if (!IsPlainFile(from)) continue;
        const CPath to = MakeUserFilePath(pattern, n + 1);
        if (const int code = RenameFileWithRetry(from, to); code != 0) {
            ShowSaveError(kShareSource, 2607, static_cast<uint32_t>(code), to.GetFullString());
            return 3;
        }
        ReportRotationStep();
    }
    const CPath first = MakeUserFilePath(pattern, firstNumber);
    if (firstNumber < lastNumber && IsPlainFile(first)) {
        const CPath second = MakeUserFilePath(pattern, firstNumber + 1);
        // The copy goes the safe way too: the second number holds the old
        // first save whole, or nothing yet. A first file that cannot be
        // read (too large for a save, say) is moved as the others are.
        std::vector<uint8_t> bytes;
        int code = 0;
        if (LoadFileToBuffer(bytes, first, true, kMaxPlayFileBytes) == 0) {
            CBinaryStream stream(true, &bytes);
            code = SaveFileSafely(second, stream, kMaxPlayFileBytes);
        } else {
            code = RenameFileWithRetry(first, second);
        }
        if (code != 0) {
            ShowSaveError(kShareSource, 2607, static_cast<uint32_t>(code), second.GetFullString());
            return 3;
        }
        ReportRotationStep();
    }
    return 0;
}
} // namespace

int RotateAndSavePlay(const char* pattern, int lastNumber, int firstNumber, bool autoSave,
                      const CRotationContext& context) {
    context.current->slotId = autoSave ? -1 : context.share->SaveNum;
    const CPath first = MakeUserFilePath(pattern, firstNumber);
    std::vector<uint8_t> bytes = BuildPlayFile(*context.current, context.snapshot);
    int rotation = 0;
    const int code = SavePlayBytes(first, bytes, [&] {
        rotation = RotateNumbers(pattern, lastNumber, firstNumber);
        return rotation;
    });
    // A failed move has shown its box already.
    if (rotation != 0) return rotation;
    if (code != 0) {
        ShowSaveError(kShareSource, 2631, static_cast<uint32_t>(code), first.GetFullString());
        return 4;
    }
    if (!autoSave) {
        context.share->SaveNum = context.share->SaveNum == INT32_MAX ? INT32_MAX : context.share->SaveNum + 1;
        context.share->lastSaveTime = context.current->saveTime;
    }
    if (context.saveUserData) context.saveUserData();
    return 0;
}
