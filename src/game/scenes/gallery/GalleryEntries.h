#pragma once
#include "core/CPath.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CAdvDefinitions;
class CExpression;
class CFilePathRegistry;
class CGalleryDefinitions;
class CResourceClassRegistry;
class CShareData;

// Source-file number of the gallery's own faults.
constexpr int kGallerySceneFile = 40236;

// The four collections, in the order of the gallery's mode indices.
enum EGalleryKind : int32_t { kGalleryGraphics = 0, kGalleryMusic = 1, kGalleryScene = 2, kGalleryTrophy = 3 };
constexpr int32_t kGalleryKindCount = 4;

struct CGalleryGraphicsEntry {
    bool unlocked = false;
    CPath thumbnail;
    std::vector<CPath> pictures; // the unlocked ones, in definition order
    int32_t pictureTotal = 0;
    int32_t picturesUnlocked = 0;
};

struct CGalleryMusicEntry {
    bool unlocked = false;
    bool logoIsPicture = false;
    std::string logoText;
    CPath logoPicture;
    CPath music;
};

struct CGallerySceneEntry {
    bool unlocked = false;
    int32_t kind = 0; // 1 "QZR" .. 5 "Scene"
    CPath thumbnail;
    CPath script;
    std::string secondText;
    uint32_t startColor = 0;
    uint32_t returnColor = 0;
};

struct CGalleryTrophyEntry {
    bool unlocked = false;
    std::string id;
};

struct CGalleryKindCount {
    int32_t valid = 0;
    int32_t total = 0;
    int32_t perPage = 1;
};

// What decides the entries: the gallery definitions, the share data's
// records, the picture classes and music ids of the story, and how an
// unlock condition is evaluated (it must give a bool; `line` names the
// kind's fault).
struct CGallerySources {
    const CGalleryDefinitions* definitions = nullptr;
    const CShareData* share = nullptr;
    const CAdvDefinitions* adventure = nullptr;
    std::function<bool(const CExpression& condition, int line)> condition;
    // The picture of a class id (null when no class has it; `kind` gets the
    // class's kind).
    std::function<const CPath*(const std::string& id, int32_t& kind)> classPicture;
    // The script's page sizes, in kind order.
    std::array<int32_t, kGalleryKindCount> perPage{1, 1, 1, 1};
};

// The entries one gallery visit shows, built from the sources; the graphics
// entries are listed by character group (only "Main", index 0, exists).
class CGalleryEntries {
public:
    void Clear();
    void Build(const CGallerySources& sources);

    // The page count of a kind (for Graphics: of `group`), at least 1.
    int32_t PageCount(int32_t kind, int32_t group) const;
    // Entries of a kind (for Graphics: of `group`).
    size_t EntryCount(int32_t kind, int32_t group) const;
    bool IsUnlocked(int32_t kind, int32_t group, int32_t index) const;
    // The Graphics rate counts pictures, the other kinds entries.
    void RateCounts(int32_t kind, int64_t& now, int64_t& total) const;

    std::vector<std::vector<CGalleryGraphicsEntry>> graphics;
    std::vector<CGalleryMusicEntry> music;
    std::vector<CGallerySceneEntry> scenes;
    std::vector<CGalleryTrophyEntry> trophies;
    std::array<CGalleryKindCount, kGalleryKindCount> counts{};
};

// Pages for `entries` at `perPage` a page: at least 1; a page size below 1
// counts as 1.
int32_t GalleryPageCount(size_t entries, int32_t perPage);
// The completion rate shown: 100 only when complete (0 of 0 too), at least
// 1 once anything is unlocked, else the floor of the percentage.
int32_t GalleryRatePercent(int64_t now, int64_t total);
// The character groups' names by index ("Main" first).
const std::vector<std::string>& GalleryGroupNames();
// The group's index, or -1.
int32_t FindGalleryGroup(const std::string& name);
// The picture a class id of the story stands for (an image or frame of any
// resource class file); null when no class of that id exists; `kind` gets
// the class's kind.
const CPath* FindGalleryClassPicture(const CResourceClassRegistry& classes, const std::string& id, int32_t& kind);
// The story definitions the screens read: the game data's, else the run's
// registry.
CFilePathRegistry& CurrentStory();
