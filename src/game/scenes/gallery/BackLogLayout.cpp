/*
 * Works out what a backlog entry shows and how much room it takes. A speaker name is first
 * resolved to a plate, which is nothing, a text or a picture, and the text and picture measurers
 * then give rectangles for a layout at fixed x positions. The CBackLogLayoutMeasure methods
 * combine these into bounds counted from the end of the previous entry, and return the entry's own
 * end on the same scale. The caller adds the running top of the column. Nothing is drawn here, and
 * the styles and positions are shared with the scene that fills the column, so a change to either
 * affects both measuring and showing.
 */
#include "game/campaign/HeroName.h"
#include "game/scenes/gallery/BackLogLayout.h"
#include "game/scenes/gallery/GalleryEntries.h"

#include "core/ArchiveReader.h"
#include "core/CFile.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/UserData.h"
#include "platform/PlatformText.h"
#include "script/runtime/CoreBuiltins.h"
#include "script/value/CVariant.h"
#include "text/static/CDecorStaticText.h"

#include <algorithm>

namespace {

using namespace backlog_layout;

// Adds in 64 bits and clamps, so a very long column stops at the limit instead of wrapping to a
// negative position: INT32_MAX plus 16 stays INT32_MAX.
int32_t AddSat(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + b;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

// The comparison is exact, so the extension must already be in lower case, as ExtensionOf returns
// it.
bool IsPictureExtension(const std::string& extension) {
    for (const char* known : {"png", "bmp", "tga", "jpg", "jpeg", "psx"}) {
        if (extension == known) return true;
    }
    return false;
}

// The name's last single-byte "." starts its extension; a "." that is a
// trail byte does not count.
std::string ExtensionOf(const std::string& name) {
    size_t dot = std::string::npos;
    for (size_t i = 0; i < name.size(); ++i) {
        // A lead byte takes its trail byte with it. A trail byte can have the value of a
        // backslash, which would otherwise be read as a folder separator and discard the extension
        // found so far.
        if (IsSjisLeadByte(name[i])) {
            ++i;
            continue;
        }
        // A separator after a dot forgets that dot, so "a.b\c" has no extension while "a\c.PNG"
        // gives "png".
        if (name[i] == '.') dot = i;
        else if (name[i] == '\\' || name[i] == '/') dot = std::string::npos;
    }
    if (dot == std::string::npos) return std::string();
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension;
}

CIntRect PlateRect(const CBackLogPlate& plate, int32_t y) {
    if (plate.kind == CBackLogPlate::kPicture) return MeasureBackLogPicture(kPlateX, y, plate.picture, false);
    if (plate.kind == CBackLogPlate::kText) return MeasureBackLogText(kPlateX, y, plate.text, kStylePlate, false);
    return CIntRect();
}

} // namespace

// The map is built on the first call and lives to the end of the program, so the returned
// reference stays valid.
const std::map<int32_t, CFontStyle>& GetBackLogStyles() {
    static const std::map<int32_t, CFontStyle> styles = {
        {kStylePlate, CFontStyle(20, 0xFF000000u, "G")},
        {kStyleLarge, CFontStyle(24, 0xFF000000u, "G")},
        {kStyleMessage, CFontStyle(20, 0xFF000000u, "G")},
        {kStyleVoiced, CFontStyle(20, 0xFFFF201Du, "G")},
    };
    return styles;
}

std::string PlayerNameMarkup(const std::string& name) {
    std::string kept;
    kept.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Whole double-byte characters are copied first, because the test below drops any lead
        // byte it meets. Only a lead byte at the very end, with no trail byte left, gets that far,
        // so a name cut in the middle of a character loses the broken half.
        if (IsSjisLeadByte(c) && i + 1 < name.size()) {
            kept += name[i];
            kept += name[++i];
            continue;
        }
        if (c < 0x20 || c == 0x7F || IsSjisLeadByte(c)) continue;
        kept += name[i];
    }
    // Escaping comes last, on the filtered name, so it never sees a dropped byte.
    return EscapePunctuation(kept);
}

namespace {
// A plate's text as the story's own plate shows it: the hero's unit by the
// player's name, another unit's id by the unit's name, anything else as
// written. Without it the log named a speaker by the id (旅人) while the
// page above had named her (ミラ).
std::string PlateText(const std::string& text) {
    if (!HasGameData()) return text;
    if (text == kHeroName) {
        CUserData* user = GetGameData().FindUserData();
        return user ? PlayerNameMarkup(user->current.play.player.name) : text;
    }
    std::string unit = GetGameData().GetDefinitions().GetUnitDisplayName(text);
    return unit.empty() ? text : unit;
}
} // namespace

CBackLogPlate ResolveBackLogPlate(const std::string& name, const std::vector<std::string>& ids) {
    CBackLogPlate plate;
    if (name.empty() || name == "None") return plate;
    if (name != "Default") {
        const CPath path(name);
        // The extension is tested before the file lookup, so ordinary speaker names cost no search
        // of the folders and archives.
        if (IsPictureExtension(ExtensionOf(name)) && IsBackLogPicture(path)) {
            plate.kind = CBackLogPlate::kPicture;
            plate.picture = path;
        } else {
            plate.kind = CBackLogPlate::kText;
            plate.text = PlateText(name);
        }
        return plate;
    }
    if (ids.size() != 1) return plate;
    // The hero is handled before the character definitions are asked, so this id needs no
    // definition of its own. Without user data there is no name to show and the plate stays empty.
    if (ids[0] == kHeroName) {
        CUserData* user = HasGameData() ? GetGameData().FindUserData() : nullptr;
        if (!user) return plate;
        plate.kind = CBackLogPlate::kText;
        plate.text = PlayerNameMarkup(user->current.play.player.name);
        return plate;
    }
    const CAdvDefinitions& adventure = CurrentStory().adventure;
    if (!adventure.HasCharacter(ids[0])) return plate;
    const CTextOrPicture& logName = adventure.FindCharacter(ids[0]).logName;
    if (logName.value.empty()) return plate;
    // A log name marked as a picture is not checked for existence here. Measuring gives a missing
    // file an empty rectangle, and the column builder tests for the file again before adding it.
    if (logName.picture) {
        plate.kind = CBackLogPlate::kPicture;
        plate.picture = CPath(logName.value);
    } else {
        plate.kind = CBackLogPlate::kText;
        // The log name goes through the same lookup as a written name, so a log name that is
        // itself a unit id is shown as that unit's display name.
        plate.text = PlateText(logName.value);
    }
    return plate;
}

