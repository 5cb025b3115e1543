#pragma once
// What the adventure compiler reads of the story definitions (characters,
// resource classes, episodes, sound ids), as one small interface: the
// registry answers in the program, tables answer in tests.
#include "core/CPath.h"

#include <string>

// The story definitions a compile checks names against.
class CAdvStoryLookup {
public:
    virtual ~CAdvStoryLookup() = default;
    virtual bool IsCharacter(const std::string& id) const = 0;
    virtual bool IsEpisode(const std::string& id) const = 0;
    virtual bool IsBackClass(const std::string& name) const = 0;
    virtual bool IsSpriteClass(const std::string& name) const = 0;
    virtual bool IsCharClass(const std::string& id, const std::string& name) const = 0;
    virtual bool IsFaceClass(const std::string& id, const std::string& name) const = 0;
    // The file of a music or sound-effect id; an unknown id (the empty one
    // included) is the definitions' own fatal box.
    virtual CPath FindBGM(const std::string& id) const = 0;
    virtual CPath FindSE(const std::string& id) const = 0;
};
