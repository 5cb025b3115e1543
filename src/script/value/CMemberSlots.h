#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// The variables of a struct by slot. Elements never move while others are
// added: the first block holds exactly what the struct was copied with (a
// copy is one allocation of the size it needs), and each later block as
// many as all blocks before it. Structs rarely grow after they are made, so
// nearly every struct is one block.
template <class T>
class CMemberSlots {
public:
    CMemberSlots() = default;
    CMemberSlots(const CMemberSlots& other) {
        if (other.m_size == 0) return;
        m_first = Allocate(other.m_size);
        m_firstCapacity = other.m_size;
        try {
            for (; m_size < other.m_size; ++m_size) ::new (static_cast<void*>(m_first + m_size)) T(other[m_size]);
        } catch (...) {
            clear();
            throw;
        }
    }
    CMemberSlots(CMemberSlots&& other) noexcept { swap(other); }
    CMemberSlots& operator=(const CMemberSlots& other) {
        if (this != &other) {
            CMemberSlots copy(other);
            swap(copy);
        }
        return *this;
    }
    CMemberSlots& operator=(CMemberSlots&& other) noexcept {
        if (this != &other) {
            clear();
            swap(other);
        }
        return *this;
    }
    ~CMemberSlots() { clear(); }

    void swap(CMemberSlots& other) noexcept {
        std::swap(m_first, other.m_first);
        std::swap(m_firstCapacity, other.m_firstCapacity);
        std::swap(m_size, other.m_size);
        m_more.swap(other.m_more);
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    T& operator[](size_t index) const {
        if (index < m_firstCapacity) [[likely]] return m_first[index];
        for (const Block& block : m_more) {
            if (index < block.start + block.capacity) return block.data[index - block.start];
        }
        return m_first[index]; // never reached for an index below size()
    }

    template <class... Args>
    T& emplace_back(Args&&... args) {
        T* place = PlaceOfNext();
        ::new (static_cast<void*>(place)) T(std::forward<Args>(args)...);
        ++m_size;
        return *place;
    }
    void pop_back() {
        --m_size;
        (*this)[m_size].~T();
    }
    // Destroys every element and frees every block.
    void clear() {
        while (m_size > 0) pop_back();
        for (const Block& block : m_more) Free(block.data);
        m_more.clear();
        Free(m_first);
        m_first = nullptr;
        m_firstCapacity = 0;
    }

private:
    struct Block {
        T* data;
        size_t start;
        size_t capacity;
    };

    static T* Allocate(size_t count) {
        return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t(alignof(T))));
    }
    static void Free(T* data) {
        if (data) ::operator delete(data, std::align_val_t(alignof(T)));
    }
    size_t Capacity() const { return m_more.empty() ? m_firstCapacity : m_more.back().start + m_more.back().capacity; }

    // Where the next element goes, a new block taken when all are full.
    T* PlaceOfNext() {
        const size_t capacity = Capacity();
        if (m_size < capacity) return &(*this)[m_size];
        const size_t grown = std::max<size_t>(capacity, 4);
        if (!m_first) {
            m_first = Allocate(grown);
            m_firstCapacity = grown;
            return m_first;
        }
        // The block table's room first, so a failure leaves no block unrecorded.
        m_more.reserve(m_more.size() + 1);
        T* data = Allocate(grown);
        m_more.push_back({data, capacity, grown});
        return data;
    }

    T* m_first = nullptr;
    size_t m_firstCapacity = 0;
    size_t m_size = 0;
    std::vector<Block> m_more;
};
