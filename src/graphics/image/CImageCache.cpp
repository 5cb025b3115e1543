/*
 * Keeps loaded pictures in memory under a path and tint and shares them by reference count. A list
 * owns the entries in eviction order, while two maps point into it: one from lower-cased path to
 * the entries of its tints, one from picture address back to its entry. Acquire finds or builds an
 * entry, the releases count it down, and Evict takes single entries out, keeping list, maps and
 * byte total in step. The process-wide instance is made on first use.
 */
#include "graphics/image/CImageCache.h"

#include "core/CPath.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformSystemInfo.h"

#include <algorithm>
#include <cstdio>

struct CImageCache::CEntry {
    std::string key;
    bool keep = false;
    int priority = 0;
    std::optional<CImageTint> tint;
    int references = 0;
    CImage picture;
    // The entry's own place in the list; list iterators survive splices and the removal of other
    // entries, so Evict needs no search.
    Recency::iterator position;
    // What this entry adds to m_total; 0 until loading succeeds, so evicting a failed entry
    // subtracts nothing.
    size_t bytes = 0;
};

// Thresholds are inclusive: 300 gives 67108864 bytes, 59 gives 0, and with a budget of 0 a picture
// goes at its last release.
size_t CImageCache::BudgetForMemory(uint64_t megabytes) {
    if (megabytes >= 508) return 134217728;
    if (megabytes >= 252) return 67108864;
    if (megabytes >= 60) return 33554432;
    return 0;
}

CImageCache::CImageCache(size_t budget, const CImageTintPainter* painter) : m_budget(budget), m_painter(painter) {}

CImageCache::~CImageCache() = default;

// A missing tint and one without effect both become nullopt, so they share the plain picture's
// entry.
std::optional<CImageTint> CImageCache::EffectiveTint(const CImageTint* tint) const {
    // Without a painter nothing can say a tint has no effect; it is kept, and
    // making the tinted picture then fails.
    if (tint == nullptr || (m_painter != nullptr && !m_painter->HasEffect(*tint))) return std::nullopt;
    return *tint;
}

CImageCache::CEntry* CImageCache::FindEntry(const std::string& key, const std::optional<CImageTint>& tint) const {
    const auto bucket = m_buckets.find(key);
    if (bucket == m_buckets.end()) return nullptr;
    for (CEntry* entry : bucket->second)
        if (entry->tint == tint) return entry;
    return nullptr;
}

CImage* CImageCache::Acquire(const CPath& path, const CImageTint* tint, bool keep, int priority) {
    const std::optional<CImageTint> effective = EffectiveTint(tint);
    const std::string& key = path.GetLowerString();
    if (CEntry* entry = FindEntry(key, effective)) {
        ++entry->references;
        // A later request without keep does not undo an earlier one with it.
        entry->keep = entry->keep || keep;
        // A hit moves the entry to the end evicted last, whatever its priority; priority counts
        // only at insertion.
        m_recency.splice(m_recency.end(), m_recency, entry->position);
        return &entry->picture;
    }

    // Placed before the first entry of a greater priority, so lower
    // priorities are evicted earlier.
    auto made = std::make_unique<CEntry>();
    CEntry* entry = made.get();
    entry->key = key;
    entry->keep = keep;
    entry->priority = priority;
    entry->tint = effective;
    entry->references = 1;
    const auto before = std::find_if(m_recency.begin(), m_recency.end(),
                                     [&](const std::unique_ptr<CEntry>& e) { return e->priority > priority; });
    entry->position = m_recency.insert(before, std::move(made));
    m_buckets[key].push_back(entry);

    bool loaded;
    if (!effective) {
        loaded = CImage::Load(path, entry->picture) == 0;
    } else {
        // The plain picture comes through the cache too, so several tints can share one file load
        // while it stays cached. The tinted entry gets its own copy because Paint changes pixels
        // in place; the plain reference can then be dropped.
        CImage* plain = Acquire(path, nullptr, keep, priority);
        loaded = plain != nullptr && m_painter != nullptr && entry->picture.CopyFrom(*plain) == 0;
        if (loaded) m_painter->Paint(entry->picture, *effective);
        if (plain != nullptr) ReleaseImage(plain);
    }
    if (!loaded) {
        entry->bytes = 0;
        Evict(entry);
        return nullptr;
    }
    entry->bytes = entry->picture.GetByteSize();
    m_total += entry->bytes;
    m_byPicture[&entry->picture] = entry;
    return &entry->picture;
}

