// The six entry readers of the adventure tables and the story styles.
#include "balloon/shape/BalloonShapes.h"
#include "core/CPath.h"
#include "game/adventure/definitions/CAdvDefinitions.h"
#include "game/adventure/definitions/CVoiceDefinitions.h"
#include "game/adventure/definitions/StoryFaults.h"
#include "game/defs/DefinitionPaths.h"
#include "graphics/pixel/CBlendOp.h"
#include "script/defs/CTextStyleTable.h"
#include "script/value/CCommand.h"

namespace {

// Turns the evaluated rows of the adventure files into records stored by id in CAdvDefinitions.
// ReadDefinitionTable calls one reader per row; a reader answers false for an entry name it does
// not take, and otherwise checks the row, stores one record and answers true. Bad values and
// repeated ids end in a fault box, not in a false answer. Style rows must come before the styles
// and characters that name them, and the voice units must be loaded before the character rows.
[[noreturn]] void Fault(int line, const std::string& cause) { StorySyntaxFault(kAdvDefinitionsFile, line, cause); }

// Adds an empty record that carries only its id and returns it for the caller to fill. The repeat
// is checked first because emplace would silently keep the old record and drop the new one.
template <class T>
T& AddRecord(std::map<std::string, std::unique_ptr<T>>& table, const std::string& id, int duplicateLine,
             const char* what) {
    if (table.count(id)) Fault(duplicateLine, std::string(what) + " \"" + id + "\" is defined twice");
    auto record = std::make_unique<T>();
    record->id = id;
    // Taken before the move, which leaves `record` null. The map owns the heap object, so the
    // reference stays valid when later rows are added.
    T& stored = *record;
    table.emplace(id, std::move(record));
    return stored;
}

// SE, BGM and window rows: an id and one file under its key.
bool ReadNamedPathRow(std::map<std::string, std::unique_ptr<CNamedPath>>& table, const CCommand& row,
                      const std::string& baseFolder, const char* entry, const char* key, int duplicateLine,
                      const char* what) {
    if (row.GetName() != entry) return false;
    std::string id;
    std::string file;
    GetParams(row, {ParamString("id", id), ParamString(key, file)});
    // The marker lets one default serve many rows: with the file text "[ID].ogg", the row with id
    // "door" reads "door.ogg". It has to be filled in before the path is resolved.
    file = ReplaceMarker(file, "[ID]", id);
    const CPath resolved = ResolveDefinitionPath(baseFolder, file);
    // Added only once the path is resolved, so a fault on the way leaves no record without its
    // file.
    AddRecord(table, id, duplicateLine, what).file = resolved;
    return true;
}

} // namespace

CTextOrPicture ResolveTextOrPicture(const std::string& value, const std::string& baseFolder) {
    // The dot alone decides, and the file is not looked for here: "name.png" becomes a picture
    // path, "name" stays a text. An empty value is a text as well.
    if (!HasSingleByteDot(value)) return {value, false};
    return {ResolveDefinitionPath(baseFolder, value).GetText(), true};
}

// Fields not set here, such as the frame and shadow offsets, keep the initial values of
// CTextStyle. A base style replaces all of these defaults, and the row's own keys are applied
// last.
CStyleDefinition DefaultStoryStyle() {
    CStyleDefinition definition;
    CTextStyle& style = definition.style;
    style.face = "G";
    style.size = 32;
    style.color = 0xFFFFFFFFu;
    style.shadow = 0;
    style.rim = 0;
    style.bold = style.italic = style.strike = style.under = false;
    style.effect = 1;
    style.interval = 100;
    style.speed = 100;
    definition.charSpace = 0;
    definition.rubySize = 8;
    definition.rubyOffset = 0;
    definition.lineSpace = 8;
    definition.lineMin = 0;
    return definition;
}

// The SE, BGM and window readers differ only in the table, the entry name, the key that holds the
// file, and the wording and place of the repeat fault.
bool ReadSERow(CAdvDefinitions& owner, const CCommand& row, const std::string& baseFolder) {
    return ReadNamedPathRow(owner.se, row, baseFolder, "se", "音", 194, "the SE");
}

bool ReadBGMRow(CAdvDefinitions& owner, const CCommand& row, const std::string& baseFolder) {
    return ReadNamedPathRow(owner.bgm, row, baseFolder, "bgm", "曲", 236, "the BGM");
}

