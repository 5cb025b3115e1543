#pragma once
#include <cstddef>
#include <cstdint>

// Little-endian loads for the picture readers. Callers check the bounds first.
namespace imagebytes {
inline uint32_t U16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
inline uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }
inline int32_t S32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
inline void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}
// True when [offset, offset + length) lies inside a buffer of `size` bytes.
inline bool Fits(size_t size, size_t offset, size_t length) { return offset <= size && length <= size - offset; }

inline uint32_t Bgr(uint32_t b, uint32_t g, uint32_t r) { return b | g << 8 | r << 16; }
// A 5-bit channel widened to 8 bits so that 31 becomes 255.
inline uint32_t Widen5(uint32_t c) { return (c << 3) | (c >> 2); }
inline uint32_t From555(uint32_t v) { return Bgr(Widen5(v & 31), Widen5((v >> 5) & 31), Widen5((v >> 10) & 31)); }
} // namespace imagebytes
