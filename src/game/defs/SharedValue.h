#pragma once
// A value that many records hold alike (a model's commands, a tech list),
// kept once and shared by every record that holds it; changing a record's
// value gives it its own. A load keeps equal values once through
// CInternTable, so a million units built on ten models hold ten lists.
#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <type_traits>
#include <utility>

template <class T>
class CSharedValue {
public:
    CSharedValue() : m_node(Empty()) { Hold(); }
    CSharedValue(T value) : m_node(new CNode(std::move(value))) {} // NOLINT: a value is set as before
    // A text for a string value and the like.
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, CSharedValue> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
                 std::is_convertible_v<U &&, T>)
    CSharedValue(U&& value) : CSharedValue(T(std::forward<U>(value))) {} // NOLINT
    CSharedValue(const CSharedValue& other) : m_node(other.m_node) { Hold(); }
    CSharedValue(CSharedValue&& other) noexcept : m_node(other.m_node) {
        other.m_node = Empty();
        other.Hold();
    }
    CSharedValue& operator=(CSharedValue other) noexcept {
        std::swap(m_node, other.m_node);
        return *this;
    }
    ~CSharedValue() { Release(); }

    const T& Get() const { return m_node->value; }
    operator const T&() const { return m_node->value; } // NOLINT: read wherever the plain value was
    // The value to change in place: this record's own copy from now on.
    T& Edit() {
        if (m_node == Empty() || m_node->count.load(std::memory_order_acquire) != 1) *this = CSharedValue(T(Get()));
        return m_node->value;
    }
    bool SameAs(const CSharedValue& other) const { return m_node == other.m_node; }
    bool operator==(const T& other) const { return Get() == other; }

private:
    // One pointer a value: a record holds many of these.
    struct CNode {
        explicit CNode(T v) : value(std::move(v)) {}
        std::atomic<int32_t> count{1};
        T value;
    };
    // Every unset value shares one empty value, never freed (values held by
    // other statics may outlive any static of this one).
    static CNode* Empty() {
        static CNode* const empty = new CNode(T());
        return empty;
    }
    void Hold() { m_node->count.fetch_add(1, std::memory_order_relaxed); }
    void Release() {
        if (m_node->count.fetch_sub(1, std::memory_order_acq_rel) == 1 && m_node != Empty()) delete m_node;
    }

    CNode* m_node;
};

// Equal values kept once: Intern hands back the kept value equal to the one
// given (ordered by Less), keeping the given one when it is new.
template <class T, class Less = std::less<T>>
class CInternTable {
public:
    CSharedValue<T> Intern(T value) {
        auto found = m_kept.find(value);
        if (found == m_kept.end()) found = m_kept.insert(CSharedValue<T>(std::move(value))).first;
        return *found;
    }
    void Clear() { m_kept.clear(); }

private:
    struct CByValue {
        using is_transparent = void;
        bool operator()(const CSharedValue<T>& a, const CSharedValue<T>& b) const { return Less()(a.Get(), b.Get()); }
        bool operator()(const CSharedValue<T>& a, const T& b) const { return Less()(a.Get(), b); }
        bool operator()(const T& a, const CSharedValue<T>& b) const { return Less()(a, b.Get()); }
    };
    std::set<CSharedValue<T>, CByValue> m_kept;
};
