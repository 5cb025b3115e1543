/*
 * Keeps a host's loaded programs by path key and finds the method block and instruction a frame is
 * at. Unshared programs are deleted with their entry; shared ones live in a process-wide cache
 * that counts the entries holding them. A fetch tries the frame's kept block, then the table's
 * memo of the last method, then the program's class. These kept answers hold for one generation
 * number, so putting in or releasing a program must also change the number.
 */
#include "script/runtime/CProgramTable.h"

#include "script/runtime/CExecutionStack.h"
#include "script/runtime/CScriptHost.h"

#include <atomic>

namespace {
constexpr int kSourceTable = 20562;
constexpr int kSourceCache = 20560;

// Each shared table entry accounts for one count. Example: one table adds a program (1), a second
// acquires it (2), both clear (0), and the next purge deletes it.
struct CCacheRecord {
    int32_t count = 0;
    std::unique_ptr<CScriptProgram> program;
};

// Destroyed silently at exit: an inconsistency is reported by
// SharedCacheShutdown while boxes can still be shown.
std::map<std::string, CCacheRecord>& Cache() {
    static std::map<std::string, CCacheRecord> cache;
    return cache;
}
} // namespace

bool IsProgramShared(const CPath& path) { return Cache().count(ProgramKey(path)) != 0; }

void SharedCacheAdd(const std::string& key, std::unique_ptr<CScriptProgram> program) {
    auto& cache = Cache();
    // A record at count 0 still occupies its key, so a new program can't be added under it before
    // a purge.
    if (cache.count(key) != 0) ThrowRuntimeInternal(kSourceCache, 59);
    CCacheRecord& record = cache[key];
    record.count = 1;
    record.program = std::move(program);
}

CScriptProgram* SharedCacheAcquire(const std::string& key) {
    auto& cache = Cache();
    auto it = cache.find(key);
    if (it == cache.end() || !it->second.program) ThrowRuntimeInternal(kSourceTable, 202);
    ++it->second.count;
    return it->second.program.get();
}

void SharedCacheRelease(const std::string& key) {
    auto& cache = Cache();
    auto it = cache.find(key);
    if (it == cache.end()) ThrowRuntimeInternal(kSourceCache, 90);
    // At 0 the record stays, so a later acquire gets the same program back.
    if (--it->second.count < 0) ThrowRuntimeInternal(kSourceCache, 96);
}

void SharedCachePurge() {
    auto& cache = Cache();
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->second.count == 0) it = cache.erase(it);
        else ++it;
    }
}

void SharedCacheShutdown() {
    SharedCachePurge();
    if (!Cache().empty()) ThrowRuntimeInternal(kSourceCache, 22);
}

int32_t SharedCacheCount(const std::string& key) {
    auto it = Cache().find(key);
    return it == Cache().end() ? -1 : it->second.count;
}

// A miss is remembered as null just like a hit; both hold until the generation changes.
CScriptProgram* CProgramTable::Find(const CPath& path) const {
    // No path shares the body of the kept copy before one was found.
    if (m_lastGeneration == m_generation && &path.GetText() == &m_lastPath.GetText()) return m_lastProgram;
    auto it = m_entries.find(ProgramKey(path));
    CScriptProgram* program = it == m_entries.end() ? nullptr : it->second.program;
    m_lastPath = path;
    m_lastProgram = program;
    m_lastGeneration = m_generation;
    return program;
}

uint32_t CProgramTable::NextGeneration() {
    // Scripts run on one thread; atomic only so that tables made elsewhere
    // never share a number.
    static std::atomic<uint32_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void CProgramTable::ReleaseEntry(const std::string& key, CEntry& entry) {
    if (entry.shared) {
        SharedCacheRelease(key);
    } else {
        delete entry.program;
    }
    entry.program = nullptr;
    entry.shared = false;
    // From here on the remembered path, method and frame blocks no longer match, so the released
    // program isn't reached through them.
    m_generation = NextGeneration();
}

void CProgramTable::Add(const CPath& path, std::unique_ptr<CScriptProgram> program, bool shared) {
    const std::string key = ProgramKey(path);
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        ReleaseEntry(key, it->second);
        m_entries.erase(it);
    }
    CEntry entry;
    entry.shared = shared;
    entry.program = program.get();
    if (shared) {
        SharedCacheAdd(key, std::move(program));
    } else {
        program.release(); // owned by the entry from here on
    }
    m_entries[key] = entry;
    // Needed even when nothing was replaced: Find may remember a miss for this key.
    m_generation = NextGeneration();
}

CScriptProgram* CProgramTable::AddShared(const CPath& path, CScriptHost& host) {
    const std::string key = ProgramKey(path);
    CEntry& entry = m_entries[key];
    // An entry that has its program takes no second count and loads nothing again. It is filled
    // before LoadModulePrograms runs, so a nested call for the same key ends here.
    if (!entry.program) {
        entry.program = SharedCacheAcquire(key);
        entry.shared = true;
        m_generation = NextGeneration();
        entry.program->LoadModulePrograms(host);
    }
    // Loading the module programs may have grown the map; look again.
    return m_entries[key].program;
}

void CProgramTable::Clear() {
    for (auto& [key, entry] : m_entries) ReleaseEntry(key, entry);
    m_entries.clear();
}

const CCodeBlock* CProgramTable::ResolveFrameBlock(const CExecFrame& frame) const {
    CScriptProgram* program = Find(frame.GetProgram());
    if (!program) ThrowRuntimeInternal(kSourceTable, 128);
    // The program is known not to be null here, so the memo's initial null program can't match,
    // even in generation 0.
    if (m_lastMethodGeneration == m_generation && m_lastMethodProgram == program &&
        m_lastMethodName == frame.GetMethod()) {
        return m_lastMethod;
    }
    const CCodeBlock* block = program->GlobalClass().FindMethod(frame.GetMethod());
    if (!block) ThrowRuntimeInternal(20558, 48);
    m_lastMethodProgram = program;
    m_lastMethodName = frame.GetMethod();
    m_lastMethod = block;
    m_lastMethodGeneration = m_generation;
    return block;
}

const CCodeBlock* CProgramTable::ResolveBlock(CExecFrame& frame) const {
    // The table's address is part of the check, so a block kept from another source is resolved
    // again even if the numbers agree.
    if (!frame.HasBlock(this, m_generation)) frame.SetBlock(ResolveFrameBlock(frame), this, m_generation);
    return frame.GetBlock();
}

const CInstruction* CProgramTable::FetchMethodInstruction(CExecFrame& frame) const {
    return ResolveBlock(frame)->GetInstruction(frame.GetIndex());
}
