#pragma once
#include "core/CSerializable.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class CPath;

// A text position of the story: the script file, a first number, a name
// and a second number.
struct CTextPosition {
    std::string script; // the file's key string (lower-cased, relative)
    int32_t first = 0;
    std::string name;
    int32_t second = 0;
};
CTextPosition MakeTextPosition(const CPath& script, int32_t first, const std::string& name, int32_t second);

// Every text position shown in any play, so that skipping can stop at text
// never read. Stored as "ZELPass.dat".
class CReadTextRecord : public CSerializable {
public:
    bool IsRead(const CTextPosition& position) const;
    void MarkRead(const CTextPosition& position);
    void Reset() { marks.clear(); }
    // The body: files, first numbers, names and second numbers, each level
    // counted and in ascending order.
    void Serialize(CBinaryStream& stream) override;

    std::map<std::string, std::map<int32_t, std::map<std::string, std::set<int32_t>>>> marks;
};

// Codes of the read-text file.
// The largest "ZELPass.dat": a mark for every text line of a large story
// takes a few megabytes. A larger file is refused before it is read, and
// the writer refuses to write one.
constexpr uint64_t kMaxReadTextFileBytes = uint64_t{32} << 20;

namespace ReadTextCode {
constexpr int kOk = 0;
constexpr int kUnreadable = 1;
constexpr int kWrongMagic = 2;
constexpr int kNewerVersion = 3;
constexpr int kTooShort = 4;
constexpr int kDamaged = 5; // the check word differs
constexpr int kCut = 100;   // the body ends early
} // namespace ReadTextCode

// Reads the file's bytes; the record changes only when the answer is 0.
[[nodiscard]] int ReadReadTextFile(CReadTextRecord& record, std::vector<uint8_t> bytes);
[[nodiscard]] int LoadReadTextRecord(CReadTextRecord& record, const CPath& path);
std::vector<uint8_t> BuildReadTextFile(CReadTextRecord& record);
[[nodiscard]] int SaveReadTextRecord(CReadTextRecord& record, const CPath& path);
