#pragma once
#include <string>

// The persistent share variables as the shell sees them: whether they
// changed since they were last read or written, and the share file. The
// script runtime installs the real store; without one there is nothing to
// keep and nothing is written.
class CShareStore {
public:
    virtual ~CShareStore() = default;
    virtual bool HasChanged() const = 0;
    // Writes the share file at an engine path: 0, or the writer's code.
    [[nodiscard]] virtual int Save(const std::string& path) = 0;
    // Reads it back: 0, or the reader's code.
    [[nodiscard]] virtual int Load(const std::string& path) = 0;
    // Reads the declarations (from the "System" archive when present) and
    // resets every variable to its declared start value.
    virtual void LoadDeclarations() {}
    virtual void ResetToStartValues() {}
};

// The installed store, or null. Not owned.
void SetShareStore(CShareStore* store);
CShareStore* GetShareStore();
