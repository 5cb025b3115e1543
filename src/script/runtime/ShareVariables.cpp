// The share variables and "Share.dat".
#include "script/runtime/ShareVariables.h"

#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "core/CFile.h"
#include "core/CPath.h"

#include <cstring>

namespace {
// Turns the share variables into the bytes of their file and back. Saving stamps the time,
// serializes it and the table, puts an integrity word in front, scrambles that body twice and
// appends a check word; loading checks the clear header, undoes the two passes in reverse order
// and verifies the result before the live table is replaced. One shared table and one shared set
// of declarations serve the whole process, and the declarations supply the layout that a loaded
// table must match.
constexpr char kMagic[8] = {'S', 'h', 'a', 'r', 'D', 'a', 't', 'a'};
constexpr uint32_t kVersion = 100;
// Written first in the scrambled body: a wrong check word or an edited head
// of the body turns it into something else.
constexpr uint32_t kIntegrityWord = 0x5EC0DA7Au;
constexpr uint32_t kSeed = 0x3A91C5E7u;
constexpr uint32_t kMixConstant = 0x2B71u;
// The 8 magic bytes plus the 4-byte version. They stay unscrambled, so a reader can reject a
// foreign file before it decodes anything.
constexpr size_t kBodyOffset = 12;

// Swaps the two bytes inside each 16-bit half, then adds the plain byte and the constant. From
// 0x3A91C5E7 with plain byte 0, the swap gives 0x913AE7C5 and the sum 0x913B1336: the low half
// carried into the high one.
uint32_t MixState(uint32_t state, uint8_t plain) {
    const uint32_t swapped = ((state & 0x00FF00FFu) << 8) | ((state & 0xFF00FF00u) >> 8);
    return swapped + plain + kMixConstant;
}

} // namespace

void CPersistentDeclarations::Clear() {
    share = CScriptStruct();
    play = CScriptStruct();
}

CPersistentDeclarations& GetPersistentDeclarations() {
    // Built on the first call and shared by every later caller, so a change made through the
    // reference is seen by the next load.
    static CPersistentDeclarations declarations;
    return declarations;
}

void CShareVariables::Reset(const CPersistentDeclarations& declarations) {
    saveTime.SetNow();
    table = declarations.share;
    savedCopy = table;
}

// Serves both directions, as the stream's mode decides. The order, time before table, is part of
// the file format.
void CShareVariables::Serialize(CBinaryStream& stream) {
    saveTime.Serialize(stream);
    table.Serialize(stream);
}

CShareVariables& GetShareVariables() {
    static CShareVariables variables;
    return variables;
}

// Searches the live table, which Reset and a load replace, so look a name up again after either.
CTypedVariable* FindShareVariable(const std::string& name) { return GetShareVariables().table.Find(name); }

uint32_t ScrambleShareBody(uint32_t state, uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t plain = bytes[i];
        bytes[i] = static_cast<uint8_t>(plain ^ (state & 0xFF));
        // The state advances on the plain byte, not the stored one, so the final state depends on
        // the whole plain body and can serve as its check word.
        state = MixState(state, plain);
    }
    return state;
}

void UnscrambleShareBody(uint32_t state, uint8_t* bytes, size_t count) {
    // Carries only run upward, so the low half never depends on the high one.
    uint16_t low = static_cast<uint16_t>(state);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t plain = static_cast<uint8_t>(bytes[i] ^ (low & 0xFF));
        bytes[i] = plain;
        // The cast drops the carry out of the low half: 0xC5E7 with plain byte 0 gives 0x11336,
        // kept as 0x1336, the same low half the full state would have.
        low = static_cast<uint16_t>(MixState(low, plain));
    }
}

std::vector<uint8_t> SealShareBody(const std::vector<uint8_t>& plainBody) {
    CBinaryStream stream(true);
    stream.WriteBytes(kMagic, sizeof kMagic);
    uint32_t version = kVersion;
    uint32_t integrity = kIntegrityWord;
    stream.Transfer(version);
    stream.Transfer(integrity);
    stream.WriteBytes(plainBody.data(), static_cast<int64_t>(plainBody.size()));

    std::vector<uint8_t> bytes = std::move(stream.Buffer());
    uint8_t* body = bytes.data() + kBodyOffset;
    const size_t bodySize = bytes.size() - kBodyOffset;
    // The first pass starts from the fixed seed and yields the check word; the second starts from
    // that word, and its own final state is not needed.
    uint32_t check = ScrambleShareBody(kSeed, body, bodySize);
    ScrambleShareBody(check, body, bodySize);
    uint8_t checkBytes[4];
    std::memcpy(checkBytes, &check, sizeof check);
    // Appended after both passes and left unscrambled, because a reader needs it to undo the outer
    // pass.
    bytes.insert(bytes.end(), checkBytes, checkBytes + sizeof checkBytes);
    return bytes;
}

