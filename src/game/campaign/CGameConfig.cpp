/*
 * Holds the game's settings, gives them defaults and limits, and turns them into a text file and
 * back. Tables that pair key names with member pointers drive both directions: writing walks them
 * in order, reading looks each key up and stores through the pointer. Reading starts from the
 * defaults, so a key the file lacks keeps its default, and writing may leave out voice units that
 * differ in nothing. Values are clamped before writing and after reading. The setters announce
 * each change to the main window.
 */
#include "game/campaign/CGameConfig.h"

#include "core/CBinaryStream.h"
#include "core/CFile.h"
#include "core/CLexer.h"
#include "core/CPath.h"
#include "core/CSystemConfig.h"
#include "core/CTextLexer.h"
#include "core/EngineMessages.h"
#include "core/ErrorBox.h"
#include "core/MainWindowLink.h"
#include "core/TokenSet.h"

#include <algorithm>
#include <charconv>
#include <variant>

namespace {
constexpr int kConfigSource = 40039;

using CField = std::variant<double CGameConfig::*, bool CGameConfig::*, int32_t CGameConfig::*,
                            bool CVoiceSetting::*, double CVoiceSetting::*>;
// The alternative held by the field also fixes the value's type in the file. With a group set, the
// field is a member of CVoiceSetting and is reached through that group; without one it is a member
// of CGameConfig itself.
struct CConfigKey {
    const char* section; // starts a section of the file when set
    const char* name;
    CField field;
    CVoiceSetting CGameConfig::*group = nullptr; // for the voice-group fields
};

// The one name serves as both member and file key, so renaming a member also changes the key, and
// lines in existing files would no longer match.
#define QM_KEY(section, name) CConfigKey{section, #name, &CGameConfig::name}
#define QM_GROUP(name, group, field) CConfigKey{nullptr, name, &CVoiceSetting::field, &CGameConfig::group}
// The file's keys in written order.
const CConfigKey kKeys[] = {
    QM_KEY("// Basic", MessageSpeed), QM_KEY(nullptr, ActionSpeed), QM_KEY(nullptr, AutoWait),
    QM_KEY(nullptr, BattleSpeed), QM_KEY(nullptr, IsSystemEffect), QM_KEY(nullptr, IsADVEffect),
    QM_KEY(nullptr, IsFullSkip), QM_KEY(nullptr, IsAutoSkip), QM_KEY(nullptr, IsShortSkipAll),
    QM_KEY(nullptr, IsVoiceContinue), QM_KEY(nullptr, VoicePlay), QM_KEY(nullptr, VoiceWait),
    QM_KEY(nullptr, IsMissionCheck), QM_KEY(nullptr, IsBattleDetail),
    QM_KEY("// Extra", IsHideControl), QM_KEY(nullptr, IsSaveAutoSpeed), QM_KEY(nullptr, IsDetailLogVoice),
    QM_KEY(nullptr, IsLoadHead), QM_KEY(nullptr, IsPageWait), QM_KEY(nullptr, IsHideArrow),
    QM_KEY(nullptr, IsSimpleControl), QM_KEY(nullptr, WindowOpaque), QM_KEY(nullptr, IsMenuControl),
    QM_KEY(nullptr, IsAutoShortSkip), QM_KEY(nullptr, IsMessageRim), QM_KEY(nullptr, IsAutoSave),
    QM_KEY("// Caution", IsCautionSave), QM_KEY(nullptr, IsCautionLoad), QM_KEY(nullptr, IsCautionOverwrite),
    QM_KEY(nullptr, IsCautionDelete), QM_KEY(nullptr, IsCautionEndGame), QM_KEY(nullptr, IsCautionGoTitle),
    QM_KEY(nullptr, IsCautionGoGallery), QM_KEY(nullptr, IsCautionRestart), QM_KEY(nullptr, IsCautionReturn),
    QM_KEY(nullptr, IsCautionReselect), QM_KEY(nullptr, IsCautionPlayScene), QM_KEY(nullptr, IsCautionQuickLoad),
    QM_KEY(nullptr, IsCautionInitialize),
};
// Kept apart from the background keys because FormatConfigIni writes the single voice units
// between the two tables.
const CConfigKey kVoiceKeys[] = {
    QM_GROUP("VoiceGroup_Male_IsPlay", maleGroup, play), QM_GROUP("VoiceGroup_Male_Volume", maleGroup, volume),
    QM_GROUP("VoiceGroup_Female_IsPlay", femaleGroup, play), QM_GROUP("VoiceGroup_Female_Volume", femaleGroup, volume),
    QM_GROUP("VoiceGroup_Other_IsPlay", otherGroup, play), QM_GROUP("VoiceGroup_Other_Volume", otherGroup, volume),
};
const CConfigKey kBackgroundKeys[] = {
    QM_GROUP("VoiceBackground_IsPlay", background, play), QM_GROUP("VoiceBackground_Volume", background, volume),
};
#undef QM_KEY
#undef QM_GROUP

double ClampTo(double value, double low, double high) {
    if (!(value >= low)) return low; // NaN holds to the low end
    return std::min(value, high);
}

// A key of 12 characters such as MessageSpeed gets 3 - 1 = 2 tabs, reaching columns 16 and 24.
// VoiceGroup_Female_Volume has 24 characters and gets none.
void AppendKey(std::string& out, const std::string& key) {
    out += key;
    // Tabs so that "=" stands in column 24 (tab stops of 8).
    for (int64_t tabs = 3 - static_cast<int64_t>(key.size()) / 8; tabs > 0; --tabs) out += '\t';
}

// "%4.2f" in the C locale, whatever the process locale says.
void WriteDoubleEntry(std::string& out, const std::string& key, double value) {
    AppendKey(out, key);
    // The largest double needs 309 digits, a sign and ".00", 313 characters in all, so the buffer
    // holds any value.
    char number[400];
    const auto result = std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 2);
    std::string text = result.ec == std::errc() ? std::string(number, result.ptr) : std::string("0.00");
    // Two decimals already make at least four characters, as in "1.00"; the padding only touches
    // shorter texts such as "nan".
    if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
    out += "= " + text + "\r\n";
}

