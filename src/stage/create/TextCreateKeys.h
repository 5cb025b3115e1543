#pragma once
#include "script/value/CVariant.h"

#include <cstdint>
#include <string>
#include <vector>

class CDecorText;
class CPath;
class CFontTagAttributes;

// The keys of a CreateText statement as the compiler read them, each with
// its default. Version-dependent defaults are set by ResetTextCreateKeys.
struct CTextCreateKeys {
    CVariant w = MakeStringVariant("Auto");
    CVariant h = MakeStringVariant("Auto");
    std::string text;
    std::string textBase; // below version 600
    int32_t z = 0;
    int32_t lineSpace = 8;
    int32_t lineMin = 0;
    int32_t charSpace = 0;
    int32_t blend = 1;
    bool sampling = false;
    std::string direction = "Horizonal";
    std::string hAlign = "BaseLine"; // below version 600
    std::string vAlign = "BaseLine";
    std::string lineAlignH = "Default";
    std::string lineAlignV = "Default";
    std::string charAlignH = "BaseLine";
    std::string charAlignV = "BaseLine";
    int32_t rubySize = 8;
    int32_t rubyOffset = 0;
    std::string rubyFace = "G";
    bool rubyBreak = false;
    bool rubyEffect = true;
    std::string rubyTiming = "Sync";
    std::string id;
    std::string voice;
    float voiceVolume = 100;
    float voicePan = 0;
    float voiceFrequency = 100;
    bool voiceRepeat = false;
    std::string logBracket = "None";
    int32_t baseSize = 16;
    int32_t baseInterval = 100;
    int32_t baseSpeed = 200;
    int32_t shortWait = 100;
    int32_t longWait = 500;
    int32_t indentAll = 0;
    int32_t indentHead = 0;
    int32_t indentNext = 0;
    std::string indentAuto;
    std::string forbidHead;
    std::string style;
};

// The defaults of the key set of a compatibility version.
void ResetTextCreateKeys(CTextCreateKeys& keys, int32_t version);

// The converted values of the keys (the checks of a statement compiled
// only to be checked stop here). Every bad word is a "Sintax Error".
struct CTextCreateValues {
    int32_t width = 0;
    int32_t height = 0;
    bool fixedWrap = false;
    bool horizontal = true;
    int32_t lineAlignH = 1, lineAlignV = 1, charAlignH = 4, charAlignV = 4;
    int32_t rubyTiming = 1;
    int32_t logBracket = 1;
    std::vector<std::string> logIds;
    std::vector<std::string> voiceFiles;
};
void ConvertTextCreateKeys(const CTextCreateKeys& keys, int32_t version, const std::string& scriptFolder,
                           CTextCreateValues& values);

// Builds the prototype of a CreateText statement. `style` is the named
// style when "style" is not empty (the compiler looked it up).
CDecorText* BuildTextPrototype(const CTextCreateKeys& keys, int32_t version, const CFontTagAttributes* style,
                               const CPath& scriptPath, const std::string& baseFolder);

// Registers the CreateText reader with the compiler. Called once before
// scripts compile.
void InstallTextCreateCommand();