std::vector<uint8_t> BuildShareFile(CShareVariables& variables) {
    CBinaryStream stream(true);
    // The time is stamped before serializing so the file carries it; it stays changed even if the
    // write then fails.
    variables.saveTime.SetNow();
    variables.Serialize(stream);
    return SealShareBody(stream.Buffer());
}

int SaveShareFile(CShareVariables& variables, const CPath& path) {
    std::vector<uint8_t> bytes = BuildShareFile(variables);
    CBinaryStream stream(true, &bytes);
    const int code = SaveFileSafely(path, stream, kMaxShareFileBytes);
    // Marked as saved only once the write reports success with 0.
    if (code == 0) variables.MarkSaved();
    return code;
}

int LoadShareFile(CShareVariables& variables, const CPath& path, const CScriptStruct& layout) {
    std::vector<uint8_t> bytes;
    if (LoadFileToBuffer(bytes, path, true, kMaxShareFileBytes) != 0) return ShareFileCode::kUnreadable;
    return ReadShareFile(variables, std::move(bytes), layout);
}

int ReadShareFile(CShareVariables& variables, std::vector<uint8_t> bytes, const CScriptStruct& layout) {
    if (bytes.size() < kBodyOffset) return ShareFileCode::kTooShort;
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return ShareFileCode::kWrongMagic;
    uint32_t version = 0;
    std::memcpy(&version, bytes.data() + sizeof kMagic, sizeof version);
    if (version != kVersion) return ShareFileCode::kWrongVersion;

    // A file too short to hold the integrity word and the check word cannot
    // be read back whole.
    if (bytes.size() < kBodyOffset + 8) return ShareFileCode::kDamaged;
    uint32_t check = 0;
    std::memcpy(&check, bytes.data() + bytes.size() - 4, sizeof check);
    // The check word is cut off first, as it was never part of the scrambled body.
    bytes.resize(bytes.size() - 4);
    uint8_t* body = bytes.data() + kBodyOffset;
    const size_t bodySize = bytes.size() - kBodyOffset;
    // The outer pass, keyed by the check word, has to come off before the inner one keyed by the
    // seed.
    UnscrambleShareBody(check, body, bodySize);
    UnscrambleShareBody(kSeed, body, bodySize);
    // The check word is the final state of scrambling the plain body, so it
    // vouches for every byte of it, not only for the integrity word.
    std::vector<uint8_t> rescrambled(body, body + bodySize);
    if (ScrambleShareBody(kSeed, rescrambled.data(), rescrambled.size()) != check) return ShareFileCode::kDamaged;

    CBinaryStream stream(false, &bytes);
    uint8_t head[kBodyOffset];
    // Moves the read position past the clear header, which was checked above.
    stream.TransferBytes(head, sizeof head);
    uint32_t integrity = 0;
    stream.Transfer(integrity);
    if (integrity != kIntegrityWord) return ShareFileCode::kDamaged;

    // Read into a scratch record first: a body that cannot be read whole
    // leaves the live table as it was.
    CShareVariables loaded;
    try {
        loaded.Serialize(stream);
    } catch (const CException_IO&) {
        return ShareFileCode::kDamaged;
    }
    // Bytes left over mean the body is not exactly one time and one table.
    if (stream.GetRemaining() != 0) return ShareFileCode::kDamaged;
    variables.saveTime = loaded.saveTime;
    variables.table = std::move(loaded.table);
    // The layout is compared after the loaded values have gone live, so on kOtherLayout the caller
    // already holds the file's time and table, not marked as saved.
    if (!variables.table.HasSameLayout(layout)) return ShareFileCode::kOtherLayout;
    variables.MarkSaved();
    return ShareFileCode::kOk;
}

int LoadShareFile(CShareVariables& variables, const CPath& path) {
    // The declarations must be filled in before this call, since their share struct is the layout
    // compared against.
    return LoadShareFile(variables, path, GetPersistentDeclarations().share);
}
