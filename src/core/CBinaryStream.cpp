/*
 * One direction flag picks between appending to the vector and copying out at a cursor, so one
 * list of transfer calls can both write and read a stored form. Reads are measured against the
 * nearer of the vector's end and the current block's end, and a short one throws with the path
 * given by SetPath. BeginBlock and EndBlock come in pairs and may nest, the outer end being kept
 * by the caller in between.
 */
#include "core/CBinaryStream.h"

#include "core/CException.h"
#include "core/CPath.h"
#include "core/ErrorBox.h"

#include <algorithm>
#include <cstring>

CBinaryStream::CBinaryStream(bool writing, std::vector<uint8_t>* buffer)
    : m_buffer(buffer ? buffer : &m_ownBuffer), m_writing(writing) {}

void CBinaryStream::SetPath(const CPath& path) { SetPathText(path.GetFullString()); }

CBinaryStream& CBinaryStream::TransferBytes(void* data, int64_t count) {
    if (count <= 0) return *this;
    if (m_writing) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_buffer->insert(m_buffer->end(), bytes, bytes + count);
        return *this;
    }
    if (static_cast<uint64_t>(count) > GetRemaining()) ThrowReadError();
    std::memcpy(data, m_buffer->data() + m_readPosition, static_cast<size_t>(count));
    m_readPosition += static_cast<size_t>(count);
    return *this;
}

CBinaryStream& CBinaryStream::WriteBytes(const void* data, int64_t count) {
    if (!m_writing) {
        ThrowFatalError(10153, 103, 0, "Internal Error", "内部で不正な処理を行いました");
    }
    if (count <= 0) return *this;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_buffer->insert(m_buffer->end(), bytes, bytes + count);
    return *this;
}

CBinaryStream& CBinaryStream::TransferString(std::string& text) {
    if (m_writing) {
        m_buffer->insert(m_buffer->end(), text.begin(), text.end());
        m_buffer->push_back(0);
        return *this;
    }
    text.clear();
    const uint8_t* begin = m_buffer->data() + m_readPosition;
    const size_t remaining = GetRemaining();
    const void* zero = remaining ? std::memchr(begin, 0, remaining) : nullptr;
    if (!zero) {
        // The bytes taken before the failure stay in the text.
        text.assign(reinterpret_cast<const char*>(begin), remaining);
        // The cursor goes to the end too, so a caller that catches the exception finds nothing
        // left to read.
        m_readPosition = ReadEnd();
        ThrowReadError();
    }
    const size_t length = static_cast<const uint8_t*>(zero) - begin;
    text.assign(reinterpret_cast<const char*>(begin), length);
    m_readPosition += length + 1;
    return *this;
}

size_t CBinaryStream::BeginBlock(size_t length) {
    const size_t outerEnd = m_readEnd;
    // Capped by what remains, so an inner block cannot reach past its outer one: at position 10
    // with 40 bytes left, a length of 100 gives the end 50.
    m_readEnd = m_readPosition + std::min(length, GetRemaining());
    return outerEnd;
}

void CBinaryStream::EndBlock(size_t outerEnd) {
    // Must run before the outer end is restored, because ReadEnd still has to answer this block's
    // end.
    m_readPosition = ReadEnd();
    m_readEnd = outerEnd;
}

void CBinaryStream::ThrowReadError() const {
    throw CException_IO(std::string("ファイルの読み込みに失敗しました\n") +
                        (m_hasPath ? m_pathText : std::string("Unknown")));
}
