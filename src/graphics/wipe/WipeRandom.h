#pragma once
#include <algorithm>
#include <cstdint>

// The engine's generator (CRandom: the same seeding, the same sequence of
// 31-bit draws) made for the patterns that draw one number per pixel or
// block: each turn of its state makes 624 draws at once on the current
// vector level, and a draw is then one read.
class CWipeRandom {
public:
    static constexpr int32_t kStateSize = 624;

    // As CRandom::Seed: the next draw turns the state.
    void Seed(uint32_t seed);
    // 0 .. 2147483647. A generator never seeded seeds itself with 4357 first.
    int32_t Next() {
        if (m_index >= kStateSize) Turn();
        return m_words[m_index++];
    }
    void Skip() {
        if (m_index >= kStateSize) Turn();
        ++m_index;
    }
    // The next draws in a run, at most `n` (n >= 1) and at least one: points
    // `words` at them and returns how many were taken.
    int32_t Take(int32_t n, const int32_t*& words) {
        if (m_index >= kStateSize) Turn();
        const int32_t count = std::min(n, kStateSize - m_index);
        words = m_words + m_index;
        m_index += count;
        return count;
    }

    // Moves on by n draws (none when n <= 0).
    void Skip(int64_t n);
    // The next n draws into `out`.
    void Read(int32_t* out, int64_t n);

private:
    static constexpr int32_t kUnseeded = kStateSize + 1;
    void Turn();

    alignas(32) uint32_t m_state[kStateSize] = {};
    alignas(32) int32_t m_words[kStateSize] = {};
    int32_t m_index = kUnseeded;
};
