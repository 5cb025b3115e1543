#pragma once
// FFmpeg's view of a CMediaSource: a demuxer of one fixed container reading
// through our own I/O callbacks, so that no protocol is ever opened.
#include "platform/PlatformAviAudio.h"

extern "C" {
#include <libavformat/avformat.h>
}

class CMediaInput {
public:
    CMediaInput() = default;
    ~CMediaInput();
    CMediaInput(const CMediaInput&) = delete;
    CMediaInput& operator=(const CMediaInput&) = delete;

    // Opens `source` (borrowed) as `container` ("avi", "mpeg") and reads the
    // stream information. False when it is not such a file.
    bool Open(CMediaSource* source, const char* container);
    AVFormatContext* Format() const { return m_format; }

private:
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
};
