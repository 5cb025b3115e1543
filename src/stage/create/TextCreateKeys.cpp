// The CreateText keys: conversion of the words and the prototype they build.
#include "stage/create/TextCreateKeys.h"

#include "core/CPath.h"
#include "core/DataPath.h"
#include "core/PathText.h"
#include "core/SjisString.h"
#include "stage/create/CreateCommon.h"
#include "stage/create/CreateConverters.h"
#include "graphics/text/CFontTagAttributes.h"
#include "text/decor/CDecorText.h"

#include <algorithm>

namespace {
// Empty pieces are dropped, so an empty key gives an empty list and "a,,b" gives two items, not
// three.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    for (std::string& item : SjisSplit(text, ',')) {
        if (!item.empty()) items.push_back(std::move(item));
    }
    return items;
}
} // namespace

// The whole struct is replaced first, so no value of an earlier statement survives. The overrides
// must come after that: a set for version 599 starts with lineMin 16 and logBracket "Key", one for
// 600 keeps 0 and "None".
void ResetTextCreateKeys(CTextCreateKeys& keys, int32_t version) {
    keys = CTextCreateKeys();
    if (version < 600) {
        keys.lineMin = 16;
        keys.rubyBreak = true;
        keys.rubyEffect = false;
        keys.logBracket = "Key";
    }
}

// The output is reset before anything is read, so old ids and voice files never mix with new ones.
// The direction is converted first because the alignment below version 600 and the extent both
// take it.
void ConvertTextCreateKeys(const CTextCreateKeys& keys, int32_t version, const std::string& scriptFolder,
                           CTextCreateValues& values) {
    values = CTextCreateValues();
    values.horizontal = ParseDirection(keys.direction);
    CTextAlignment alignment;
    if (version >= 600) {
        ParseAlignment(keys.lineAlignH, keys.lineAlignV, keys.charAlignH, keys.charAlignV, alignment);
    } else {
        ParseLegacyAlignment(keys.hAlign, keys.vAlign, values.horizontal, alignment);
    }
    values.lineAlignH = alignment.lineH;
    values.lineAlignV = alignment.lineV;
    values.charAlignH = alignment.charH;
    values.charAlignV = alignment.charV;
    values.logIds = SplitList(keys.id);
    // An empty voice key gives no turn of this loop, so no path is looked up. Each name is
    // resolved with the script's folder and kept in its relative form.
    for (const std::string& voice : SplitList(keys.voice))
        values.voiceFiles.push_back(CPath(RequireDataPath(kCreateReaders, 50, scriptFolder, voice)).GetRelativeString());
    ParseExtent(keys.w, values.horizontal, keys.h, values.width, values.height, values.fixedWrap);
    values.logBracket = ParseLogBracket(keys.logBracket);
    values.rubyTiming = ParseRubyTiming(keys.rubyTiming);
}

// The values are laid down in order: fixed starting values, then the keys, then the named style
// over them. The caller receives a plain pointer to a new object and takes it over. `style` may be
// null, and then the keys alone decide.
CDecorText* BuildTextPrototype(const CTextCreateKeys& keys, int32_t version, const CFontTagAttributes* style,
                               const CPath& scriptPath, const std::string& baseFolder) {
    CTextCreateValues values;
    ConvertTextCreateKeys(keys, version, GetDirectoryPart(scriptPath.GetText()), values);
    const std::string text = version < 600 ? keys.textBase + keys.text : keys.text;
    auto* decor = new CDecorText(0, 0, keys.z, values.width, values.height, text);
    decor->SetVersion(version);
    decor->horizontal = values.horizontal;
    decor->baseStyle.size = 16;
    // No key sets the effect, so 1 stands unless the named style changes it.
    decor->baseStyle.effect = 1;
    decor->baseStyle.interval = 100;
    decor->baseStyle.speed = 200;
    decor->SetScriptPath(scriptPath);
    decor->baseFolder = baseFolder;
    decor->fixedWrap = values.fixedWrap;
    decor->lineSpace = keys.lineSpace;
    decor->lineMin = keys.lineMin;
    decor->lineAlignH = values.lineAlignH;
    decor->lineAlignV = values.lineAlignV;
    decor->charAlignH = values.charAlignH;
    decor->charAlignV = values.charAlignV;
    decor->charSpace = keys.charSpace;
    decor->SetBlendMode(keys.blend);
    decor->SetSmooth(keys.sampling);
    // Volume, pan and frequency are written in hundredths, so a volume of 50 is handed over as
    // 0.5. Repeat is forced off below version 600, whatever the key says.
    decor->SetLogAndVoice(values.logIds, values.voiceFiles, values.logBracket, version >= 600 && keys.voiceRepeat,
                          keys.voiceVolume * 0.01f, keys.voicePan * 0.01f, keys.voiceFrequency * 0.01f);
    // Negative times would be taken as huge waits by the typing: 0.
    decor->baseSize = keys.baseSize;
    decor->baseSpeed = std::max(0, keys.baseSpeed);
    decor->baseInterval = std::max(0, keys.baseInterval);
    decor->baseStyle.size = keys.baseSize;
    decor->baseStyle.speed = decor->baseSpeed;
    decor->baseStyle.interval = decor->baseInterval;
    // This must follow the keys' values, or they would overwrite the style's. The decor's own
    // baseSpeed and baseInterval keep the keys' values; just baseStyle takes the style's.
    if (style) {
        style->ApplyFontTo(decor->baseStyle);
        style->ApplyEffectTo(decor->baseStyle);
        // The style can bring in negative times after the keys were limited, so the limit is
        // applied again: -5 becomes 0.
        decor->baseStyle.speed = std::max(0, decor->baseStyle.speed);
        decor->baseStyle.interval = std::max(0, decor->baseStyle.interval);
    }
    decor->shortWait = std::max(0, keys.shortWait);
    decor->longWait = std::max(0, keys.longWait);
    decor->rubySize = keys.rubySize;
    decor->rubyOffset = keys.rubyOffset;
    decor->rubyFace = keys.rubyFace;
    decor->rubyBreak = keys.rubyBreak;
    decor->rubyEffect = keys.rubyEffect;
    decor->rubyTiming = values.rubyTiming;
    decor->indentAll = version >= 600 ? keys.indentAll : 0;
    decor->indentHead = keys.indentHead;
    decor->indentNext = keys.indentNext;
    // Both character lists are cleared before filling, so nothing they held after construction
    // stays beside the key's characters.
    decor->indentAuto.clear();
    SjisSplitChars(keys.indentAuto, decor->indentAuto);
    decor->forbidHead.clear();
    SjisSplitChars(keys.forbidHead, decor->forbidHead);
    return decor;
}
