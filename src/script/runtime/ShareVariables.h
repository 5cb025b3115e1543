#pragma once
#include "core/CDateTime.h"
#include "core/CSerializable.h"
#include "script/value/CScriptStruct.h"

#include <cstdint>
#include <string>
#include <vector>

class CLexer;
class CPath;

// The declarations of the persistent variables read from "System/Data.def":
// `share` variables, kept across stages and runs in "Share.dat", and `play`
// variables, validated the same way and kept in a table of their own.
class CPersistentDeclarations {
public:
    virtual ~CPersistentDeclarations() = default;
    void Clear();

    CScriptStruct share;
    CScriptStruct play;
};
CPersistentDeclarations& GetPersistentDeclarations();

// The share variables: the live table scripts read and write by name, and a
// copy taken at the last read, write or reset to tell whether it changed.
class CShareVariables : public CSerializable {
public:
    // Save time = now, live table = the share declarations, saved copy = the
    // live table.
    void Reset(const CPersistentDeclarations& declarations);
    void Reset() { Reset(GetPersistentDeclarations()); }
    // True when the live table differs from the copy taken at the last read,
    // write or reset.
    bool IsChanged() const { return !table.Equals(savedCopy); }
    void MarkSaved() { savedCopy = table; }

    // The save time, then the live table.
    void Serialize(CBinaryStream& stream) override;

    CDateTime saveTime;
    CScriptStruct table;
    CScriptStruct savedCopy;
};
CShareVariables& GetShareVariables();

// The share variable of that name, or null: the last step of name
// resolution.
CTypedVariable* FindShareVariable(const std::string& name);

// Codes of LoadShareFile.
namespace ShareFileCode {
constexpr int kOk = 0;
constexpr int kUnreadable = 1;
constexpr int kWrongMagic = 2;
constexpr int kWrongVersion = 3;
constexpr int kTooShort = 4;
constexpr int kDamaged = 5; // check word or integrity word wrong, or the body unreadable
constexpr int kOtherLayout = 100;
} // namespace ShareFileCode

// Reads "Share.dat" into the live table (disk first, then the packed
// archive). Nothing of the file is used unless the answer is 0; on 100 the
// live table holds the stored values and the caller resets it. A file that
// cannot be read back whole (a body cut short or garbled) answers 5, so the
// caller offers the reset instead of ending the run. The table is data, never
// script: its values are read as stored values only.
[[nodiscard]] int LoadShareFile(CShareVariables& variables, const CPath& path,
                                const CScriptStruct& layout);
[[nodiscard]] int LoadShareFile(CShareVariables& variables, const CPath& path);
// The same over the file's bytes.
[[nodiscard]] int ReadShareFile(CShareVariables& variables, std::vector<uint8_t> bytes, const CScriptStruct& layout);
// Writes the live table through the safe save; 0 or the save's code. The
// table counts as saved only once the write succeeded, so a failed write is
// tried again at the next occasion.
[[nodiscard]] int SaveShareFile(CShareVariables& variables, const CPath& path);
// The file's bytes without writing them (the save time is set to now).
std::vector<uint8_t> BuildShareFile(CShareVariables& variables);
// A whole file around a plain body (the save time and the table in their
// stored form): head, integrity word, scrambled body and check word.
std::vector<uint8_t> SealShareBody(const std::vector<uint8_t>& plainBody);

// The running-key scrambler of the file body. Scramble returns the final
// state; only its low 16 bits affect the bytes.
uint32_t ScrambleShareBody(uint32_t state, uint8_t* bytes, size_t count);
void UnscrambleShareBody(uint32_t state, uint8_t* bytes, size_t count);

