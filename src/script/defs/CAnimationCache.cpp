/*
 * Keeps parsed animation definitions in a map with a use count for each entry. Acquire loads a
 * definition on the first request and otherwise adds a use; Release takes one use away, and a path
 * that is unknown or already at zero is fatal. An entry at zero can be acquired again without
 * reading the file, until PurgeUnused erases it and its pointers dangle.
 */
#include "script/defs/CAnimationCache.h"

#include "core/CPath.h"
#include "core/ErrorBox.h"
#include "script/defs/CAnimationDefinition.h"

struct CAnimationCache::CEntry {
    int32_t uses = 0;
    CAnimationDefinition definition;
};

// Defined here, where CEntry is complete, because the map's unique_ptr must be able to delete it.
CAnimationCache::CAnimationCache() = default;
CAnimationCache::~CAnimationCache() = default;

CAnimationDefinition* CAnimationCache::Acquire(const CPath& path, int32_t version) {
    const std::string& key = path.GetLowerString();
    auto found = m_entries.find(key);
    if (found != m_entries.end()) {
        ++found->second->uses;
        return &found->second->definition;
    }
    // Read before inserting: a file that fails leaves no half-read entry.
    auto entry = std::make_unique<CEntry>();
    entry->uses = 1;
    entry->definition.Load(path, version);
    // Taken before the move below, which leaves entry null.
    CAnimationDefinition* definition = &entry->definition;
    m_entries.emplace(key, std::move(entry));
    return definition;
}

void CAnimationCache::Release(const CPath& path) {
    auto found = m_entries.find(path.GetLowerString());
    if (found == m_entries.end()) {
        ThrowFatalError(kAnimationCacheFile, 51, 0, "Internal Error", "内部で不正な処理を行いました");
    }
    if (found->second->uses <= 0) {
        ThrowFatalError(kAnimationCacheFile, 57, 0, "Internal Error", "内部で不正な処理を行いました");
    }
    --found->second->uses;
}

void CAnimationCache::PurgeUnused() {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second->uses == 0) it = m_entries.erase(it);
        else ++it;
    }
}

int32_t CAnimationCache::GetUses(const CPath& path) const {
    auto found = m_entries.find(path.GetLowerString());
    return found == m_entries.end() ? -1 : found->second->uses;
}

CAnimationCache& GetAnimationCache() {
    static CAnimationCache cache;
    return cache;
}