void CImageCache::DropReference(CEntry* entry) {
    --entry->references;
    // Reaching the budget exactly counts as full: eight 1024 × 1024 pictures of 4194304 bytes make
    // 33554432, and with that budget even a kept picture goes at its last release.
    if (entry->references <= 0 && (!entry->keep || m_total >= m_budget)) Evict(entry);
}

void CImageCache::Release(const CPath& path, const CImageTint* tint) {
    if (CEntry* entry = FindEntry(path.GetLowerString(), EffectiveTint(tint))) DropReference(entry);
}

void CImageCache::ReleaseImage(const CImage* picture) {
    const auto found = m_byPicture.find(picture);
    if (found != m_byPicture.end()) DropReference(found->second);
}

bool CImageCache::Find(const CPath& path, const CImageTint* tint) const {
    return FindEntry(path.GetLowerString(), EffectiveTint(tint)) != nullptr;
}

int CImageCache::GetReferences(const CPath& path, const CImageTint* tint) const {
    const CEntry* entry = FindEntry(path.GetLowerString(), EffectiveTint(tint));
    return entry != nullptr ? entry->references : -1;
}

void CImageCache::Evict(CEntry* entry) {
    m_total -= entry->bytes;
    m_byPicture.erase(&entry->picture);
    // The key is read from the entry itself, so the maps are cleared before the list deletes it.
    const auto bucket = m_buckets.find(entry->key);
    if (bucket != m_buckets.end()) {
        std::erase(bucket->second, entry);
        if (bucket->second.empty()) m_buckets.erase(bucket);
    }
    m_recency.erase(entry->position); // deletes the entry and its picture
}

void CImageCache::Trim() {
    if (m_total < m_budget) return;
    size_t running = m_total;
    for (auto it = m_recency.begin(); it != m_recency.end();) {
        // The iterator steps on first, because Evict erases the node it would otherwise still
        // stand on.
        CEntry* entry = (it++)->get();
        if (entry->references > 0 || running < m_budget) continue;
        running -= entry->bytes;
        Evict(entry);
    }
}

void CImageCache::PurgeUnreferenced() {
    for (auto it = m_recency.begin(); it != m_recency.end();) {
        CEntry* entry = (it++)->get();
        if (entry->references <= 0) Evict(entry);
    }
}

std::vector<std::string> CImageCache::DescribeRecency() const {
    std::vector<std::string> order;
    for (const auto& entry : m_recency) {
        std::string text = entry->key;
        if (entry->tint) {
            char tint[32];
            // Mode 1 with colour 0x80FF0000 appends "#1:80FF0000".
            std::snprintf(tint, sizeof tint, "#%d:%08X", entry->tint->blendMode, entry->tint->colour);
            text += tint;
        }
        order.push_back(text);
    }
    return order;
}

namespace {

std::unique_ptr<CImageCache>& ProcessCache() {
    static std::unique_ptr<CImageCache> cache;
    return cache;
}

size_t BudgetForThisMachine() {
    uint64_t total = 0, available = 0;
    // Unknown memory counts as none: pictures then live only while held.
    if (!PlatformGetMemory(total, available)) total = 0;
    return CImageCache::BudgetForMemory(total >> 20);
}

// Built while the program loads, before anything can hold a picture, so it
// outlives every object made later.
[[maybe_unused]] CImageCache& g_builtAtLoad = GetImageCache();

} // namespace

CImageCache& GetImageCache() {
    std::unique_ptr<CImageCache>& cache = ProcessCache();
    if (!cache) cache = std::make_unique<CImageCache>(BudgetForThisMachine());
    return *cache;
}

void ResetImageCache(size_t budget) {
    std::unique_ptr<CImageCache>& cache = ProcessCache();
    // The painter is carried over, so tinted requests keep working without the drawing layer
    // installing it again.
    const CImageTintPainter* painter = cache ? cache->GetTintPainter() : nullptr;
    cache = std::make_unique<CImageCache>(budget, painter);
}
