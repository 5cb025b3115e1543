#pragma once
#include "core/CPath.h"
#include "script/runtime/CExprNode.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CAdvDefinitions;
class CDefTokenSource;
class CFunctionProvider;
class CResourceClassRegistry;
class CShareData;
class CVariableProvider;

constexpr int kGalleryDefinitionsFile = 40053;

// One picture of a graphics entry: a picture file (kind 1) or a resource
// class id (kind 0), shown unlocked by its condition when it has one.
struct CGalleryPicture {
    uint8_t kind = 0;
    bool conditional = false;
    std::string id;
    CPath file;
    CExpression condition;
};

struct CGraphicsGalleryEntry {
    std::string group = "Main";
    CPath thumbnail;
    std::vector<CGalleryPicture> pictures;
};

struct CMusicGalleryEntry {
    uint8_t logoKind = 0; // 1 picture, 0 text
    std::string logoText;
    CPath logoPicture;
    uint8_t soundKind = 0; // 1 file, 0 id
    std::string soundId;
    CPath soundFile;
    bool conditional = false;
    CExpression condition;
};

// Scene kinds by their words.
namespace scene_kind {
constexpr int32_t kQZR = 1, kAdvQZR = 2, kAdvMsg = 3, kMovie = 4, kScene = 5;
} // namespace scene_kind

struct CSceneGalleryEntry {
    CPath thumbnail;
    int32_t kind = 0;
    CPath file;
    std::string title;
    CExpression condition;
    uint32_t color = 0;
    uint32_t color2 = 0; // starts equal to color
};

// A trophy or an item mix.
struct CUnlockGalleryEntry {
    std::string id;
    bool useCondition = false;
    CExpression condition;
};

// What the gallery screens list, and which pictures and music the share
// data records the use of (only the tracked ones).
class CGalleryDefinitions {
public:
    virtual ~CGalleryDefinitions() = default;
    void Clear();

    void TrackGraphicsFile(const CPath& path) { graphicsFiles.insert(path.GetKeyString()); }
    void TrackMusicFile(const CPath& path) { musicFiles.insert(path.GetKeyString()); }
    bool IsGraphicsFileTracked(const CPath& path) const;
    bool IsMusicFileTracked(const CPath& path) const;

    // On only while an entry's condition runs once at load.
    bool collecting = false;
    CVariableProvider* variables = nullptr;
    CFunctionProvider* functions = nullptr;
    const CResourceClassRegistry* classes = nullptr;
    const CAdvDefinitions* adventure = nullptr;
    std::vector<CGraphicsGalleryEntry> graphics;
    std::vector<CMusicGalleryEntry> music;
    std::vector<CSceneGalleryEntry> scenes;
    std::vector<CUnlockGalleryEntry> trophies;
    std::vector<CUnlockGalleryEntry> itemMixes;
    // Path keys (lower-cased relative path texts) and ids.
    std::set<std::string> graphicsFiles;
    std::set<std::string> graphicsIds;
    std::set<std::string> musicFiles;
    std::set<std::string> musicIds;
};

// A row reader of one gallery file: reads one row from the source.
using GalleryRowReader = void (*)(CDefTokenSource& source, CGalleryDefinitions& gallery, const std::string& baseFolder);
// Reads one gallery file row by row; "#" lines are "base_path" directives.
void ReadGalleryFile(const CPath& path, GalleryRowReader reader, CGalleryDefinitions& gallery);
void ReadGraphicsGalleryRow(CDefTokenSource& source, CGalleryDefinitions& gallery, const std::string& baseFolder);
void ReadMusicGalleryRow(CDefTokenSource& source, CGalleryDefinitions& gallery, const std::string& baseFolder);
void ReadSceneGalleryRow(CDefTokenSource& source, CGalleryDefinitions& gallery, const std::string& baseFolder);
void ReadTrophyGalleryRow(CDefTokenSource& source, CGalleryDefinitions& gallery, const std::string& baseFolder);
void ReadItemMixGalleryRow(CDefTokenSource& source, CGalleryDefinitions& gallery, const std::string& baseFolder);

// Marks in the share data what a gallery tracks, and only that: an id when
// the tracked ids hold it, a file when the tracked files hold its key.
void MarkGraphicsIdUsed(CShareData& share, const CGalleryDefinitions& gallery, const std::string& id);
void MarkMusicIdUsed(CShareData& share, const CGalleryDefinitions& gallery, const std::string& id);
void MarkGraphicsFileUsed(CShareData& share, const CGalleryDefinitions& gallery, const CPath& path);
void MarkMusicFileUsed(CShareData& share, const CGalleryDefinitions& gallery, const CPath& path);
