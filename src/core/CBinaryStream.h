#pragma once
#include <bit>
#include <cstdint>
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
    template <class T>
    CBinaryStream& Transfer(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return TransferBytes(&value, sizeof(T));
    }

    // Throws CException_IO naming the stream's file, or "Unknown".
    [[noreturn]] void ThrowReadError() const;

    // The full path of the file the bytes belong to, named by read failures.
    void SetPathText(std::string fullPath) { m_pathText = std::move(fullPath); m_hasPath = true; }
    void SetPath(const CPath& path);

    std::vector<uint8_t>& Buffer() { return *m_buffer; }
    const std::vector<uint8_t>& Buffer() const { return *m_buffer; }
    size_t GetReadPosition() const { return m_readPosition; }
    size_t GetRemaining() const { return m_buffer->size() - m_readPosition; }

private:
    std::vector<uint8_t>* m_buffer;
    std::vector<uint8_t> m_ownBuffer;
    std::string m_pathText;
    bool m_hasPath = false;
    bool m_writing;
    size_t m_readPosition = 0;
};
