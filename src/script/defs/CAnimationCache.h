#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CAnimationDefinition;
class CPath;

// Source-file number of the cache's faults.
constexpr int kAnimationCacheFile = 20613;

// Animation definitions read once per run and shared by every decor that
// plays them, keyed by the lower-cased full path.
class CAnimationCache {
public:
    CAnimationCache();
    ~CAnimationCache();
    CAnimationCache(const CAnimationCache&) = delete;
    CAnimationCache& operator=(const CAnimationCache&) = delete;

    // The definition of the file, read on the first call with that caller's
    // version (later versions are ignored). Faults of the file are fatal.
    CAnimationDefinition* Acquire(const CPath& path, int32_t version);
    // Ends one use; a definition without users stays until PurgeUnused.
    void Release(const CPath& path);
    // Destroys the definitions that nobody uses.
    void PurgeUnused();

    size_t GetCount() const { return m_entries.size(); }
    int32_t GetUses(const CPath& path) const;

private:
    struct CEntry;
    std::map<std::string, std::unique_ptr<CEntry>> m_entries;
};

// The one cache of the process.
CAnimationCache& GetAnimationCache();
