#include "game/adventure/player/AdvTextExecutors.h"

#include "balloon/decor/CDecorBalloon.h"
#include "balloon/shape/BalloonShapes.h"
#include "decor/CDecor.h"
#include "decor/commands/CMoveCommand.h"
#include "decor/commands/EnterExitCommands.h"
#include "decor/kinds/CDecorImage.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/player/AdvErrors.h"
#include "game/adventure/player/AdvGameData.h"
#include "game/adventure/player/CAdvScriptNode.h"
#include "game/api/GameDataContext.h"
#include "game/campaign/CGameConfig.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/HeroName.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/VoicePlayback.h"
#include "text/decor/CDecorText.h"
#include "text/decor/TextHost.h"
#include "text/dynamic/CDecorDynamicText.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

constexpr int kMessageSource = 40153;
constexpr int kTextSource = 40173;
constexpr int kBalloonSource = 40113;
constexpr int kVoiceWaitSource = 40175;
constexpr char kMessageText[] = "System/Message/Text";

const CAdvDefinitions& Definitions() { return GetFilePathRegistry().adventure; }

// The one speaker's definition, or null when none or several speak.
const CCharacterDefinition* FindSpeaker(const std::vector<std::string>& ids) {
    if (ids.size() != 1) return nullptr;
    return &Definitions().FindCharacter(ids.front());
}

// The instruction's style, else the speaker's of that kind, else the
// kind's own ("Message", "Text", "Balloon").
const CStyleDefinition& ChooseStyle(const std::string& own, const std::string& speakers, const char* fallback) {
    if (!own.empty()) return Definitions().FindStyle(own);
    if (!speakers.empty()) return Definitions().FindStyle(speakers);
    return Definitions().FindStyle(fallback);
}

