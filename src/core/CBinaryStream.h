#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

class CPath;

// An in-memory byte vector with a read cursor. Numbers travel as their raw
// little-endian bytes, texts as their bytes and a terminating 0 byte; nested
// objects follow in place with no length, tag or padding.
static_assert(std::endian::native == std::endian::little,
              "stored forms are little-endian and copied as raw bytes");

class CBinaryStream {
public:
    // `buffer` null: the stream uses its own vector. Otherwise it reads from
    // or appends to the given vector, which it does not own.
    explicit CBinaryStream(bool writing, std::vector<uint8_t>* buffer = nullptr);
    virtual ~CBinaryStream() = default;
    CBinaryStream(const CBinaryStream&) = delete;
    CBinaryStream& operator=(const CBinaryStream&) = delete;

    bool IsWriting() const { return m_writing; }
    bool IsReading() const { return !m_writing; }

    // Writing: appends `count` bytes. Reading: copies the next `count` bytes
    // or throws CException_IO when fewer remain. A count <= 0 does nothing.
    CBinaryStream& TransferBytes(void* data, int64_t count);

    // Appends bytes; on a reading stream this is an internal fault.
    CBinaryStream& WriteBytes(const void* data, int64_t count);

    // Writing: the text's bytes and a 0 byte. Reading: bytes up to the next
    // 0 byte (consumed, not stored); throws CException_IO when none follows.
    CBinaryStream& TransferString(std::string& text);

    // Transfers one arithmetic or enumeration field by its width in memory.
    // Inline: records are mostly such fields, one call each.
    template <class T>
    CBinaryStream& Transfer(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (m_writing) {
            const size_t at = m_buffer->size();
            m_buffer->resize(at + sizeof(T));
            std::memcpy(m_buffer->data() + at, &value, sizeof(T));
            return *this;
        }
        if (sizeof(T) > GetRemaining()) ThrowReadError();
        std::memcpy(&value, m_buffer->data() + m_readPosition, sizeof(T));
        m_readPosition += sizeof(T);
        return *this;
    }

    // Throws CException_IO naming the stream's file, or "Unknown".
    [[noreturn]] void ThrowReadError() const;

    // The full path of the file the bytes belong to, named by read failures.
    void SetPathText(std::string fullPath) { m_pathText = std::move(fullPath); m_hasPath = true; }
    void SetPath(const CPath& path);

    std::vector<uint8_t>& Buffer() { return *m_buffer; }
    const std::vector<uint8_t>& Buffer() const { return *m_buffer; }
    size_t GetReadPosition() const { return m_readPosition; }
    // Reading: the bytes left before the end (of the buffer, or of the
    // block being read).
    size_t GetRemaining() const { return ReadEnd() - m_readPosition; }

    // Reading a nested block in place: until EndBlock only the next `length`
    // bytes (at most the remaining ones) can be read, as if they were the
    // whole buffer. Returns what EndBlock needs to restore.
    size_t BeginBlock(size_t length);
    // Moves past the block, read to its end or not, and restores the end
    // before it.
    void EndBlock(size_t outerEnd);

private:
    size_t ReadEnd() const { return m_buffer->size() < m_readEnd ? m_buffer->size() : m_readEnd; }

    std::vector<uint8_t>* m_buffer;
    std::vector<uint8_t> m_ownBuffer;
    std::string m_pathText;
    bool m_hasPath = false;
    bool m_writing;
    size_t m_readPosition = 0;
    size_t m_readEnd = std::numeric_limits<size_t>::max(); // of the block being read
};