bool ReadMessageWindowRow(CAdvDefinitions& owner, const CCommand& row, const std::string& baseFolder) {
    return ReadNamedPathRow(owner.windows, row, baseFolder, "window", "画像", 357, "the window");
}

bool ReadStyleRow(CAdvDefinitions& owner, const CCommand& row, const std::string& baseFolder) {
    (void)baseFolder;
    if (row.GetName() != "style") return false;
    std::string id;
    std::string format;
    std::string base;
    GetParams(row, {ParamString("id", id), ParamString("書式", format), ParamString("基底", base)});
    // Checked before the base is looked up and the format is parsed, so a repeated id is reported
    // ahead of other faults in the row.
    if (owner.styles.count(id)) Fault(455, "the style \"" + id + "\" is defined twice");
    CStyleDefinition definition = DefaultStoryStyle();
    if (!base.empty()) {
        // The base must already be stored, so it has to stand earlier than this row; a style
        // naming itself as base ends in the lookup's fault. Values are copied, which means the new
        // style does not follow the base object afterwards. The base's id is left out of the copy.
        const CStyleDefinition& from = owner.FindStyle(base);
        definition.style = from.style;
        definition.charSpace = from.charSpace;
        definition.rubySize = from.rubySize;
        definition.rubyOffset = from.rubyOffset;
        definition.lineSpace = from.lineSpace;
        definition.lineMin = from.lineMin;
    }
    // The format text is a parameter list of its own inside one value of the row. It is parsed
    // into a temporary command so that its keys can be bound like those of a row.
    CCommand keys("style");
    ParseParamText(format, keys);
    CTextStyle& style = definition.style;
    std::string frameMode, frameBlend, frame2Mode, frame2Blend, effect;
    // Colors and numbers are bound straight to the fields that already hold the inherited values.
    // Modes, blends and the effect arrive as words and go through strings, to be converted below.
    GetParams(keys, {ParamColor("color", style.color), ParamInt("size", style.size), ParamString("face", style.face),
                     ParamColor("shadow", style.shadow), ParamInt("shadow_x", style.shadow_x),
                     ParamInt("shadow_y", style.shadow_y), ParamColor("rim", style.rim),
                     ParamInt("rim_thick", style.rim_thick), ParamColor("rim2", style.rim2),
                     ParamInt("rim2_thick", style.rim2_thick), ParamString("frame_mode", frameMode),
                     ParamColor("frame_color", style.frame_color), ParamInt("frame_thick", style.frame_thick),
                     ParamString("frame_bend", frameBlend), ParamString("frame2_mode", frame2Mode),
                     ParamColor("frame2_color", style.frame2_color), ParamInt("frame2_thick", style.frame2_thick),
                     ParamString("frame2_bend", frame2Blend), ParamInt("interval", style.interval),
                     ParamInt("speed", style.speed), ParamString("effect", effect),
                     ParamInt("char_space", definition.charSpace), ParamInt("ruby_size", definition.rubySize),
                     ParamInt("ruby_offset", definition.rubyOffset), ParamInt("line_space", definition.lineSpace),
                     ParamInt("line_min", definition.lineMin)});
    // Converted only when the key was given: without the test, an absent key would send an empty
    // word to the parser and lose the value taken from the base or the defaults.
    if (keys.HasParam("frame_mode")) style.frame_mode = ParseFontEffect(frameMode);
    if (keys.HasParam("frame_bend")) style.frame_blend = FindBlendMode(frameBlend);
    if (keys.HasParam("frame2_mode")) style.frame2_mode = ParseFontEffect(frame2Mode);
    if (keys.HasParam("frame2_bend")) style.frame2_blend = FindBlendMode(frame2Blend);
    if (keys.HasParam("effect")) style.effect = ReadTextMotion(effect);
    // Rims, frames and shadows are drawn a pixel step at a time: the text
    // style's own bounds keep a huge value from widening every glyph cell.
    style.rim_thick = BoundEffectThick(style.rim_thick);
    style.rim2_thick = BoundEffectThick(style.rim2_thick);
    style.frame_thick = BoundEffectThick(style.frame_thick);
    style.frame2_thick = BoundEffectThick(style.frame2_thick);
    style.shadow_x = BoundShadowOffset(style.shadow_x);
    style.shadow_y = BoundShadowOffset(style.shadow_y);
    // Set last and from the row, since the definition was built from the defaults and the base,
    // neither of which supplies this id.
    definition.id = id;
    owner.styles.emplace(id, std::make_unique<CStyleDefinition>(std::move(definition)));
    return true;
}

