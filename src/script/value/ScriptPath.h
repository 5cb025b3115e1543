#pragma once
#include "core/CSerializable.h"

#include <memory>
#include <string>

// The payload of path values: a handle whose copies share one body, so
// passing paths around never copies their text.
// TODO(#8): becomes the engine's CPath once that class is on this branch;
// until then this holder keeps the same operations (Assign, Equals, the full
// text and the stored relative text) on a plain text body.
class CScriptPath : public CSerializable {
public:
    CScriptPath() : m_body(std::make_shared<const std::string>()) {}
    explicit CScriptPath(std::string text) : m_body(std::make_shared<const std::string>(std::move(text))) {}
    CScriptPath(const CScriptPath&) = default;
    CScriptPath& operator=(const CScriptPath&) = default;

    // Takes the source's body; the old body is released.
    void Assign(const CScriptPath& source) { m_body = source.m_body; }
    // Same body, or equal texts ignoring the case of A to Z.
    bool Equals(const CScriptPath& other) const;
    const std::string& GetFullString() const { return *m_body; }
    const std::string& GetRelativeString() const { return *m_body; }
    // Number of handles sharing the body.
    long GetShareCount() const { return m_body.use_count(); }

    void Serialize(CBinaryStream& stream) override;

private:
    std::shared_ptr<const std::string> m_body;
};
