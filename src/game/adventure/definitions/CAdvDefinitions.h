#pragma once
#include "core/CPath.h"
#include "graphics/text/CTextStyle.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CCommand;
class CVoiceDefinitions;

constexpr int kAdvDefinitionsFile = 40045;

// A sound effect, a music or a message window: its id and its file (for a
// window, its picture).
struct CNamedPath {
    std::string id;
    CPath file;
};

// A text style of the story with the five layout numbers the text decors
// take beside it.
struct CStyleDefinition {
    std::string id;
    CTextStyle style;
    int32_t charSpace = 0;
    int32_t rubySize = 8;
    int32_t rubyOffset = 0;
    int32_t lineSpace = 8;
    int32_t lineMin = 0;
};

// A text, or the full path text of a picture (the flag on).
struct CTextOrPicture {
    std::string value;
    bool picture = false;
};

struct CCharacterDefinition {
    std::string id;
    std::string voiceClass; // a voice unit id
    CTextOrPicture messageName;
    std::string messageStyle;
    std::string textStyle;
    std::string balloonStyle;
    std::string balloonShape;
    CTextOrPicture logName;
};

struct CAdvEpisodeDefinition {
    std::string id;
    CTextOrPicture dataLogo;
    CTextOrPicture logLogo;
    int32_t symbol = 1; // 1 "Common", the only symbol
};

// The six tables the adventure compiler and player look up by id. Lookups
// of an id that is not defined are the "Internal Error" box (source 40045).
class CAdvDefinitions {
public:
    CAdvDefinitions();
    virtual ~CAdvDefinitions();
    CAdvDefinitions(const CAdvDefinitions&) = delete;
    CAdvDefinitions& operator=(const CAdvDefinitions&) = delete;

    void Clear();

    const CNamedPath& FindSE(const std::string& id) const;
    const CNamedPath& FindBGM(const std::string& id) const;
    const CStyleDefinition& FindStyle(const std::string& id) const;
    const CCharacterDefinition& FindCharacter(const std::string& id) const;
    const CNamedPath& FindMessageWindow(const std::string& id) const;
    const CAdvEpisodeDefinition& FindEpisode(const std::string& id) const;
    bool HasMessageWindow(const std::string& id) const { return windows.count(id) != 0; }
    bool HasCharacter(const std::string& id) const { return characters.count(id) != 0; }
    bool HasEpisode(const std::string& id) const { return episodes.count(id) != 0; }
    bool HasStyle(const std::string& id) const { return styles.count(id) != 0; }
    bool HasSE(const std::string& id) const { return se.count(id) != 0; }
    bool HasBGM(const std::string& id) const { return bgm.count(id) != 0; }

    // Validates the characters' voice classes; set before the files are read.
    const CVoiceDefinitions* voices = nullptr;
    std::map<std::string, std::unique_ptr<CNamedPath>> se;
    std::map<std::string, std::unique_ptr<CNamedPath>> bgm;
    std::map<std::string, std::unique_ptr<CStyleDefinition>> styles;
    std::map<std::string, std::unique_ptr<CCharacterDefinition>> characters;
    std::map<std::string, std::unique_ptr<CNamedPath>> windows;
    std::map<std::string, std::unique_ptr<CAdvEpisodeDefinition>> episodes;
};

// An entry reader: takes one row (the command named after the row's entry
// name, defaults added) with the current base folder, and answers whether
// the entry name is its own.
using DefinitionRowReader = bool (*)(CAdvDefinitions& owner, const CCommand& row, const std::string& baseFolder);

// Reads one definition file, handing each row to the entry reader. Every
// fault is a box of source 40045 naming the file and line.
void ReadDefinitionTable(const CPath& path, CAdvDefinitions& owner, DefinitionRowReader reader);

bool ReadStyleRow(CAdvDefinitions& owner, const CCommand& row, const std::string& baseFolder);
bool ReadSERow(CAdvDefinitions& owner, const CCommand& row, const std::string& baseFolder);
bool ReadBGMRow(CAdvDefinitions& owner, const CCommand& row, const std::string& baseFolder);
bool ReadCharacterRow(CAdvDefinitions& owner, const CCommand& row, const std::string& baseFolder);
bool ReadMessageWindowRow(CAdvDefinitions& owner, const CCommand& row, const std::string& baseFolder);
bool ReadEpisodeRow(CAdvDefinitions& owner, const CCommand& row, const std::string& baseFolder);

// A value with a single-byte "." names a picture: its resolved full path
// with the flag on; any other value stays a text.
CTextOrPicture ResolveTextOrPicture(const std::string& value, const std::string& baseFolder);

// The style every style row starts from: face "G", size 32, white, the
// table's typing and layout defaults.
CStyleDefinition DefaultStoryStyle();
