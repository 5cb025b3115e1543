#pragma once
#include "script/runtime/CScriptProgram.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CExecFrame;
class CScriptHost;

// The programs one host has loaded, by path key (the full path lower-cased,
// so names differing only in letter case meet). Shared programs belong to
// the process-wide cache; the others to the table.
class CProgramTable {
public:
    CProgramTable() = default;
    CProgramTable(const CProgramTable&) = delete;
    CProgramTable& operator=(const CProgramTable&) = delete;
    virtual ~CProgramTable() { Clear(); }

    CScriptProgram* Find(const CPath& path) const;
    // Enters a new program, replacing (and releasing) any entry of the key.
    // A shared program is also entered into the cache with count 1.
    void Add(const CPath& path, std::unique_ptr<CScriptProgram> program, bool shared);
    // Enters the cached program of the key and loads its module programs
    // into the host.
    CScriptProgram* AddShared(const CPath& path, CScriptHost& host);
    void Clear();

    // Changes whenever a program enters or leaves the table, to a number no
    // other table of the process has shown (short of wrapping after 2^32
    // changes); frames and call sites that kept a block resolve it again
    // when it differs.
    uint32_t GetGeneration() const { return m_generation; }

    // The instruction named by a frame; a frame whose program is not
    // loaded is fatal.
    const CInstruction* FetchMethodInstruction(CExecFrame& frame) const;
    // The frame's method block, kept in the frame until the table changes.
    const CCodeBlock* ResolveBlock(CExecFrame& frame) const;
    // The method block a frame runs, or the fatal errors of the fetch.
    const CCodeBlock* ResolveFrameBlock(const CExecFrame& frame) const;

private:
    struct CEntry {
        bool shared = false;
        CScriptProgram* program = nullptr;
    };
    void ReleaseEntry(const std::string& key, CEntry& entry);
    static uint32_t NextGeneration();

    std::map<std::string, CEntry> m_entries;
    uint32_t m_generation = 0;

    // The last path found and its program, kept for this generation: a
    // running method asks for its own program again and again. The copy of
    // the path keeps its body, so the same body means the same path.
    mutable CPath m_lastPath;
    mutable CScriptProgram* m_lastProgram = nullptr;
    mutable uint32_t m_lastGeneration = 0;
    // The last method block a frame resolved: its program and name.
    mutable const CScriptProgram* m_lastMethodProgram = nullptr;
    mutable std::string m_lastMethodName;
    mutable const CCodeBlock* m_lastMethod = nullptr;
    mutable uint32_t m_lastMethodGeneration = 0;
};

// The process-wide cache of shared programs. Programs stay cached at count
// 0 until the engine purges them at shutdown.
bool IsProgramShared(const CPath& path);
void SharedCacheAdd(const std::string& key, std::unique_ptr<CScriptProgram> program);
CScriptProgram* SharedCacheAcquire(const std::string& key);
void SharedCacheRelease(const std::string& key);
void SharedCachePurge();
// Engine shutdown: purges, then reports a program some table still holds
// with the fatal Internal Error. Never called from a static destructor.
void SharedCacheShutdown();
int32_t SharedCacheCount(const std::string& key); // -1 when not cached

// The key of a path in tables and the cache.
inline const std::string& ProgramKey(const CPath& path) { return path.GetLowerString(); }
