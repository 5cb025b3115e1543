// The CreateText keys: conversion of the words and the prototype they build.
#include "text/decor/TextCreateKeys.h"

#include "core/CPath.h"
#include "core/DataPath.h"
#include "core/ErrorBox.h"
#include "core/PathText.h"
#include "core/SjisString.h"
#include "script/value/CTypeInfo.h"
#include "text/CFontTagAttributes.h"
#include "text/decor/CDecorText.h"

#include <algorithm>
#include <initializer_list>

namespace {
// The message is the same for all faults of these keys; `line` is what tells them apart, so
// callers pass a different one for each kind of fault.
[[noreturn]] void CreateError(int line) {
    ThrowFatalError(kSourceCreateText, line, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました");
}

// The 1-based position of `word` in the list; a fault at `line` otherwise.
int32_t WordIndex(const std::string& word, std::initializer_list<const char*> words, int line) {
    int32_t index = 1;
    for (const char* w : words) {
        if (word == w) return index;
        ++index;
    }
    CreateError(line);
}

// "Auto" or a size; `fixed` tells whether a number was given.
int32_t ReadSize(const CVariant& value, int autoLine, int typeLine, bool& given) {
    // "Auto" and a given 0 both return 0, and `given` is what separates them: the caller uses it
    // to decide whether the lines wrap at a fixed size.
    given = false;
    if (value.GetCode() == kTypeInt) {
        given = true;
        return value.GetInt();
    }
    if (value.GetCode() == kTypeString) {
        if (value.GetString() != "Auto") CreateError(autoLine);
        return 0;
    }
    CreateError(typeLine);
}

// One old alignment word by its row: 0 leaves the code as it is.
struct COldAlignRow {
    int32_t codes[8]; // Left Center Right Top Middle Bottom BaseLine JustFit
};

// A word can be known and still not fit the axis, which its row marks with 0. In {2, 3, 4, 0, 0,
// 0, 1, 5}, "Center" is word 2 and gives 3, while "Top" is word 4, finds 0 and is a fault.
int32_t OldAlign(const std::string& word, const COldAlignRow& row, int line) {
    const int32_t index = WordIndex(word, {"Left", "Center", "Right", "Top", "Middle", "Bottom", "BaseLine", "JustFit"}, line);
    const int32_t code = row.codes[index - 1];
    if (code == 0) CreateError(line);
    return code;
}

// Empty items are dropped, so "a,,b" gives two entries and an empty text gives none.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    for (std::string& item : SjisSplit(text, ',')) {
        if (!item.empty()) items.push_back(std::move(item));
    }
    return items;
}
} // namespace

int32_t ReadLogBracketWord(const std::string& word, int line) {
    return WordIndex(word, {"None", "Space", "Key", "DKey", "Paren", "Square", "Quote", "DQuote"}, line);
}

int32_t ReadRubyTimingWord(const std::string& word, int line) { return WordIndex(word, {"Sync", "After"}, line); }

void ResetTextCreateKeys(CTextCreateKeys& keys, int32_t version) {
    // Everything is reset before the older defaults go in, so this has to run before any key is
    // filled from a script.
    keys = CTextCreateKeys();
    if (version < 600) {
        keys.lineMin = 16;
        keys.rubyBreak = true;
        keys.rubyEffect = false;
        keys.logBracket = "Key";
    }
}

