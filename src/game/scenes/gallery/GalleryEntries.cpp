/*
 * Builds the entries a gallery visit shows from the definitions and the share data's records, and
 * answers for their number, pages, locks and completion rate. CGalleryEntries::Build clears the
 * old state, stores the page sizes, then runs the four builders, which fill the entry lists and
 * the shared `counts`. An entry opens by its own condition or else by a record in the share data.
 * The entries are plain copies, so records that change later show only after another Build. The
 * free functions below do the group, class and page arithmetic the builders and queries rest on.
 */
#include "game/scenes/gallery/GalleryEntries.h"

#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "game/adventure/definitions/CAdvDefinitions.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/CGalleryDefinitions.h"
#include "game/api/GameDataContext.h"
#include "game/adventure/definitions/CResourceClassRegistry.h"
#include "game/campaign/CShareData.h"

#include <algorithm>

namespace {

// The cause is set before the throw so that it is in place when the error is raised. As this does
// not return, BuildGraphics can use the group index and the picture pointer right after its
// checks.
[[noreturn]] void GalleryFault(int line, const std::string& cause) {
    SetErrorCause(cause);
    ThrowFatalError(kGallerySceneFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

bool Holds(const std::set<std::string>& set, const std::string& key) { return set.count(key) != 0; }

// `kind` is written before the test, so a caller that gets null can still name the kind it met.
// The cast to CResourceImage rests on that test, which lets through images and frames alone.
const CPath* PictureOf(const CResourceEntry* entry, int32_t& kind) {
    if (!entry) return nullptr;
    kind = entry->Kind();
    if (kind != CResourceEntry::kImage && kind != CResourceEntry::kFrame) return nullptr;
    return &static_cast<const CResourceImage*>(entry)->picture;
}

// An entry opens with its first unlocked picture. A definition of 5 pictures with 2 unlocked gives
// an open entry with 2 paths, picturesUnlocked 2 and pictureTotal 5.
void BuildGraphics(CGalleryEntries& entries, const CGallerySources& sources) {
    entries.graphics.assign(GalleryGroupNames().size(), {});
    CGalleryKindCount& count = entries.counts[kGalleryGraphics];
    for (const CGraphicsGalleryEntry& definition : sources.definitions->graphics) {
        const int32_t group = FindGalleryGroup(definition.group);
        if (group < 0) GalleryFault(1491, "the graphics group \"" + definition.group + "\" is not a character group");
        CGalleryGraphicsEntry entry;
        for (const CGalleryPicture& picture : definition.pictures) {
            bool unlocked = false;
            // A condition takes the place of the records: when a picture has one, the share data
            // is not asked. Otherwise a file is looked up by its key string and a class by its id.
            if (picture.conditional) unlocked = sources.condition(picture.condition, 1509);
            else if (picture.kind == 1) unlocked = Holds(sources.share->graphicsFiles, picture.file.GetKeyString());
            else unlocked = Holds(sources.share->graphicsIds, picture.id);
            if (!unlocked) continue;
            ++entry.picturesUnlocked;
            if (picture.kind == 1) {
                entry.pictures.push_back(picture.file);
                continue;
            }
            int32_t kind = 0;
            // Only unlocked ids come this far, so an id that is no picture class raises its fault
            // once the picture is unlocked, not before. An unset classPicture ends in the same
            // fault.
            const CPath* file = sources.classPicture ? sources.classPicture(picture.id, kind) : nullptr;
            if (!file) {
                GalleryFault(1553, "the graphics id \"" + picture.id + "\" is not a picture class (kind " +
                                       std::to_string(kind) + ")");
            }
            entry.pictures.push_back(*file);
        }
        entry.unlocked = entry.picturesUnlocked > 0;
        entry.thumbnail = definition.thumbnail;
        entry.pictureTotal = static_cast<int32_t>(std::min<size_t>(definition.pictures.size(), INT32_MAX));
        // These counts are per entry and not per picture; RateCounts adds up the pictures by
        // itself.
        ++count.total;
        if (entry.unlocked) ++count.valid;
        entries.graphics[static_cast<size_t>(group)].push_back(std::move(entry));
    }
}

// The unlock test and the path are worked out separately, so a locked track still carries its
// music path.
void BuildMusic(CGalleryEntries& entries, const CGallerySources& sources) {
    CGalleryKindCount& count = entries.counts[kGalleryMusic];
    for (const CMusicGalleryEntry& definition : sources.definitions->music) {
        CGalleryMusicEntry entry;
        if (definition.conditional) entry.unlocked = sources.condition(definition.condition, 1594);
        else if (definition.soundKind == 1) entry.unlocked = Holds(sources.share->musicFiles, definition.soundFile.GetKeyString());
        else entry.unlocked = Holds(sources.share->musicIds, definition.soundId);
        if (definition.soundKind == 1) entry.music = definition.soundFile;
        else if (sources.adventure && sources.adventure->HasBGM(definition.soundId))
            entry.music = sources.adventure->FindBGM(definition.soundId).file;
        entry.logoIsPicture = definition.logoKind == 1;
        if (entry.logoIsPicture) entry.logoPicture = definition.logoPicture;
        else entry.logoText = definition.logoText;
        ++count.total;
        if (entry.unlocked) ++count.valid;
        entries.music.push_back(std::move(entry));
    }
}

void BuildScenes(CGalleryEntries& entries, const CGallerySources& sources) {
    CGalleryKindCount& count = entries.counts[kGalleryScene];
    for (const CSceneGalleryEntry& definition : sources.definitions->scenes) {
        CGallerySceneEntry entry;
        // A scene without a condition is open from the start, and the evaluator is not called with
        // an empty expression.
        entry.unlocked = definition.condition.IsEmpty() || sources.condition(definition.condition, 1659);
        entry.kind = definition.kind;
        entry.thumbnail = definition.thumbnail;
        entry.script = definition.file;
        entry.secondText = definition.title;
        entry.startColor = definition.color;
        entry.returnColor = definition.color2;
        ++count.total;
        if (entry.unlocked) ++count.valid;
        entries.scenes.push_back(std::move(entry));
    }
}

void BuildTrophies(CGalleryEntries& entries, const CGallerySources& sources) {
    CGalleryKindCount& count = entries.counts[kGalleryTrophy];
    for (const CUnlockGalleryEntry& definition : sources.definitions->trophies) {
        CGalleryTrophyEntry entry;
        entry.id = definition.id;
        // With useCondition the condition alone decides, even for a trophy that the share data
        // already holds.
        entry.unlocked = definition.useCondition ? sources.condition(definition.condition, 1706)
                                                 : sources.share->collection.trophies.count(definition.id) != 0;
        ++count.total;
        if (entry.unlocked) ++count.valid;
        entries.trophies.push_back(std::move(entry));
    }
}

} // namespace

CFilePathRegistry& CurrentStory() {
    CFilePathRegistry* story = HasGameData() ? GetGameData().FindStory() : nullptr;
    return story ? *story : GetFilePathRegistry();
}

const std::vector<std::string>& GalleryGroupNames() {
    static const std::vector<std::string> names{"Main"};
    return names;
}

// The index found here is also the index into CGalleryEntries::graphics, which gets one list for
// each name in the same order.
int32_t FindGalleryGroup(const std::string& name) {
    const auto& names = GalleryGroupNames();
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : static_cast<int32_t>(found - names.begin());
}

// The search goes through back classes, sprite classes, then each owner's character and face
// classes, and the first class with the id decides. If that one is not an image or frame, the
// result is null with its kind in `kind`, and later classes are not tried. A `kind` still 0 comes
// from the reset at the top.
const CPath* FindGalleryClassPicture(const CResourceClassRegistry& classes, const std::string& id, int32_t& kind) {
    kind = 0;
    for (const CResourceEntry* entry : {classes.FindBackClass(id), classes.FindSpriteClass(id)}) {
        if (entry) return PictureOf(entry, kind);
    }
    for (const auto* owners : {&classes.CharClasses(), &classes.FaceClasses()}) {
        for (const auto& [owner, map] : *owners) {
            const auto found = map.find(id);
            if (found != map.end()) return PictureOf(found->second.get(), kind);
        }
    }
    return nullptr;
}

int32_t GalleryPageCount(size_t entries, int32_t perPage) {
    const size_t size = static_cast<size_t>(std::max(perPage, 1));
    // Rounds up: 13 entries at 6 a page give 18 / 6 = 3 pages. No entries give 5 / 6 = 0, which
    // the clamp lifts to one empty page.
    const size_t pages = (entries + size - 1) / size;
    return static_cast<int32_t>(std::clamp<size_t>(pages, 1, INT32_MAX));
}

int32_t GalleryRatePercent(int64_t now, int64_t total) {
    // Settles 0 of 0 before the division. Below, 1 of 300 is 0.33 and shows as 1, while 199 of 200
    // is 99.5 and is cut to 99.
    if (now == total || total <= 0) return 100;
    const double x = static_cast<double>(now) * 100.0 / static_cast<double>(total);
    if (x > 0.0 && x <= 1.0) return 1;
    return static_cast<int32_t>(std::clamp(x, 0.0, 100.0));
}

void CGalleryEntries::Clear() {
    graphics.clear();
    music.clear();
    scenes.clear();
    trophies.clear();
    counts = {};
}

// The page sizes must follow Clear, which resets them to 1 along with the counts. Without
// definitions or share data the group lists and page sizes are still set, so each kind answers
// with one empty page.
void CGalleryEntries::Build(const CGallerySources& sources) {
    Clear();
    for (int32_t kind = 0; kind < kGalleryKindCount; ++kind) counts[kind].perPage = std::max(sources.perPage[kind], 1);
    graphics.assign(GalleryGroupNames().size(), {});
    if (!sources.definitions || !sources.share) return;
    BuildGraphics(*this, sources);
    BuildMusic(*this, sources);
    BuildScenes(*this, sources);
    BuildTrophies(*this, sources);
}

// A group out of range or an unknown kind counts as empty, which the page and lock queries below
// rely on.
size_t CGalleryEntries::EntryCount(int32_t kind, int32_t group) const {
    switch (kind) {
    case kGalleryGraphics:
        return group >= 0 && static_cast<size_t>(group) < graphics.size() ? graphics[static_cast<size_t>(group)].size()
                                                                            : 0;
    case kGalleryMusic: return music.size();
    case kGalleryScene: return scenes.size();
    case kGalleryTrophy: return trophies.size();
    default: return 0;
    }
}

int32_t CGalleryEntries::PageCount(int32_t kind, int32_t group) const {
    if (kind < 0 || kind >= kGalleryKindCount) return 1;
    return GalleryPageCount(EntryCount(kind, group), counts[kind].perPage);
}

bool CGalleryEntries::IsUnlocked(int32_t kind, int32_t group, int32_t index) const {
    // EntryCount gives 0 for a bad group or kind, so this one test also guards the indexing below
    // and leaves only trophies for the default case.
    if (index < 0 || static_cast<size_t>(index) >= EntryCount(kind, group)) return false;
    const auto i = static_cast<size_t>(index);
    switch (kind) {
    case kGalleryGraphics: return graphics[static_cast<size_t>(group)][i].unlocked;
    case kGalleryMusic: return music[i].unlocked;
    case kGalleryScene: return scenes[i].unlocked;
    default: return trophies[i].unlocked;
    }
}

// For Graphics, entries with 2 of 5 and 0 of 3 pictures give 2 of 8, where `counts` would say 1 of
// 2. An unknown kind leaves both at 0.
void CGalleryEntries::RateCounts(int32_t kind, int64_t& now, int64_t& total) const {
    now = total = 0;
    if (kind == kGalleryGraphics) {
        for (const auto& list : graphics) {
            for (const CGalleryGraphicsEntry& entry : list) {
                now += entry.picturesUnlocked;
                total += entry.pictureTotal;
            }
        }
        return;
    }
    if (kind < 0 || kind >= kGalleryKindCount) return;
    now = counts[kind].valid;
    total = counts[kind].total;
}
