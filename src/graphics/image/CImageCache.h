#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class CImage;
class CPath;

// A colour blended over a whole picture in a blend mode (1 "Normal" ..).
struct CImageTint {
    int blendMode = 0;
    uint32_t colour = 0; // ARGB
    bool operator==(const CImageTint&) const = default;
};

// Paints tints for the cache; the drawing layer provides it.
class CImageTintPainter {
public:
    virtual ~CImageTintPainter() = default;
    // Whether blending the tint's colour in its mode changes a picture at all.
    virtual bool HasEffect(const CImageTint& tint) const = 0;
    // Fills the whole picture with the tint's colour in the tint's mode.
    virtual void Paint(CImage& picture, const CImageTint& tint) const = 0;
};

// The shared picture cache: loads each picture file once, shares it by
// reference count and keeps released pictures within a byte budget. Keys are
// full paths compared without regard to the case of Latin letters, plus the tint.
// A picture handed out stays valid until its entry is evicted, which never
// happens while it is referenced.
class CImageCache {
public:
    // The byte budget for a machine with `megabytes` of physical memory.
    static size_t BudgetForMemory(uint64_t megabytes);

    // Without a painter, tinted requests with an effect cannot be made and fail.
    explicit CImageCache(size_t budget, const CImageTintPainter* painter = nullptr);
    // The drawing layer installs its painter once it exists.
    void SetTintPainter(const CImageTintPainter* painter) { m_painter = painter; }
    const CImageTintPainter* GetTintPainter() const { return m_painter; }
    ~CImageCache();
    CImageCache(const CImageCache&) = delete;
    CImageCache& operator=(const CImageCache&) = delete;

    // The picture of `path` (tinted when `tint` is given and has an effect)
    // with one more reference, loading it when needed; null when it cannot be
    // loaded (nothing is then left behind). `keep` lets the picture stay after
    // its last release while the cache is under budget; `priority` orders new
    // entries for eviction (lower goes first).
    CImage* Acquire(const CPath& path, const CImageTint* tint = nullptr, bool keep = true, int priority = 1000);
    // Drops one reference of the entry, if there is one.
    void Release(const CPath& path, const CImageTint* tint = nullptr);
    void ReleaseImage(const CImage* picture);
    // Whether the entry exists; takes no reference.
    bool Find(const CPath& path, const CImageTint* tint = nullptr) const;
    // Evicts unreferenced entries, least recently used first, while over budget.
    void Trim();
    // Evicts every unreferenced entry, kept or not.
    void PurgeUnreferenced();

    size_t GetBudget() const { return m_budget; }
    size_t GetTotalBytes() const { return m_total; }
    size_t GetEntryCount() const { return m_recency.size(); }
    // The references of an entry, or -1 when there is none.
    int GetReferences(const CPath& path, const CImageTint* tint = nullptr) const;
    // The entries from first to be evicted to last, as "key" or "key#mode:colour".
    std::vector<std::string> DescribeRecency() const;

private:
    struct CEntry;
    using Recency = std::list<std::unique_ptr<CEntry>>;

    std::optional<CImageTint> EffectiveTint(const CImageTint* tint) const;
    CEntry* FindEntry(const std::string& key, const std::optional<CImageTint>& tint) const;
    void Evict(CEntry* entry);
    void DropReference(CEntry* entry);

    size_t m_budget;
    const CImageTintPainter* m_painter;
    std::map<std::string, std::vector<CEntry*>> m_buckets;
    std::unordered_map<const CImage*, CEntry*> m_byPicture;
    Recency m_recency; // front is evicted first
    size_t m_total = 0;
};

// The process-wide picture cache, built when the program loads with the
// budget for this machine's physical memory and destroyed at exit. The frame
// loop trims it every pass; the engine's shutdown purges what nobody holds.
CImageCache& GetImageCache();
// Replaces the process-wide cache by an empty one with `budget` (tests, and
// only while nobody holds one of its pictures).
void ResetImageCache(size_t budget);