template <class Owner>
void WriteField(std::string& out, const std::string& name, Owner& owner, const CField& field) {
    // The branch is chosen at compile time because a member pointer of one class cannot be applied
    // to an object of the other. A field that belongs to the other class would write nothing.
    if constexpr (std::is_same_v<Owner, CGameConfig>) {
        if (auto* d = std::get_if<double CGameConfig::*>(&field)) return WriteDoubleEntry(out, name, owner.**d);
        if (auto* b = std::get_if<bool CGameConfig::*>(&field)) return WriteBoolEntry(out, name.c_str(), owner.**b);
        if (auto* i = std::get_if<int32_t CGameConfig::*>(&field)) return WriteIntEntry(out, name.c_str(), owner.**i);
    } else {
        if (auto* b = std::get_if<bool CVoiceSetting::*>(&field)) return WriteBoolEntry(out, name.c_str(), owner.**b);
        if (auto* d = std::get_if<double CVoiceSetting::*>(&field)) return WriteDoubleEntry(out, name, owner.**d);
    }
}

// Consumes exactly the value after "=" and stores it unchecked; ParseConfigIni clamps once all
// lines are read.
void ReadField(CLexer& lexer, CGameConfig& config, const CConfigKey& key) {
    if (key.group) {
        CVoiceSetting& setting = config.*key.group;
        if (auto* b = std::get_if<bool CVoiceSetting::*>(&key.field)) setting.**b = ParseBool(lexer);
        else setting.*std::get<double CVoiceSetting::*>(key.field) = ParseReal(lexer);
        return;
    }
    if (auto* d = std::get_if<double CGameConfig::*>(&key.field)) config.**d = ParseReal(lexer);
    else if (auto* b = std::get_if<bool CGameConfig::*>(&key.field)) config.**b = ParseBool(lexer);
    else config.*std::get<int32_t CGameConfig::*>(key.field) = ParseSignedNumber(lexer);
}

const CConfigKey* FindKey(const std::string& name) {
    for (const auto* table : {std::begin(kKeys), std::begin(kVoiceKeys), std::begin(kBackgroundKeys)}) {
        // The tables differ in length and the loop holds only start pointers, so the end is found
        // by comparing starts. A further table must be added both to the list above and here, or
        // it would be walked towards the end of kBackgroundKeys.
        const CConfigKey* end = table == std::begin(kKeys)        ? std::end(kKeys)
                                : table == std::begin(kVoiceKeys) ? std::end(kVoiceKeys)
                                                                  : std::end(kBackgroundKeys);
        for (const CConfigKey* key = table; key != end; ++key) {
            if (name == key->name) return key;
        }
    }
    return nullptr;
}

// Moves the lexer past the end of the line it stands on, in `text`.
void SkipLine(CLexer& lexer, const std::string& text) {
    CLexerPosition position;
    lexer.GetPosition(position);
    const char* begin = text.data();
    const char* end = begin + text.size();
    // The lexer has to stand in this very string, since its pointer is compared with the text's
    // bounds. A position outside them leaves the lexer where it is.
    if (position.position < begin || position.position > end) return;
    const char* next = std::find(position.position, end, '\n');
    position.position = next == end ? end : next + 1;
    // The index counts up only if a line end was really passed; a last line without one leaves it
    // unchanged.
    if (next != end) ++position.index;
    lexer.SetPosition(position);
}
} // namespace

