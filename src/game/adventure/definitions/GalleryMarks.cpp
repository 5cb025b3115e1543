// What the galleries track and the share data's marks of it.
#include "game/adventure/definitions/CGalleryDefinitions.h"
#include "game/campaign/CShareData.h"

namespace {

// An untracked key is dropped, so no mark is stored for things no gallery asks about. Marking the
// same key twice leaves one mark.
void MarkTracked(std::set<std::string>& marks, const std::set<std::string>& tracked, const std::string& key) {
    if (tracked.count(key)) marks.insert(key);
}

} // namespace

// Empties the entries and the tracked names only. The pointers to classes, variables and functions
// are left alone; LoadGalleryDefinitions sets them again after this call.
void CGalleryDefinitions::Clear() {
    graphics.clear();
    music.clear();
    scenes.clear();
    trophies.clear();
    itemMixes.clear();
    graphicsFiles.clear();
    graphicsIds.clear();
    musicFiles.clear();
    musicIds.clear();
}

bool CGalleryDefinitions::IsGraphicsFileTracked(const CPath& path) const {
    // The empty test spares building the key when nothing is tracked.
    return !graphicsFiles.empty() && graphicsFiles.count(path.GetKeyString()) != 0;
}

bool CGalleryDefinitions::IsMusicFileTracked(const CPath& path) const {
    return !musicFiles.empty() && musicFiles.count(path.GetKeyString()) != 0;
}

void MarkGraphicsIdUsed(CShareData& share, const CGalleryDefinitions& gallery, const std::string& id) {
    MarkTracked(share.graphicsIds, gallery.graphicsIds, id);
}

void MarkMusicIdUsed(CShareData& share, const CGalleryDefinitions& gallery, const std::string& id) {
    MarkTracked(share.musicIds, gallery.musicIds, id);
}

void MarkGraphicsFileUsed(CShareData& share, const CGalleryDefinitions& gallery, const CPath& path) {
    // The mark is stored under the same key string the tracking test uses, so both sets can be
    // compared directly.
    if (gallery.IsGraphicsFileTracked(path)) share.graphicsFiles.insert(path.GetKeyString());
}

void MarkMusicFileUsed(CShareData& share, const CGalleryDefinitions& gallery, const CPath& path) {
    if (gallery.IsMusicFileTracked(path)) share.musicFiles.insert(path.GetKeyString());
}