// 0 shows the text at once (the fastest message speed), else 1.
double TypingFactor() {
    const CGameConfig* config = FindAdvConfig();
    return config && std::fabs(config->MessageSpeed - 10.0) < 0x1p-52 ? 0.0 : 1.0;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty()) out += ',';
        out += item;
    }
    return out;
}

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The markup's tags and escapes taken out, double-byte characters kept
// whole.
std::string StripTags(const std::string& markup) {
    std::string out;
    bool inTag = false;
    for (size_t i = 0; i < markup.size(); ++i) {
        const auto c = static_cast<unsigned char>(markup[i]);
        if (IsLeadByte(c) && i + 1 < markup.size()) {
            if (!inTag) out.append(markup, i, 2);
            ++i;
        } else if (c == '&' && !inTag && i + 1 < markup.size()) {
            // An escaped character of the markup stands for itself.
            out += markup[++i];
        } else if (c == '<') {
            inTag = true;
        } else if (c == '>' && inTag) {
            inTag = false;
        } else if (!inTag) {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The player's name as markup: "&" before every single-byte punctuation
// character, so a name never opens a tag.
std::string ProtagonistName() {
    if (!HasGameData()) return std::string();
    const std::string& name = GetGameData().GetPlay().player.name;
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (IsLeadByte(c) && i + 1 < name.size()) {
            out.append(name, i, 2);
            ++i;
            continue;
        }
        if (c < 0x80 && std::ispunct(c)) out += '&';
        out += static_cast<char>(c);
    }
    return out;
}

// The laid-out text without markup, and its typing time (-1 when unknown).
struct CTextReading {
    std::string plain;
    int32_t typing = -1;
};

CTextReading ReadText(CDecor* decor, const std::string& fallback) {
    CTextReading reading;
    reading.plain = StripTags(fallback);
    if (!decor) return reading;
    CTextRecordOptions options;
    options.writeLineBreaks = false;
    if (decor->GetClassId() == kClassDynamicText) {
        auto* text = static_cast<CDecorDynamicText*>(decor);
        std::string markup;
        text->WriteAllMarkup(markup, options);
        reading.plain = StripTags(markup);
        reading.typing = text->GetEndTime();
    } else if (decor->GetClassId() == kClassText) {
        auto* text = static_cast<CDecorText*>(decor);
        if (text->IsLaidOut()) {
            reading.plain = StripTags(text->WriteMarkup(options));
            reading.typing = text->ComputeTotalTime();
        }
    }
    return reading;
}

void ApplyLayoutValues(CDecorText& text, const CStyleDefinition& style) {
    text.CopyBaseStyle(style.style);
    text.charSpace = style.charSpace;
    text.rubySize = style.rubySize;
    text.rubyOffset = style.rubyOffset;
    text.lineSpace = style.lineSpace;
    text.lineMin = style.lineMin;
    text.intervalScale = TypingFactor();
}

// The message window's rim: the style's own rim moves outward and a thin
// one, black in cinema mode and white otherwise, takes its place; no shadow.
CTextStyle WithMessageRim(const CTextStyle& style, bool cinema) {
    CTextStyle rimmed = style;
    rimmed.frame2_mode = style.frame_mode;
    rimmed.frame2_color = style.frame_color;
    rimmed.frame2_thick = style.frame_thick;
    rimmed.frame2_blend = style.frame_blend;
    rimmed.frame_mode = 1;
    rimmed.frame_thick = 2;
    rimmed.frame_color = cinema ? 0xFF000000u : 0xFFFFFFFFu;
    rimmed.shadow = 0;
    return rimmed;
}

bool MessageRimOn() {
    const CGameConfig* config = FindAdvConfig();
    return config && config->IsMessageRim;
}

// A free name under the field: the given one, else the pattern numbered by
// the kind's counter, with "_" appended while the path is taken.
std::string FreeFieldPath(CAdvScriptNode& node, const std::string& name, const char* pattern, int32_t& counter,
                          int source, int line) {
    if (!name.empty()) return "Space/Field/" + name;
    std::string path = "Space/Field/" + std::string(pattern) + std::to_string(counter);
    counter = counter == INT32_MAX ? 0 : counter + 1;
    for (int tries = 0; node.FindByPath(path); ++tries) {
        if (tries == 100) AdvFault(source, line, "no free name for " + path);
        path += '_';
    }
    return path;
}

int32_t g_textCounter = 0;
int32_t g_balloonCounter = 0;

void Attach(CAdvScriptNode& node, const std::string& path, CDecor* decor) {
    node.DestroyByPath(path);
    node.AddChild(path, decor);
    decor->Activate();
}

} // namespace

bool AdvStartVoices(const CAdvTextInstruction& instruction, CAdvScriptNode& node, int32_t& length) {
    CGameScene* scene = node.GetGameScene();
    CAdvControl& owner = node.GetOwner();
    length = StartVoicePlayback(scene ? scene->GetSoundManager() : nullptr, &owner, instruction.GetSpeakerIds(),
                                instruction.GetVoices());
    owner.OnVoiceShown(instruction.GetSpeakerIds(), instruction.GetVoices());
    return length != 0;
}

bool AdvWaitForInput(const CAdvTextInstruction& instruction, CAdvScriptNode& node) {
    if (instruction.GetVoices().empty()) return false;
    const CGameConfig* config = FindAdvConfig();
    const int32_t mode = config ? config->VoiceWait : 1;
    const CAdvControl& owner = node.GetOwner();
    switch (mode) {
    case 1: return false;
    case 2:
        if (owner.IsSkip() || !owner.IsAuto()) return false;
        return std::fabs(owner.GetAutoSpeed() - 1.0) < 0x1p-52;
    case 3: return !owner.IsSkip() && owner.IsAuto();
    default: AdvFault(kVoiceWaitSource, 101, "VoiceWait is " + std::to_string(mode) + ", not 1 to 3");
    }
}

CCommand CAdvTextInstruction::Announce(CAdvScriptNode& node, CDecor* decor, CDecor* current,
                                       const std::string& logName) const {
    const CTextReading reading = ReadText(decor, m_text);
    CCommand log("AddLog");
    log.AddStringParam("id", Joined(m_speakerIds));
    log.AddStringParam("text", reading.plain);
    log.AddStringParam("voice", Joined(m_voices));
    log.AddStringParam("name", logName);
    int32_t length = 0;
    const bool started = AdvStartVoices(*this, node, length);
    const bool outlasts = started && reading.typing >= 0 && reading.typing < length;
    node.SetTextState(current, reading.typing, started, outlasts);
    CCommand hook;
    hook.AddCommandParam("log", log);
    hook.AddBoolParam("voice_wait", AdvWaitForInput(*this, node));
    return hook;
}

namespace {
// Appends markup to a text. While a loaded play is replayed, the next line
// replaces this one before any frame is drawn, so its glyph pictures are
// left to the first draw or hit test that needs them (the same pictures,
// rendered then) instead of being rendered for each of thousands of lines.
void AppendLaidOut(CDecorDynamicText& text, const std::string& markup, bool replaying) {
    const bool deferred = text.deferImages;
    if (replaying) text.deferImages = true;
    text.AppendMarkup(markup, std::string());
    text.deferImages = deferred;
}
} // namespace

namespace {
// Whether a fast-forward builds every line it passes instead of recording
// them (the comparison's reference).
bool g_replayBuildsEveryLine = false;
} // namespace

void SetReplayBuildsEveryLine(bool every) { g_replayBuildsEveryLine = every; }

void CAdvMessage::Execute(CAdvScriptNode& node) {
    const CPath& support = AdvSupportPath();
    // While a loaded play is replayed to its position the line is still set,
    // whole and at once, with its plate: a play saved at a choice must load
    // with the line that asks it. It is neither logged (the backlog came with
    // the save) nor voiced, and nobody waits for it.
    const bool jumping = node.GetOwner().IsLoadSkip();
    ShowPlate(node, jumping);
    CDecorDynamicText& text = SetWords(node);
    if (jumping) {
        text.AppendTypedOutLater(m_text);
        node.CallScriptFunction(support, CCommand("MessageJump"));
        return;
    }
    text.AppendMarkup(m_text, std::string());

    CCommand hook = Announce(node, &text, nullptr, m_ownLogName);
    hook.SetName("MessageOut");
    hook.AddIntParam("lines", text.GetLineCount());
    hook.AddIntParam("first_line_height", text.GetFirstLineHeight());
    hook.AddBoolParam("skip", node.GetOwner().IsSkip());
    node.CallScriptFunction(support, hook);
}

bool CAdvMessage::RecordWhileFastForwarding(CAdvScriptNode& node) const {
    // Mostly the next line replaces this one, plate and words, before
    // anything looks at them: the line is recorded and built where the
    // fast-forward stops or something looks.
    if (g_replayBuildsEveryLine || !node.IsFastForwarding() || !node.GetOwner().IsLoadSkip()) return false;
    CDecor* text = node.FindMessageText();
    if (!text || text->GetClassId() != kClassDynamicText) return false;
    node.DeferLine(*this, text, node.FindNameNode());
    static const CCommand jump("MessageJump");
    node.CallScriptFunction(AdvSupportPath(), jump);
    return true;
}

void CAdvMessage::ApplyDeferred(CAdvScriptNode& node) {
    // As the line would stand had it been set when the fast-forward met it:
    // the plate and the words typed out, their clocks on by the time their
    // parents were handed since.
    uint64_t handed = 0;
    CDecor* nameNode = node.GetDeferredLineNameNode(handed);
    CDecor* plate = ShowPlate(node, true);
    if (plate && nameNode && plate->GetParent() == nameNode) plate->CatchUpRestTime(handed);
    CDecor* text = node.GetDeferredLineText(handed);
    if (!text || text != node.FindByPath(kMessageText)) return;
    CDecorDynamicText& words = SetWords(node);
    words.AppendTypedOutLater(m_text);
    words.LayOutPending();
    static_cast<CDecor&>(words).CatchUpRestTime(handed);
}

CDecor* CAdvMessage::ShowPlate(CAdvScriptNode& node, bool jumping) const {
    const CCharacterDefinition* speaker = FindSpeaker(m_speakerIds);
    const bool cinema = node.IsCinema();
    const std::string protagonist = ProtagonistName();

    // The name plate: a picture or a text, or nothing.
    CTextOrPicture plate;
    // The name the player typed stands as typed, even when it happens to
    // spell a unit's id ("主人公", "影"): it must never turn into that unit's
    // name.
    bool typedName = false;
    if (m_messageName == "Default") {
        if (speaker && speaker->id == kHeroName) {
            plate.value = protagonist;
            typedName = true;
        } else if (speaker) {
            plate = speaker->messageName;
        }
    } else if (m_messageName != "None") {
        plate.value = m_messageName;
        plate.picture = m_messageName.find('.') != std::string::npos;
    }
    // A unit's id shows as the unit's name, the hero's as the player's name
    // (as in the map's lists); any other text stands as written.
    if (!typedName && !plate.picture && !plate.value.empty() && HasGameData()) {
        if (plate.value == kHeroName && !protagonist.empty()) {
            plate.value = protagonist;
        } else {
            std::string unit = GetGameData().GetDefinitions().GetUnitDisplayName(plate.value);
            if (!unit.empty()) plate.value = std::move(unit);
        }
    }
    const std::string image = node.GetNameNodeName() + "/Image";
    node.DestroyByPath(image);
    CDecor* shown = nullptr;
    CDecorDynamicText* plateText = nullptr;
    if (plate.picture) {
        shown = new CDecorImage(0, 0, 0, CPath(plate.value), 1, false);
        Attach(node, image, shown);
    } else if (!plate.value.empty()) {
        const CStyleDefinition& style = Definitions().FindStyle(cinema ? "CinemaName" : "Name");
        // A name stands on one line, however long.
        auto* name = new CDecorDynamicText(0, 0, 0, 0, 0);
        name->wrap = false;
        name->SetBaseStyle(MessageRimOn() && cinema ? WithMessageRim(style.style, true) : style.style);
        name->charSpace = style.charSpace;
        name->lineSpace = style.lineSpace;
        Attach(node, image, name);
        AppendLaidOut(*name, plate.value, jumping);
        shown = plateText = name;
    }
    // The plate is shown with its words, not left for the window's script to
    // enter: a reader must see who speaks.
    if (shown) {
        shown->Show();
        shown->ApplyCommand(CEnterCommand(0, kEnterInstant, false, nullptr));
    }
    // The name is there at once; only the words are typed.
    if (plateText) plateText->TypeOut();
    return shown;
}

CDecorDynamicText& CAdvMessage::SetWords(CAdvScriptNode& node) const {
    CDecor* decor = node.FindByPath(kMessageText);
    if (!decor || decor->GetClassId() != kClassDynamicText)
        AdvFault(kMessageSource, 345, "the story stage has no message text \"System/Message/Text\"");
    auto* text = static_cast<CDecorDynamicText*>(decor);
    // A line a replay left unlaid is replaced before anything looked at it.
    if (text->HasPendingText()) text->Clear();
    text->baseFolder = m_basePath;
    text->SetReplacement("[" + std::string(kHeroName) + "]", ProtagonistName());
    const CCharacterDefinition* speaker = FindSpeaker(m_speakerIds);
    const bool cinema = node.IsCinema();
    const std::string styleId =
        !m_style.empty() ? m_style
        : cinema         ? std::string("CinemaMessage")
        : speaker && !speaker->messageStyle.empty() ? speaker->messageStyle
                                                    : std::string("Message");
    if (Definitions().HasStyle(styleId)) {
        const CStyleDefinition& style = Definitions().FindStyle(styleId);
        text->SetBaseStyle(MessageRimOn() ? WithMessageRim(style.style, cinema) : style.style);
        text->charSpace = style.charSpace;
        text->rubySize = style.rubySize;
        text->rubyOffset = style.rubyOffset;
        text->lineSpace = style.lineSpace;
        text->lineMin = style.lineMin;
    }
    text->intervalScale = TypingFactor();
    text->Clear();
    return *text;
}

void LayOutReplayedMessage(CAdvScriptNode& node) {
    CDecor* decor = node.FindByPath(kMessageText);
    if (decor && decor->GetClassId() == kClassDynamicText) static_cast<CDecorDynamicText*>(decor)->LayOutPending();
}

void CAdvText::Execute(CAdvScriptNode& node) {
    const CCharacterDefinition* speaker = FindSpeaker(m_speakerIds);
    const CStyleDefinition& style = ChooseStyle(m_style, speaker ? speaker->textStyle : std::string(), "Text");
    auto* text = new CDecorText(0, 0, m_depth, 0, 0, m_text);
    // No box is given: the text is as large as its words.
    text->fixedWrap = false;
    text->baseFolder = m_basePath;
    ApplyLayoutValues(*text, style);
    const std::string path = FreeFieldPath(node, m_name, "Text", g_textCounter, kTextSource, 141);
    Attach(node, path, text);
    text->Show();
    text->ApplyCommand(CMoveCommand(0, m_x, m_y, false, false, 1, false, nullptr));
    text->ApplyCommand(CEnterCommand(0, kEnterInstant, false, nullptr));

    CCommand hook = Announce(node, text, text, m_logName);
    hook.SetName("TextOut");
    hook.AddStringParam("name", path);
    hook.AddBoolParam("skip", node.GetOwner().IsSkip());
    node.CallScriptFunction(AdvSupportPath(), hook);
}

namespace {

// "Auto" or a number; another word or type is the box at the given lines.
bool ReadAutoNumber(const CVariant& value, int32_t& number, int wordLine, int typeLine) {
    if (value.GetCode() == kTypeString) {
        if (value.GetString() != "Auto") AdvFault(kBalloonSource, wordLine, "\"" + value.GetString() + "\" is not \"Auto\"");
        return true;
    }
    if (value.GetCode() == kTypeInt) {
        number = value.GetInt();
        return false;
    }
    if (value.GetCode() == kTypeFloat) {
        number = static_cast<int32_t>(std::clamp(value.GetFloat(), -2147483648.0, 2147483647.0));
        return false;
    }
    AdvFault(kBalloonSource, typeLine, "a number or \"Auto\" was expected");
}

} // namespace

void CAdvBalloon::Execute(CAdvScriptNode& node) {
    const CCharacterDefinition* speaker = FindSpeaker(m_speakerIds);
    const CStyleDefinition& style = ChooseStyle(m_style, speaker ? speaker->balloonStyle : std::string(), "Balloon");

    CCommand shape(speaker && !speaker->balloonShape.empty() ? speaker->balloonShape : std::string("PolyRect"));
    if (m_shape.GetCode() == kTypeString) {
        if (m_shape.GetString() != "Auto") shape = CCommand(m_shape.GetString());
    } else if (m_shape.GetCode() == kTypeCommand) {
        shape = *m_shape.ReadCommand();
    } else {
        AdvFault(kBalloonSource, 138, "a balloon shape is a name or a command");
    }
    BuildBalloonShapeTable();
    const bool noShape = shape.GetName() == "None";
    if (!noShape && LookupBalloonShape(shape.GetName()) == 0)
        AdvFault(kBalloonSource, 141, "no balloon shape \"" + shape.GetName() + "\"");

    int32_t depth = 0;
    if (m_depth.GetCode() == kTypeString) {
        if (m_depth.GetString() == "Back") depth = 500;
        else if (m_depth.GetString() == "Front") depth = 1500;
        else AdvFault(kBalloonSource, 154, "a balloon depth is a number, \"Back\" or \"Front\"");
    } else if (m_depth.GetCode() == kTypeInt) {
        depth = m_depth.GetInt();
    } else {
        AdvFault(kBalloonSource, 158, "a balloon depth is a number, \"Back\" or \"Front\"");
    }
    int32_t width = 0, height = 0;
    const bool widthAuto = ReadAutoNumber(m_width, width, 176, 180);
    const bool heightAuto = ReadAutoNumber(m_height, height, 194, 198);
    int32_t tail = 0;
    bool hasTail = true;
    if (m_tail.GetCode() == kTypeString) {
        if (m_tail.GetString() == "None") hasTail = false;
        else if (m_tail.GetString() != "Auto") AdvFault(kBalloonSource, 218, "a tail is a number, \"Auto\" or \"None\"");
    } else if (m_tail.GetCode() == kTypeInt) {
        tail = m_tail.GetInt();
    } else {
        AdvFault(kBalloonSource, 222, "a tail is a number, \"Auto\" or \"None\"");
    }

    auto* balloon = new CDecorBalloon(depth, std::max(0, width), std::max(0, height), widthAuto, heightAuto, shape,
                                      tail, hasTail, m_rimShape, m_rimColor, m_bodyColor, 1, false, m_text);
    if (noShape) balloon->SetBalloonPadding(16, 0, 16, 0);
    CDecorText& prototype = balloon->GetTextPrototype();
    prototype.baseFolder = m_basePath;
    ApplyLayoutValues(prototype, style);
    const std::string path = FreeFieldPath(node, m_name, "Balloon", g_balloonCounter, kBalloonSource, 271);
    Attach(node, path, balloon);

    CVariant x = m_x, y = m_y;
    if (x.GetCode() == kTypeString && x.GetString() == "Auto") {
        CDecor* standing = m_speakerIds.size() == 1 ? node.FindByPath("Space/Field/" + m_speakerIds.front()) : nullptr;
        int32_t w = 0, h = 0;
        balloon->GetSize(w, h);
        // Without the speaker on the field the balloon stands in the middle.
        x = MakeIntVariant(standing ? PlaceBalloonBesideSpeaker(standing->GetX(), w) : (1280 - w) / 2);
    }
    if (y.GetCode() == kTypeString && y.GetString() == "Auto") y = MakeIntVariant(50);
    balloon->ApplyCommand(CMoveCommand(0, x, y, false, false, 1, false, nullptr));
    const CGameConfig* config = FindAdvConfig();
    const bool effects = !config || (config->IsADVEffect && std::fabs(config->ActionSpeed - 10.0) >= 0x1p-52);
    const int32_t enter = ReadEnterExitStyle(m_enterEffect);
    balloon->ApplyCommand(CEnterCommand(effects ? 300 : 0, enter != 0 ? enter : kEnterTapSoft, false, nullptr));

    CCommand hook = Announce(node, balloon->FindBalloonText(), balloon, m_logName);
    hook.SetName("TextOut");
    hook.AddStringParam("name", path);
    hook.AddBoolParam("skip", node.GetOwner().IsSkip());
    node.CallScriptFunction(AdvSupportPath(), hook);
}