bool ReadCharacterRow(CAdvDefinitions& owner, const CCommand& row, const std::string& baseFolder) {
    if (row.GetName() != "char") return false;
    std::string id, voiceClass, messageName, logName, messageStyle, textStyle, balloonStyle, balloonShape;
    GetParams(row, {ParamString("id", id), ParamString("分類", voiceClass), ParamString("メッセージ名", messageName),
                    ParamString("ログ名", logName), ParamString("メッセージ", messageStyle),
                    ParamString("テキスト", textStyle), ParamString("吹き出し", balloonStyle),
                    ParamString("吹き出し形状", balloonShape)});
    // Fills the row's id into all seven other values before any check, so the checks and the
    // stored record see the final text. With id "mika", a style given as "[ID]_log" is looked up
    // as "mika_log".
    for (std::string* value : {&voiceClass, &messageName, &logName, &messageStyle, &textStyle, &balloonStyle,
                               &balloonShape}) {
        *value = ReplaceMarker(*value, "[ID]", id);
    }
    if (owner.characters.count(id)) Fault(300, "the character \"" + id + "\" is defined twice");
    // Without voice definitions every character row faults here, so `voices` must be set before
    // the character file is read.
    if (!owner.voices || !owner.voices->HasVoiceUnit(voiceClass)) {
        Fault(302, "分類 \"" + voiceClass + "\" of " + id + " is no voice unit");
    }
    // The three styles are checked now, so the style file must be read before the character file.
    // The record keeps only their ids, and a later FindStyle on them succeeds as long as the style
    // table is not emptied.
    if (!owner.HasStyle(messageStyle)) Fault(304, "メッセージ style \"" + messageStyle + "\" is not defined");
    if (!owner.HasStyle(textStyle)) Fault(306, "テキスト style \"" + textStyle + "\" is not defined");
    if (!owner.HasStyle(balloonStyle)) Fault(308, "吹き出し style \"" + balloonStyle + "\" is not defined");
    // A lookup result of 0 means that the name is no known shape.
    if (LookupBalloonShape(balloonShape) == 0) Fault(310, "吹き出し形状 \"" + balloonShape + "\" is no balloon shape");
    auto record = std::make_unique<CCharacterDefinition>();
    record->id = id;
    record->voiceClass = voiceClass;
    // The marker is already filled in, so a dot that comes from the id also turns the name into a
    // picture.
    record->messageName = ResolveTextOrPicture(messageName, baseFolder);
    record->logName = ResolveTextOrPicture(logName, baseFolder);
    record->messageStyle = messageStyle;
    record->textStyle = textStyle;
    record->balloonStyle = balloonStyle;
    record->balloonShape = balloonShape;
    owner.characters.emplace(id, std::move(record));
    return true;
}

bool ReadEpisodeRow(CAdvDefinitions& owner, const CCommand& row, const std::string& baseFolder) {
    if (row.GetName() != "char") return false;
    std::string id, symbol, dataLogo, logLogo;
    GetParams(row, {ParamString("id", id), ParamString("シンボル", symbol), ParamString("データロゴ", dataLogo),
                    ParamString("ログロゴ", logLogo)});
    if (owner.episodes.count(id)) Fault(403, "the episode \"" + id + "\" is defined twice");
    dataLogo = ReplaceMarker(dataLogo, "[ID]", id);
    logLogo = ReplaceMarker(logLogo, "[ID]", id);
    // An omitted symbol is an empty text and faults too, unless the file's defaults supply it.
    // That is why the record can store 1 without a lookup.
    if (symbol != "Common") {
        StoryInternalFault(kAdvDefinitionsFile, 408, "シンボル of " + id + " must be \"Common\"");
    }
    auto record = std::make_unique<CAdvEpisodeDefinition>();
    record->id = id;
    // A logo that is not given keeps the record's empty text with the picture flag off.
    if (!dataLogo.empty()) record->dataLogo = ResolveTextOrPicture(dataLogo, baseFolder);
    if (!logLogo.empty()) record->logLogo = ResolveTextOrPicture(logLogo, baseFolder);
    record->symbol = 1;
    owner.episodes.emplace(id, std::move(record));
    return true;
}
