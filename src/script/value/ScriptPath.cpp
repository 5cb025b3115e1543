/*
 * Compares path texts without regard to ASCII case and stores or restores them.
 */
#include "script/value/ScriptPath.h"

#include "core/CBinaryStream.h"

namespace {
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
} // namespace

bool CScriptPath::Equals(const CScriptPath& other) const {
    if (m_body == other.m_body) return true;
    const std::string& a = *m_body;
    const std::string& b = *other.m_body;
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

void CScriptPath::Serialize(CBinaryStream& stream) {
    std::string text = GetRelativeString();
    stream.TransferString(text);
    // Copies share the const body, so reading installs a new one; other handles keep the old text.
    if (stream.IsReading()) m_body = std::make_shared<const std::string>(std::move(text));
}
