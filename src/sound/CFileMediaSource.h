#pragma once
#include "core/CFile.h"
#include "core/CPath.h"
#include "platform/PlatformAviAudio.h"

// The engine's file layer as the bytes of a media file, so that members of
// packed archives play too.
class CFileMediaSource : public CMediaSource {
public:
    bool Open(const CPath& path) { return m_file.OpenStdio(path, "rb", true) == 0; }
    size_t Read(void* buffer, size_t bytes) override { return m_file.ReadStdio(buffer, bytes); }
    bool Seek(int64_t offset) override { return m_file.SeekStdio(offset); }
    int64_t Tell() override { return m_file.Tell(); }
    int64_t Size() override { return m_file.GetSize(); }

private:
    CFile m_file;
};