CIntRect MeasureBackLogText(int32_t x, int32_t y, const std::string& markup, int32_t style, bool centred) {
    CStaticMeasureRequest request;
    request.anchorX = x;
    request.anchorY = y;
    // An origin of 50 percent on both axes places the middle of the text on the anchor; otherwise
    // the default origin of the request is kept.
    if (centred) {
        request.originX = MakePercentVariant(50.0);
        request.originY = MakePercentVariant(50.0);
    }
    request.wrapWidth = kTextWidth;
    request.markup = markup;
    const auto& styles = GetBackLogStyles();
    // An unknown style number falls back to a default font style instead of failing.
    const auto found = styles.find(style);
    request.style = found != styles.end() ? found->second : CFontStyle();
    return CDecorStaticText::MeasureText(request);
}

bool IsBackLogPicture(const CPath& path) { return IsPlainFile(path) || ExistsInArchive(path); }

CIntRect MeasureBackLogPicture(int32_t x, int32_t y, const CPath& path, bool centred) {
    // A separator missing from the data takes no room rather than stopping
    // the story.
    if (!IsBackLogPicture(path)) return CIntRect{x, y, x, y};
    CStaticImageEntryParams params;
    params.anchorX = x;
    params.anchorY = y;
    if (centred) {
        params.originX = MakePercentVariant(50.0);
        params.originY = MakePercentVariant(50.0);
    }
    params.path = path;
    return CDecorStaticText::MeasureImage(params);
}

// The four numbers of a layout are left, top, right and bottom in that order. The scene moves
// entries by changing indices 1 and 3 directly, so the order must not change.
CIntRect ToRect(const CBackLogLayout& layout) { return CIntRect{layout[0], layout[1], layout[2], layout[3]}; }

CBackLogLayout ToLayout(const CIntRect& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

bool HasVoiceFile(const std::vector<std::string>& voices) {
    return std::any_of(voices.begin(), voices.end(),
                       [](const std::string& file) { return !file.empty() && file != "None"; });
}

// Both rectangles and the result count from the end of the previous entry. A text 28 pixels high
// ends at 16 + 28 = 44 in a new message and at 8 + 28 = 36 in a continued one.
int32_t CBackLogLayoutMeasure::MeasureMessage(const std::string& name, const std::vector<std::string>& voices,
                                              const std::vector<std::string>& ids, const std::string& text,
                                              bool continued, CBackLogLayout& layout, CBackLogLayout& textLayout) {
    const int32_t y = continued ? kSameGap : kNewGap;
    const CIntRect textRect =
        MeasureBackLogText(kTextX, y, text, HasVoiceFile(voices) ? kStyleVoiced : kStyleMessage, false);
    CIntRect bounds = textRect;
    // The plate is joined to the text only when the message starts a new speaker, and a plate
    // taller than the text then decides where the entry ends.
    if (!continued) bounds = UnionRect(bounds, PlateRect(ResolveBackLogPlate(name, ids), y));
    layout = ToLayout(bounds);
    textLayout = ToLayout(textRect);
    return bounds.bottom;
}

// The frame starts at 32 and the logo is centred on 53; the lower of their two ends, plus a gap of
// 16, is the result. With a frame 40 high and a logo inside it, that is 32 + 40 + 16 = 88.
int32_t CBackLogLayoutMeasure::MeasureTitle(const std::string& episode, CBackLogLayout& layout) {
    const CTextOrPicture& logo = CurrentStory().adventure.FindEpisode(episode).logLogo;
    CIntRect bounds = MeasureBackLogPicture(kBorderX, kBorderTop, CPath(kBorderEpisodePicture), false);
    if (!logo.value.empty()) {
        bounds = UnionRect(bounds, logo.picture ? MeasureBackLogPicture(kTitleX, kTitleTop, CPath(logo.value), true)
                                                : MeasureBackLogText(kTitleX, kTitleTop, logo.value, kStylePlate, true));
    }
    layout = ToLayout(bounds);
    return AddSat(bounds.bottom, kBorderGap);
}

// No gap is added below the text, because each following entry brings its own space above.
int32_t CBackLogLayoutMeasure::MeasureText(const std::string& text, bool continued, CBackLogLayout& layout) {
    const CIntRect rect = MeasureBackLogText(kTextX, continued ? kSameGap : kNewGap, text, kStylePlate, false);
    layout = ToLayout(rect);
    return rect.bottom;
}

int32_t CBackLogLayoutMeasure::MeasureBorder(CBackLogLayout& layout) {
    const CIntRect rect = MeasureBackLogPicture(kBorderX, kBorderTop, CPath(kBorderScenePicture), false);
    layout = ToLayout(rect);
    return AddSat(rect.bottom, kBorderGap);
}

std::string CBackLogLayoutMeasure::FindEpisodeLogLogo(const std::string& episode) {
    return CurrentStory().adventure.FindEpisode(episode).logLogo.value;
}
