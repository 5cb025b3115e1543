#pragma once
#include "core/CPath.h"
#include "game/adventure/definitions/CAdvDefinitions.h"
#include "game/adventure/definitions/CGalleryDefinitions.h"
#include "game/adventure/definitions/CVoiceDefinitions.h"
#include "game/defs/CDefinitionDatabase.h"
#include "script/runtime/ShareVariables.h"
#include "script/value/CScriptStruct.h"

#include <string>

class CFunctionProvider;
class CPlayRecord;
class CResourceClassRegistry;
class CShareData;
class CVariableProvider;

constexpr int kFilePathFile = 40051;
constexpr int kVariableScopesFile = 40049;

// The rows of "FilePath.txt": one file per row id, empty when not given.
class CFileDefinitions {
public:
    enum ERow : int {
        kResourceBack, kResourceChar, kResourceSprite, kResourceFace, kResourceBGM, kResourceSE, kData, kVoice,
        kChar, kStyle, kWindow, kEpisode, kGalleryGraphics, kGalleryMusic, kGalleryScene, kGalleryTrophy,
        kGalleryItemMix, kRowCount
    };
    virtual ~CFileDefinitions() = default;
    // Reads one index file into the table; a row already holding a path is
    // the repeated-row box, so the table is emptied before a load.
    void Load(const CPath& path);
    void Clear();
    const CPath& Get(ERow row) const { return m_rows[row]; }
    void Set(ERow row, const CPath& path) { m_rows[row] = path; }
    // The row of an id ("ResourceBack" …), -1 for any other text.
    static int FindRow(const std::string& id);
    static const char* RowName(ERow row);

private:
    CPath m_rows[kRowCount];
};

// Everything the story mode reads at start-up from "FilePath.txt": the rows,
// the three variable scopes of the Data file, the adventure, voice and
// gallery definitions, and the game's definitions database.
class CFilePathRegistry {
public:
    CFilePathRegistry();
    virtual ~CFilePathRegistry();
    CFilePathRegistry(const CFilePathRegistry&) = delete;
    CFilePathRegistry& operator=(const CFilePathRegistry&) = delete;

    // The adventure definitions' character `character` speaks with this
    // voice unit; an undefined character is their "Internal Error".
    const std::string& FindCharacterVoice(const std::string& character) const;

    const CResourceClassRegistry* classes = nullptr;
    // Where pictures and music shown are marked for the galleries (the
    // run's share data), or null.
    CShareData* share = nullptr;
    CVariableProvider* variables = nullptr;
    CFunctionProvider* functions = nullptr;
    CFileDefinitions files;
    // The share and play scopes, as the share data and play records take them.
    CPersistentDeclarations scopes;
    CScriptStruct temp;
    CAdvDefinitions adventure;
    CVoiceDefinitions voices;
    CGalleryDefinitions gallery;
    CDefinitionDatabase definitions;
};

// The run's registry: the one installed (the run's game data holds it), else
// one made on first use and kept to the end. Null uninstalls.
CFilePathRegistry& GetFilePathRegistry();
void SetFilePathRegistry(CFilePathRegistry* registry);

// Marks through the installed registry's share data (nothing without one):
// only what its galleries track.
void MarkGraphicsFileSeen(const CPath& path);
void MarkGraphicsIdSeen(const std::string& id);
void MarkMusicFileHeard(const CPath& path);
void MarkMusicIdHeard(const std::string& id);

// The index read at start-up: "ZELTolvane/Event/FilePath.txt" when it can be
// opened, else "ZELEvent/Define/FilePath.txt".
CPath FindFilePathIndex();

// The start-up load on `registry`: the index, the scopes (then the share
// data and play record reset from them, when given), the voices and the six
// tables. Every fault is a box naming file and line.
void LoadFilePathRegistry(CFilePathRegistry& registry, CShareData* share, CPlayRecord* play);
// Reads the index and the voice file alone into `registry`, for a load of
// the definition files without the rest of the story (their voice sets name
// the story's voice units). A folder whose index cannot be opened leaves
// the voices empty; every other fault is the file's box.
void LoadStoryVoices(CFilePathRegistry& registry);
// Empties the three scopes and reads the Data file into them.
void LoadVariableScopes(CFilePathRegistry& registry, const CPath& path);
// Keeps the references, empties the galleries and reads the five gallery
// rows' files in order.
void LoadGalleryDefinitions(CFilePathRegistry& registry, const CResourceClassRegistry* classes,
                            CVariableProvider* variables, CFunctionProvider* functions);
