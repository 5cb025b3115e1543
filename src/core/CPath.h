#pragma once
#include "core/CSerializable.h"

#include <memory>
#include <string>

// A file name as the engine's data and scripts write it (Shift-JIS, "\"
// separated, usually relative to the base folder). Copies share one body, so
// passing paths around is cheap, and each derived text is computed once per
// body. Derived texts are not refreshed when the base folder changes: it is
// set once at start, before the first path is resolved.
class CPath : public CSerializable {
public:
    CPath();
    CPath(const char* text);        // NOLINT: paths are written as texts everywhere
    CPath(const std::string& text); // NOLINT
    CPath(const CPath& other) = default;
    CPath& operator=(const CPath& other) = default;
    ~CPath() override = default;

    // Takes the other path's body; assigning a path to itself changes nothing.
    void Assign(const CPath& source) { *this = source; }

    const std::string& GetText() const;
    bool IsEmpty() const { return GetText().empty(); }

    const std::string& GetFullString() const;     // MakeFullPath of the text
    const std::string& GetLowerString() const;    // the full text lower-cased
    const std::string& GetRelativeString() const; // relative to the base folder
    std::string GetKeyString() const;             // the relative text lower-cased

    std::string GetFileName() const;  // file name with extension
    std::string GetDirectory() const; // the full text's folder, no trailing "\"
    std::string GetExtension() const; // lower-cased, without the dot

    // Same body, or equal lower-cased full texts.
    bool Equals(const CPath& other) const;
    // True when `other` is this path or lies below it. An empty path
    // contains nothing.
    bool Contains(const CPath& other) const;

    // The relative text as a zero-terminated text; reading takes a new body.
    void Serialize(CBinaryStream& stream) override;

private:
    struct CBody;
    std::shared_ptr<CBody> m_body;
};

// True when the full text is a drive or share root (depth 0).
bool IsRoot(const CPath& path);
