#include "core/CPath.h"

#include "core/BaseFolder.h"
#include "core/CBinaryStream.h"
#include "core/PathText.h"
#include "core/SjisString.h"

#include <mutex>

// The text never changes once a body exists; each derived text is computed
// on first request under the body's lock and never changed afterwards, so a
// reference handed out stays valid and unchanged for the body's life.
struct CPath::CBody {
    explicit CBody(std::string t) : text(std::move(t)) {}

    const std::string text;
    std::mutex mutex;
    bool hasFull = false, hasLower = false, hasRelative = false;
    std::string full, lower, relative;
};

// Every empty path shares one body: records carry many paths that are
// never set, and an empty text derives only empty texts, whatever the base
// folder.
CPath::CPath() {
    static const std::shared_ptr<CBody> empty = std::make_shared<CBody>(std::string());
    m_body = empty;
}
CPath::CPath(const char* text) : CPath() {
    if (text && *text) m_body = std::make_shared<CBody>(text);
}
CPath::CPath(const std::string& text) : CPath() {
    if (!text.empty()) m_body = std::make_shared<CBody>(text);
}

const std::string& CPath::GetText() const { return m_body->text; }

const std::string& CPath::GetFullString() const {
    std::lock_guard<std::mutex> lock(m_body->mutex);
    if (!m_body->hasFull) {
        m_body->full = MakeFullPath(m_body->text);
        m_body->hasFull = true;
    }
    return m_body->full;
}

const std::string& CPath::GetLowerString() const {
    const std::string& full = GetFullString();
    std::lock_guard<std::mutex> lock(m_body->mutex);
    if (!m_body->hasLower) {
        m_body->lower = SjisToLowerCopy(full);
        m_body->hasLower = true;
    }
    return m_body->lower;
}

const std::string& CPath::GetRelativeString() const {
    const std::string& full = GetFullString();
    std::lock_guard<std::mutex> lock(m_body->mutex);
    if (!m_body->hasRelative) {
        m_body->relative = full.empty() ? std::string() : MakeRelativePath(GetBaseFolder(), full);
        m_body->hasRelative = true;
    }
    return m_body->relative;
}

std::string CPath::GetKeyString() const { return SjisToLowerCopy(GetRelativeString()); }

std::string CPath::GetFileName() const { return GetFileNamePart(GetFullString()); }
std::string CPath::GetDirectory() const { return GetDirectoryPart(GetFullString()); }
std::string CPath::GetExtension() const { return ::GetExtension(GetFullString()); }

bool CPath::Equals(const CPath& other) const {
    return m_body == other.m_body || GetLowerString() == other.GetLowerString();
}

bool CPath::Contains(const CPath& other) const {
    return FullPathContains(GetFullString(), other.GetFullString());
}

void CPath::Serialize(CBinaryStream& stream) {
    if (stream.IsWriting()) {
        std::string relative = GetRelativeString();
        stream.TransferString(relative);
        return;
    }
    std::string text;
    stream.TransferString(text);
    *this = CPath(text);
}

bool IsRoot(const CPath& path) {
    int depth = 0;
    return CountPathDepth(path.GetFullString(), depth) == 0 && depth == 0;
}
