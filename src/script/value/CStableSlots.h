#pragma once
#include <bit>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// A sequence that grows and shrinks at its end only and never moves an
// element: blocks of 16, 32, 64, ... elements, each twice the one before,
// so n elements take about log2(n) allocations, at most half the reserved
// room is unused, and element i is found by one bit-width and a shift.
// A reference to an element stays valid until that element is removed.
template <class T>
class CStableSlots {
public:
    static constexpr size_t kFirstShift = 4; // the first block holds 16

    CStableSlots() = default;
    CStableSlots(const CStableSlots& other) {
        try {
            for (const T& element : other) emplace_back(element);
        } catch (...) {
            clear();
            throw;
        }
    }
    CStableSlots(CStableSlots&& other) noexcept
        : m_blocks(std::move(other.m_blocks)), m_size(std::exchange(other.m_size, 0)) {}
    CStableSlots& operator=(const CStableSlots& other) {
        if (this != &other) {
            CStableSlots copy(other);
            swap(copy);
        }
        return *this;
    }
    CStableSlots& operator=(CStableSlots&& other) noexcept {
        if (this != &other) {
            clear();
            m_blocks = std::move(other.m_blocks);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }
    ~CStableSlots() { clear(); }

    void swap(CStableSlots& other) noexcept {
        m_blocks.swap(other.m_blocks);
        std::swap(m_size, other.m_size);
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Bytes of released blocks the calling thread keeps for reuse.
    static size_t CachedBytes() { return Cache().bytes; }

    T& operator[](size_t index) const { return *Address(index); }
    T& front() const { return *Address(0); }
    T& back() const { return *Address(m_size - 1); }

    template <class... Args>
    T& emplace_back(Args&&... args) {
        const size_t block = BlockOf(m_size);
        if (block == m_blocks.size()) {
            // Reserve the block table's room first, so a failure leaves no
            // block unrecorded.
            m_blocks.reserve(block + 1);
            m_blocks.push_back(TakeBlock(block));
        }
        T* place = m_blocks[block] + (m_size - BlockStart(block));
        ::new (static_cast<void*>(place)) T(std::forward<Args>(args)...);
        ++m_size;
        return *place;
    }
    void pop_back() {
        --m_size;
        Address(m_size)->~T();
        ReleaseUnusedBlocks();
    }
    void resize(size_t count) { ResizeWith(count, [this] { emplace_back(); }); }
    void resize(size_t count, const T& fill) { ResizeWith(count, [this, &fill] { emplace_back(fill); }); }
    void clear() {
        while (m_size > 0) {
            --m_size;
            Address(m_size)->~T();
        }
        ReleaseUnusedBlocks();
    }

    template <bool kConst>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<kConst, const T*, T*>;
        using reference = std::conditional_t<kConst, const T&, T&>;

        Iterator() = default;
        Iterator(const CStableSlots* owner, size_t index) : m_owner(owner), m_index(index) { Locate(); }
        reference operator*() const { return *m_place; }
        pointer operator->() const { return m_place; }
        Iterator& operator++() {
            ++m_index;
            if (++m_place == m_blockEnd) Locate();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const Iterator& other) const { return m_index != other.m_index; }

    private:
        // Points at the element of the index and the end of its block; past
        // the last element nothing is read.
        void Locate() {
            if (!m_owner || m_index >= m_owner->m_size) {
                m_place = m_blockEnd = nullptr;
                return;
            }
            const size_t block = BlockOf(m_index);
            T* start = m_owner->m_blocks[block];
            m_place = start + (m_index - BlockStart(block));
            m_blockEnd = start + BlockCapacity(block);
        }

        const CStableSlots* m_owner = nullptr;
        size_t m_index = 0;
        T* m_place = nullptr;
        T* m_blockEnd = nullptr;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, m_size); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_size); }

private:
    static constexpr std::align_val_t Alignment() { return std::align_val_t(alignof(T)); }
    // Block b holds elements [16 (2^b - 1), 16 (2^(b+1) - 1)).
    static size_t BlockOf(size_t index) { return std::bit_width((index >> kFirstShift) + 1) - 1; }
    static size_t BlockStart(size_t block) { return ((size_t{1} << block) - 1) << kFirstShift; }
    static size_t BlockCapacity(size_t block) { return size_t{1} << (block + kFirstShift); }

    T* Address(size_t index) const {
        const size_t block = BlockOf(index);
        return m_blocks[block] + (index - BlockStart(block));
    }
    template <class Grow>
    void ResizeWith(size_t count, Grow grow) {
        while (m_size > count) {
            --m_size;
            Address(m_size)->~T();
        }
        while (m_size < count) grow();
        ReleaseUnusedBlocks();
    }
    // Frees the blocks past the one the next element would go to, keeping
    // that one: a vector that shrinks and grows again by one element at its
    // edge does not allocate each time.
    void ReleaseUnusedBlocks() {
        const size_t keep = m_size == 0 ? 0 : BlockOf(m_size) + 1;
        while (m_blocks.size() > keep) {
            GiveBackBlock(m_blocks.size() - 1, m_blocks.back());
            m_blocks.pop_back();
        }
    }

    // Large blocks released by one vector are kept, one per block size and
    // within a budget, for the next vector on the same thread. A script
    // that builds a big vector every frame then reuses memory that is
    // already mapped, instead of having the system hand out fresh pages and
    // fault each of them in again.
    struct CBlockCache {
        static constexpr size_t kMinBytes = size_t{64} << 10;
        static constexpr size_t kBudgetBytes = size_t{8} << 20;
        static constexpr size_t kSizes = 48;
        T* blocks[kSizes] = {};
        size_t bytes = 0;
        ~CBlockCache() {
            for (size_t b = 0; b < kSizes; ++b) {
                if (blocks[b]) ::operator delete(blocks[b], Alignment());
            }
        }
    };
    static CBlockCache& Cache() {
        thread_local CBlockCache cache;
        return cache;
    }
    static T* TakeBlock(size_t block) {
        const size_t bytes = BlockCapacity(block) * sizeof(T);
        if (bytes >= CBlockCache::kMinBytes && block < CBlockCache::kSizes) {
            CBlockCache& cache = Cache();
            if (T* kept = std::exchange(cache.blocks[block], nullptr)) {
                cache.bytes -= bytes;
                return kept;
            }
        }
        return static_cast<T*>(::operator new(bytes, Alignment()));
    }
    static void GiveBackBlock(size_t block, T* memory) {
        const size_t bytes = BlockCapacity(block) * sizeof(T);
        if (bytes >= CBlockCache::kMinBytes && block < CBlockCache::kSizes) {
            CBlockCache& cache = Cache();
            if (!cache.blocks[block] && cache.bytes + bytes <= CBlockCache::kBudgetBytes) {
                cache.blocks[block] = memory;
                cache.bytes += bytes;
                return;
            }
        }
        ::operator delete(memory, Alignment());
    }

    std::vector<T*> m_blocks;
    size_t m_size = 0;
};
