#pragma once
#include "engine/CShareStore.h"

// The share store over the script runtime's persistent variables: the
// declarations of "System/Data.def" and the live share table.
class CScriptShareStore : public CShareStore {
public:
    bool HasChanged() const override;
    [[nodiscard]] int Save(const std::string& path) override;
    [[nodiscard]] int Load(const std::string& path) override;
    void LoadDeclarations() override;
    void ResetToStartValues() override;
};

// Installs a store for as long as it lives, then none.
class CShareStoreScope {
public:
    explicit CShareStoreScope(CShareStore& store) { SetShareStore(&store); }
    ~CShareStoreScope() { SetShareStore(nullptr); }
    CShareStoreScope(const CShareStoreScope&) = delete;
    CShareStoreScope& operator=(const CShareStoreScope&) = delete;
};
