#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// MD5 message digest (RFC 1321). Names of archive members are keyed by it;
// it serves as a name hash here, not as a security measure.
class CMd5 {
public:
    using Digest = std::array<uint8_t, 16>;

    CMd5();
    void Update(const void* data, size_t size);
    Digest Final(); // the object must not be updated afterwards

    static Digest Of(const void* data, size_t size);
    static Digest Of(const std::string& text) { return Of(text.data(), text.size()); }

private:
    void Block(const uint8_t* block);

    uint32_t m_state[4];
    uint64_t m_length = 0; // bytes so far
    uint8_t m_buffer[64];
    size_t m_buffered = 0;
};

// 32 lower-case hexadecimal digits, "%02x" per byte in order.
std::string Md5Hex(const CMd5::Digest& digest);
