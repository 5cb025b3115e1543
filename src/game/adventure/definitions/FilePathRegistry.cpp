/*
 * Translates between row ids and row numbers, holds the pointer to the registry in use, and passes
 * seen and heard marks on to that registry's share data. GetFilePathRegistry gives the installed
 * registry, or a lazily made fallback while none is installed. The mark functions look the
 * registry up on each call and do nothing while it has no share data.
 */
#include "game/adventure/definitions/CFilePathRegistry.h"

#include <cstring>

namespace {

// Must keep the order of ERow: FindRow returns an index into this table, and Load casts it to
// ERow.
constexpr const char* kRowNames[CFileDefinitions::kRowCount] = {
    "ResourceBack", "ResourceChar", "ResourceSprite", "ResourceFace", "ResourceBGM", "ResourceSE",
    "Data", "Voice", "Char", "Style", "Window", "Episode", "GalleryGraphics", "GalleryMusic",
    "GalleryScene", "GalleryTrophy", "GalleryItemMix",
};

// Borrowed, so the installer keeps ownership.
CFilePathRegistry* g_installed = nullptr;

} // namespace

void CFileDefinitions::Clear() {
    for (CPath& row : m_rows) row = CPath();
}

// The comparison is exact, including case; an unknown id gives -1.
int CFileDefinitions::FindRow(const std::string& id) {
    for (int row = 0; row < kRowCount; ++row) {
        if (id == kRowNames[row]) return row;
    }
    return -1;
}

const char* CFileDefinitions::RowName(ERow row) { return kRowNames[row]; }

CFilePathRegistry::CFilePathRegistry() = default;

CFilePathRegistry::~CFilePathRegistry() {
    // Without this GetFilePathRegistry would hand out a destroyed registry.
    if (g_installed == this) g_installed = nullptr;
    files.Clear();
    adventure.Clear();
    voices.Clear();
    gallery.Clear();
}

const std::string& CFilePathRegistry::FindCharacterVoice(const std::string& character) const {
    return adventure.FindCharacter(character).voiceClass;
}

void SetFilePathRegistry(CFilePathRegistry* registry) { g_installed = registry; }

CFilePathRegistry& GetFilePathRegistry() {
    if (g_installed) return *g_installed;
    // Never destroyed: scenes still running at exit reach it.
    static CFilePathRegistry* s_registry = new CFilePathRegistry();
    return *s_registry;
}

void MarkGraphicsFileSeen(const CPath& path) {
    CFilePathRegistry& registry = GetFilePathRegistry();
    if (registry.share) MarkGraphicsFileUsed(*registry.share, registry.gallery, path);
}

void MarkGraphicsIdSeen(const std::string& id) {
    CFilePathRegistry& registry = GetFilePathRegistry();
    if (registry.share) MarkGraphicsIdUsed(*registry.share, registry.gallery, id);
}

void MarkMusicFileHeard(const CPath& path) {
    CFilePathRegistry& registry = GetFilePathRegistry();
    if (registry.share) MarkMusicFileUsed(*registry.share, registry.gallery, path);
}

void MarkMusicIdHeard(const std::string& id) {
    CFilePathRegistry& registry = GetFilePathRegistry();
    if (registry.share) MarkMusicIdUsed(*registry.share, registry.gallery, id);
}
