#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

// Every change of a versioned container gives it a new version, drawn from
// one count for all of them, so no two containers ever share a version.
uint64_t NextContainerVersion() noexcept;

// A standard container whose every change of members (one added or removed,
// the whole replaced, copied or moved from) gives it a new version: what is
// made from it, such as a list of positions in it, keeps the version it was
// made at and is not used at another. A change made through a reference to
// the plain container calls Touch() after. This part holds what maps, sets
// and vectors share.
template <class Base>
class CVersionedCommon : public Base {
public:
    using Base::Base;
    CVersionedCommon() = default;
    CVersionedCommon(const Base& other) : Base(other) {}
    CVersionedCommon(const CVersionedCommon& other) : Base(other) {}
    CVersionedCommon(CVersionedCommon&& other) noexcept : Base(std::move(other)) { other.Touch(); }
    ~CVersionedCommon() = default;
    CVersionedCommon& operator=(const CVersionedCommon& other) {
        Touch();
        Base::operator=(other);
        return *this;
    }
    CVersionedCommon& operator=(CVersionedCommon&& other) noexcept {
        Touch();
        other.Touch();
        Base::operator=(std::move(other));
        return *this;
    }
    CVersionedCommon& operator=(const Base& other) {
        Touch();
        Base::operator=(other);
        return *this;
    }
    CVersionedCommon& operator=(std::initializer_list<typename Base::value_type> members) {
        Touch();
        Base::operator=(members);
        return *this;
    }

    template <class... Args>
    auto insert(Args&&... args) {
        Touch();
        return Base::insert(std::forward<Args>(args)...);
    }
    auto insert(std::initializer_list<typename Base::value_type> members) {
        Touch();
        return Base::insert(members);
    }
    template <class... Args>
    auto emplace(Args&&... args) {
        Touch();
        return Base::emplace(std::forward<Args>(args)...);
    }
    template <class... Args>
    auto erase(Args&&... args) {
        Touch();
        return Base::erase(std::forward<Args>(args)...);
    }
    void clear() noexcept {
        Touch();
        Base::clear();
    }
    void swap(CVersionedCommon& other) noexcept {
        Touch();
        other.Touch();
        Base::swap(other);
    }

    uint64_t Version() const { return m_version; }
    void Touch() noexcept { m_version = NextContainerVersion(); }

private:
    uint64_t m_version = NextContainerVersion();
};

// A versioned map or set. Finding keeps the version; so does changing a
// found value in place.
template <class Base>
class CVersioned : public CVersionedCommon<Base> {
    using Common = CVersionedCommon<Base>;

public:
    using Common::Common;
    using Common::operator=;

    // Of a map: finding an existing member keeps the version, adding one
    // does not.
    template <class Key>
    auto& operator[](Key&& key) {
        auto [at, added] = Base::try_emplace(std::forward<Key>(key));
        if (added) this->Touch();
        return at->second;
    }
    template <class... Args>
    auto emplace_hint(Args&&... args) {
        this->Touch();
        return Base::emplace_hint(std::forward<Args>(args)...);
    }
    template <class... Args>
    auto try_emplace(Args&&... args) {
        this->Touch();
        return Base::try_emplace(std::forward<Args>(args)...);
    }
    template <class... Args>
    auto insert_or_assign(Args&&... args) {
        this->Touch();
        return Base::insert_or_assign(std::forward<Args>(args)...);
    }
    template <class... Args>
    auto extract(Args&&... args) {
        this->Touch();
        return Base::extract(std::forward<Args>(args)...);
    }
    template <class Other>
    void merge(Other&& other) {
        this->Touch();
        Base::merge(std::forward<Other>(other));
    }
};

// A versioned vector. Its members can be written through what the
// non-const accessors give, so calling those counts as a change: a
// reference, pointer or iterator taken from them is used at once, never
// kept across a use of what was made from the vector.
template <class T>
class CVersionedVector : public CVersionedCommon<std::vector<T>> {
    using Base = std::vector<T>;
    using Common = CVersionedCommon<Base>;

public:
    using Common::Common;
    using Common::operator=;

    T& operator[](std::size_t i) {
        this->Touch();
        return Base::operator[](i);
    }
    const T& operator[](std::size_t i) const { return Base::operator[](i); }
    T& at(std::size_t i) {
        this->Touch();
        return Base::at(i);
    }
    const T& at(std::size_t i) const { return Base::at(i); }
    T& front() {
        this->Touch();
        return Base::front();
    }
    const T& front() const { return Base::front(); }
    T& back() {
        this->Touch();
        return Base::back();
    }
    const T& back() const { return Base::back(); }
    T* data() {
        this->Touch();
        return Base::data();
    }
    const T* data() const { return Base::data(); }
    auto begin() {
        this->Touch();
        return Base::begin();
    }
    auto begin() const { return Base::begin(); }
    auto end() {
        this->Touch();
        return Base::end();
    }
    auto end() const { return Base::end(); }
    auto rbegin() {
        this->Touch();
        return Base::rbegin();
    }
    auto rbegin() const { return Base::rbegin(); }
    auto rend() {
        this->Touch();
        return Base::rend();
    }
    auto rend() const { return Base::rend(); }

    template <class... Args>
    void assign(Args&&... args) {
        this->Touch();
        Base::assign(std::forward<Args>(args)...);
    }
    void assign(std::initializer_list<T> members) {
        this->Touch();
        Base::assign(members);
    }
    template <class... Args>
    void push_back(Args&&... args) {
        this->Touch();
        Base::push_back(std::forward<Args>(args)...);
    }
    template <class... Args>
    auto& emplace_back(Args&&... args) {
        this->Touch();
        return Base::emplace_back(std::forward<Args>(args)...);
    }
    void pop_back() {
        this->Touch();
        Base::pop_back();
    }
    template <class... Args>
    void resize(Args&&... args) {
        this->Touch();
        Base::resize(std::forward<Args>(args)...);
    }
};