CGameConfig::CGameConfig() {
    SetDefaults(nullptr);
    NotifyChanged();
}

void CGameConfig::NotifyChanged() {
    // Without a main window, as may be the case while the configuration is constructed early,
    // nothing is sent.
    if (CMainWindowLink* window = GetMainWindowLink()) window->SendMessage(WM_CONFIG_CHANGED, 0, 0);
}

// Resets the "// Basic" fields, the voice settings and missionAuto, which has no key in the
// tables. The "// Extra" and "// Caution" fields keep their values here; SetDefaults covers those
// as well.
void CGameConfig::ResetValues(const std::vector<std::string>* voiceUnits) {
    MessageSpeed = ActionSpeed = AutoWait = BattleSpeed = 1.0;
    IsSystemEffect = IsADVEffect = true;
    IsAutoSkip = IsFullSkip = IsVoiceContinue = false;
    VoicePlay = 3;
    VoiceWait = 2;
    IsShortSkipAll = false;
    IsMissionCheck = true;
    missionAuto = false;
    IsBattleDetail = true;
    maleGroup = femaleGroup = otherGroup = CVoiceSetting();
    voices.clear();
    // The units entered here decide which "Voice_" lines ParseConfigIni accepts. With a null list
    // the map stays empty and lines for single units are skipped.
    if (voiceUnits) {
        for (const std::string& unit : *voiceUnits) voices[unit] = CVoiceSetting();
    }
    background = CVoiceSetting();
}

// Every key in the tables needs a default here or in ResetValues, because ParseConfigIni relies on
// it for lines the file does not have.
void CGameConfig::SetDefaults(const std::vector<std::string>* voiceUnits) {
    ResetValues(voiceUnits);
    WindowOpaque = 1.0;
    IsMessageRim = IsHideArrow = IsAutoShortSkip = IsSimpleControl = IsSaveAutoSpeed = IsPageWait = IsLoadHead =
        IsMenuControl = false;
    IsHideControl = IsAutoSave = IsDetailLogVoice = true;
    for (bool* caution : {&IsCautionSave, &IsCautionLoad, &IsCautionOverwrite, &IsCautionDelete, &IsCautionEndGame,
                          &IsCautionGoTitle, &IsCautionGoGallery, &IsCautionPlayScene, &IsCautionRestart,
                          &IsCautionReturn, &IsCautionReselect, &IsCautionQuickLoad, &IsCautionInitialize}) {
        *caution = true;
    }
}

// These limits are narrower than those of some setters: a MessageSpeed set to 0.2 is accepted by
// SetMessageSpeed but becomes 0.5 here, when the file is written.
void CGameConfig::Clamp() {
    MessageSpeed = ClampTo(MessageSpeed, 0.5, 10);
    ActionSpeed = ClampTo(ActionSpeed, 0.5, 10);
    AutoWait = ClampTo(AutoWait, 0, 10);
    BattleSpeed = ClampTo(BattleSpeed, 1, 10);
    // A number out of range falls to the middle choice, not to the nearest end or the default of
    // 3: both 0 and 7 become 2.
    if (VoicePlay < 1 || VoicePlay > 3) VoicePlay = 2;
    if (VoiceWait < 1 || VoiceWait > 3) VoiceWait = 2;
    for (CVoiceSetting* group : {&maleGroup, &femaleGroup, &otherGroup, &background}) {
        group->volume = ClampTo(group->volume, 0, 1);
    }
}

// Leaves the setting untouched when the unit is not known, so the caller must look at the result
// first.
bool CGameConfig::FindVoiceSetting(const std::string& unit, CVoiceSetting& setting) const {
    const auto found = voices.find(unit);
    if (found == voices.end()) return false;
    setting = found->second;
    return true;
}

void CGameConfig::SetMessageSpeed(double value) {
    MessageSpeed = ClampTo(value, 0.1, 10);
    NotifyChanged();
}
void CGameConfig::SetActionSpeed(double value) {
    ActionSpeed = ClampTo(value, 0.1, 10);
    NotifyChanged();
}
void CGameConfig::SetAutoWait(double value) {
    AutoWait = ClampTo(value, 0, 10);
    NotifyChanged();
}
void CGameConfig::SetBattleSpeed(double value) {
    BattleSpeed = ClampTo(value, 0, 10);
    NotifyChanged();
}
void CGameConfig::SetVoiceGroupPlay(bool play) {
    otherGroup.play = play;
    NotifyChanged();
}
// The volume is taken as given; Clamp brings it into 0 to 1 at the latest when the file is
// written.
void CGameConfig::SetVoiceGroupVolume(double volume) {
    otherGroup.volume = volume;
    NotifyChanged();
}