void ConvertTextCreateKeys(const CTextCreateKeys& keys, int32_t version, const std::string& scriptFolder,
                           CTextCreateValues& values) {
    values = CTextCreateValues();
    values.horizontal = WordIndex(keys.direction, {"Horizonal", "Vertical"}, 446) == 1;
    if (version >= 600) {
        // The codes are the positions in these lists, which the rows for older versions below must
        // produce as well.
        values.lineAlignH = WordIndex(keys.lineAlignH, {"Default", "Left", "Center", "Right", "JustFit"}, 180);
        values.lineAlignV = WordIndex(keys.lineAlignV, {"Default", "Top", "Middle", "Bottom", "JustFit"}, 188);
        values.charAlignH = WordIndex(keys.charAlignH, {"Left", "Center", "Right", "BaseLine"}, 195);
        values.charAlignV = WordIndex(keys.charAlignV, {"Top", "Middle", "Bottom", "BaseLine"}, 202);
    } else if (values.horizontal) {
        // The old words translate to the codes of the new lists: "Left" gives 2, as in the
        // lineAlignH list above, and "BaseLine" gives 1, its "Default". In horizontal text hAlign
        // places the lines and vAlign the characters.
        values.lineAlignH = OldAlign(keys.hAlign, {{2, 3, 4, 0, 0, 0, 1, 5}}, 315);
        values.charAlignV = OldAlign(keys.vAlign, {{0, 0, 0, 1, 2, 3, 4, 2}}, 323);
    } else {
        // In vertical text the two keys swap roles: hAlign places the characters and vAlign the
        // lines. "JustFit" has no code of its own for characters and becomes 2, the same as
        // "Center".
        values.charAlignH = OldAlign(keys.hAlign, {{1, 2, 3, 0, 0, 0, 4, 2}}, 333);
        values.lineAlignV = OldAlign(keys.vAlign, {{0, 0, 0, 2, 3, 4, 1, 5}}, 341);
    }
    values.logIds = SplitList(keys.id);
    for (const std::string& voice : SplitList(keys.voice))
        values.voiceFiles.push_back(CPath(ResolveDataPath(scriptFolder, voice)).GetRelativeString());
    bool wGiven = false, hGiven = false;
    values.width = ReadSize(keys.w, 463, 467, wGiven);
    values.height = ReadSize(keys.h, 481, 485, hGiven);
    // Lines run along the writing direction, so a given width fixes the wrap of horizontal text
    // and a given height that of vertical text.
    values.fixedWrap = values.horizontal ? wGiven : hGiven;
    values.logBracket = ReadLogBracketWord(keys.logBracket, 155);
    values.rubyTiming = ReadRubyTimingWord(keys.rubyTiming, 133);
}

// Converts the keys before creating the decor, so a faulty word throws while nothing is allocated
// yet. The decor is returned as a plain pointer, and the caller takes it over.
CDecorText* BuildTextPrototype(const CTextCreateKeys& keys, int32_t version, const CFontTagAttributes* style,
                               const CPath& scriptPath, const std::string& baseFolder) {
    CTextCreateValues values;
    ConvertTextCreateKeys(keys, version, GetDirectoryPart(scriptPath.GetText()), values);
    // The base text goes in front of the text before version 600 only; later versions ignore it
    // here.
    const std::string text = version < 600 ? keys.textBase + keys.text : keys.text;
    auto* decor = new CDecorText(0, 0, keys.z, values.width, values.height, text);
    decor->SetVersion(version);
    decor->horizontal = values.horizontal;
    decor->baseStyle.size = 16;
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
    // Volume, pan and frequency are given in hundredths, so 50 becomes 0.5. Repeating the voice
    // takes effect from version 600.
    decor->SetLogAndVoice(values.logIds, values.voiceFiles, values.logBracket, version >= 600 && keys.voiceRepeat,
                          keys.voiceVolume * 0.01f, keys.voicePan * 0.01f, keys.voiceFrequency * 0.01f);
    // Negative times would be taken as huge waits by the typing: 0.
    decor->baseSize = keys.baseSize;
    decor->baseSpeed = std::max(0, keys.baseSpeed);
    decor->baseInterval = std::max(0, keys.baseInterval);
    // The keys come first and the named style on top of them. baseSize, baseSpeed and baseInterval
    // of the decor keep the values of the keys, so percentages in tags still refer to those.
    decor->baseStyle.size = keys.baseSize;
    decor->baseStyle.speed = decor->baseSpeed;
    decor->baseStyle.interval = decor->baseInterval;
    if (style) {
        style->ApplyFontTo(decor->baseStyle);
        style->ApplyEffectTo(decor->baseStyle);
        // The style is applied after the limits above and may bring negative times back in, so
        // they are limited again.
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
    decor->indentAuto.clear();
    SjisSplitChars(keys.indentAuto, decor->indentAuto);
    decor->forbidHead.clear();
    SjisSplitChars(keys.forbidHead, decor->forbidHead);
    return decor;
}
