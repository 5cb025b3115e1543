#pragma once
#include "core/CDateTime.h"
#include "core/CSerializable.h"
#include "game/campaign/CAdvData.h"
#include "game/campaign/CBackLog.h"
#include "game/campaign/CPlayData.h"
#include "graphics/image/CImage.h"
#include "script/value/CScriptStruct.h"

#include <cstdint>
#include <string>
#include <vector>

class CBinaryStream;
class CDefinitionDatabase;
class CPath;
class CPersistentDeclarations;
class CShareData;

// What a play record and the share data take from the story definitions:
// the definitions database and the `share` and `play` declarations.
struct CStorySource {
    CDefinitionDatabase* definitions = nullptr;
    const CPersistentDeclarations* declarations = nullptr;
};

// The play-scope variables with the backlog length that goes with them.
struct CPlayVariables {
    CScriptStruct variables;
    int32_t backlogLength = 0;
    void Serialize(CBinaryStream& stream);
};

constexpr int kThumbnailWidth = 132;
constexpr int kThumbnailHeight = 76;

// One save slot: the campaign state with the story position, the backlog,
// the play variables and their checkpoint copy, a thumbnail, the play time
// and a title.
class CPlayRecord {
public:
    explicit CPlayRecord(bool notify = false);
    CPlayRecord(const CPlayRecord&) = delete;
    CPlayRecord& operator=(const CPlayRecord&) = delete;

    // Back to a fresh record; with a source the play is a new game on its
    // definitions and the variables take the declared initial values.
    void Reset(CShareData* share, const CStorySource* source);
    // Reset for a record about to be read whole: the play's record tables,
    // which the reading replaces, are not built.
    void ResetForReading(CShareData* share, const CStorySource* source);
    // Reset for a summary about to be read over the record: the thumbnail
    // keeps its size and pixels, which a summary read whole replaces; the
    // caller paints it black (MakeBlackThumbnail) if the read fails.
    void ResetForSummary();
    void Assign(const CPlayRecord& source);
    void CopyFrom(const CPlayRecord& source);
    // Assign that takes the source's play, thumbnail, story entries and
    // backlog instead of copying them (a loaded record handed over).
    void TakeFrom(CPlayRecord& source);
    // Play variables back to the checkpoint copy; the story position and the
    // backlog entries after it are dropped.
    void Checkpoint();
    void TakeCheckpoint();
    void MarkAdvPosition(int32_t value);
    void ClearAdvData();
    void SetAdvData(const CAdvData& data);
    // Tells the main window (WM_APP+20) when the record was built to.
    void Notify() const;
    // Stored play time plus the running stretch, saturating.
    int32_t GetPlayTime() const;

    int32_t version = 100;
    int32_t slotId = -1;
    CDateTime saveTime;
    CImage thumbnail;
    int32_t playTime = 0;
    std::string title;
    CPlayData play;
    CAdvData adv;
    CBackLog backlog;
    CPlayVariables checkpointVariables;
    CPlayVariables playVariables;
    bool notify = false;
    uint32_t startTick = 0;

private:
    void ResetAs(CShareData* share, const CStorySource* source, bool withRecords, bool blackThumbnail = true);
};

// The thumbnail of a fresh record: opaque black at the thumbnail size.
void MakeBlackThumbnail(CImage& image);

// The local time a save is stamped with; tests fix it.
void SetLocalTimeHook(void (*hook)(CDateTime& time));
void StampLocalTime(CDateTime& time);

// The largest a play file may be, and the largest summary block a record
// may have (the thumbnail and what a slot's panel shows: a few tens of
// kilobytes). A save holds the play and its snapshot, about a hundred
// kilobytes in the sample game; the readers refuse a larger file, or a
// larger summary block, before they allocate anything for it, and the
// writers refuse to write one.
constexpr uint64_t kMaxPlayFileBytes = uint64_t{64} << 20;
constexpr uint64_t kMaxPlaySummaryBytes = uint64_t{4} << 20;

// Codes of the play-file readers.
namespace PlayFileCode {
constexpr int kOk = 0;
constexpr int kWrongMagic = 1;
constexpr int kNewerVersion = 2;
constexpr int kTooShort = 3;
constexpr int kSummaryDamaged = 4;
constexpr int kStateDamaged = 5;
constexpr int kUnreadable = 10;
constexpr int kCut = 100;
} // namespace PlayFileCode

void WritePlayRecord(CPlayRecord& record, CBinaryStream& stream);
// Reads one record at the stream's position into `record` (reset first).
[[nodiscard]] int ReadPlayRecord(CPlayRecord& record, CShareData* share, const CStorySource* source,
                                 CBinaryStream& stream);
std::vector<uint8_t> BuildPlayFile(CPlayRecord& first, CPlayRecord* second);
[[nodiscard]] int WritePlayFile(const CPath& path, CPlayRecord& first, CPlayRecord* second);
// The heads, lengths and check values of the records a file holds: the
// reading codes without building a record.
[[nodiscard]] int CheckPlayFileFrame(const std::vector<uint8_t>& bytes, bool wantSecond);
// Reads into fresh records and assigns them only when the whole file read:
// a failed load leaves the running play as it was.
[[nodiscard]] int ReadPlayFileBytes(CShareData* share, const CStorySource* source, CPlayRecord& record,
                                    std::vector<uint8_t> bytes, CPlayRecord* second);
[[nodiscard]] int LoadPlayFile(CShareData* share, const CStorySource* source, CPlayRecord& record, const CPath& path,
                               CPlayRecord* second);
// Only the summary block of the first record (the slot panels).
[[nodiscard]] int ReadPlayFileSummary(CPlayRecord& record, const CStorySource* source, CShareData* share,
                                      const CPath& path);
// ReadPlayFileSummary of each path into the record beside it, the codes in
// `codes`: the summary blocks of the files are opened side by side, which
// is what a page of slot panels reads.
void ReadPlayFileSummaries(const std::vector<CPath>& paths, const std::vector<CPlayRecord*>& records,
                           std::vector<int>& codes);
// True (the default): the summary readers read a disk file by plain system
// calls into their buffer; false: through a C stream, as a file not on the
// disk is read (the comparison tests switch it).
void SetDirectSummaryReads(bool direct);
[[nodiscard]] int ReadPlaySummaryBytes(CPlayRecord& record, const CStorySource* source, CShareData* share,
                                       std::vector<uint8_t> bytes);
CPath MakeUserFilePath(const char* pattern, int number);

// What a rotation saves and counts.
struct CRotationContext {
    CPlayRecord* current = nullptr;
    CPlayRecord* snapshot = nullptr;
    CShareData* share = nullptr;
    void (*saveUserData)() = nullptr;
};
// Called after the delete, after each move and after the copy of a
// rotation, so a test can stop a child process between them.
void SetRotationStepHook(void (*hook)());
// Writes the new save beside the first number ("name.tmp", whole and
// flushed), moves the numbered files up by one (the last one deleted; the
// first one copied to the second, so the first number never stands empty)
// and then renames the new save over the first number: 0, or 2 delete, 3
// move, 4 write failed. Ends by writing the user files (`saveUserData`).
[[nodiscard]] int RotateAndSavePlay(const char* pattern, int lastNumber, int firstNumber, bool autoSave,
                                    const CRotationContext& context);