// Takes the configuration by plain reference because clamping changes the caller's values too, so
// memory and file agree on the limits.
std::string FormatConfigIni(CGameConfig& config) {
    config.Clamp();
    std::string out;
    for (const CConfigKey& key : kKeys) {
        if (key.section) {
            // Puts a blank line between sections but none at the head of the file.
            if (!out.empty()) out += "\r\n";
            out += key.section;
            out += "\r\n";
        }
        WriteField(out, key.name, config, key.field);
    }
    out += "\r\n// Voice\r\n";
    for (const CConfigKey& key : kVoiceKeys) WriteField(out, key.name, config.*key.group, key.field);
    // Only departures are written: a unit that plays at 1.0 gives no line, one at 0.5 gives a
    // volume line alone.
    for (const auto& [unit, setting] : config.voices) {
        if (!setting.play) WriteBoolEntry(out, ("Voice_" + unit + "_IsPlay").c_str(), false);
        if (setting.volume != 1.0) WriteDoubleEntry(out, "Voice_" + unit + "_Volume", setting.volume);
    }
    for (const CConfigKey& key : kBackgroundKeys) WriteField(out, key.name, config.*key.group, key.field);
    out += "\r\n";
    return out;
}

void ParseConfigIni(CGameConfig& config, const std::string& original, const std::vector<std::string>* voiceUnits) {
    config.SetDefaults(voiceUnits);
    // The tokenizer ends lines at CR LF only; a file saved with bare LF is
    // read alike.
    std::string text;
    text.reserve(original.size());
    for (size_t i = 0; i < original.size(); ++i) {
        // Adds the missing CR only, so "a\nb" becomes "a\r\nb" while an existing CR LF pair stays
        // as it is.
        if (original[i] == '\n' && (i == 0 || original[i - 1] != '\r')) text += '\r';
        text += original[i];
    }
    InitDefaultTokenSet();
    CTextLexer lexer(text, true);
    std::string key, equals;
    // Each round takes a key, an "=" and a value. A key without "=" ends the reading: values read
    // so far stay and the remaining settings keep their defaults.
    while (!IsLexerError(lexer.NextToken(key))) {
        if (lexer.NextToken(equals) != LexerCode::kSymbol || equals != "=") break;
        if (const CConfigKey* found = FindKey(key)) {
            ReadField(lexer, config, *found);
            continue;
        }
        bool matched = false;
        for (auto& [unit, setting] : config.voices) {
            // Whole keys are compared instead of being split at underscores, so a unit name may
            // itself contain underscores.
            if (key == "Voice_" + unit + "_IsPlay") {
                setting.play = ParseBool(lexer);
            } else if (key == "Voice_" + unit + "_Volume") {
                setting.volume = ParseReal(lexer);
            } else {
                continue;
            }
            matched = true;
            break;
        }
        // The value of an unknown key has not been consumed, and its form is unknown, so the rest
        // of the line is dropped. Otherwise its value would be taken for the next key.
        if (!matched) SkipLine(lexer, text);
    }
    // Hand-edited values are brought into range here, so a BattleSpeed of 50 becomes 10.
    config.Clamp();
}

int ReadConfigIni(CGameConfig& config, const CPath& path, const std::vector<std::string>* voiceUnits) {
    // Set before the file is opened, so that a failed load returns 1 with usable defaults in place
    // and not the previous values.
    config.SetDefaults(voiceUnits);
    CGameConfig::NotifyChanged();
    std::vector<uint8_t> bytes;
    if (LoadFileToBuffer(bytes, path, true, kMaxSettingsFileBytes) != 0) return 1;
    ParseConfigIni(config, std::string(bytes.begin(), bytes.end()), voiceUnits);
    return 0;
}

// Any failure of the save comes back as 1, whichever code the safe save gave. The caller's
// configuration is clamped even if the save then fails.
int WriteConfigIni(CGameConfig& config, const CPath& path) {
    const std::string text = FormatConfigIni(config);
    CBinaryStream stream(true);
    stream.WriteBytes(text.data(), static_cast<int64_t>(text.size()));
    const int code = SaveFileSafely(path, stream);
    if (code == 0) return 0;
    // Later steps of the safe save report themselves; a file that cannot be
    // created at all is reported here.
    if (code == 1) ShowSaveError(kConfigSource, 868, static_cast<uint32_t>(code), path.GetFullString());
    return 1;
}
