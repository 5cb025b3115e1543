/*
 * Keeps the machine-level settings in one record and moves them between file text, memory and the
 * main window. One table pairs key names with record fields and serves both reading and writing,
 * so the two directions agree on names and types. Text that is read is normalised at the end, and
 * the live record is normalised again before it is saved. Changes at run time go through setters
 * that store a differing value first and then tell the window its number. The off-screen size
 * given with the last defaults is shared by all records and fills in missing window sizes.
 */
#include "core/CSystemConfig.h"

#include "core/CBinaryStream.h"
#include "core/CFile.h"
#include "core/CTextLexer.h"
#include "core/ErrorBox.h"
#include "core/MainWindowLink.h"
#include "core/TokenSet.h"
#include "core/EngineMessages.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <variant>

namespace {
constexpr int kSourceFile = 20444;

// One key of the file: its name and the field it fills. The table is in
// file order; the section comments go before the entries that start them.
struct CConfigKey {
    const char* section; // non-null on the first key of a section
    const char* name;
    std::variant<int32_t CSystemSettings::*, bool CSystemSettings::*> field;
};

// The macro turns the field's own name into the key of the file, so renaming a field also changes
// the file format, and the key in an existing file would no longer be found. The field's type
// selects the int or bool form.
#define QM_KEY(section, name) {section, #name, &CSystemSettings::name}
const CConfigKey kKeys[] = {
    QM_KEY("// System Config", PosX), QM_KEY(nullptr, PosY), QM_KEY(nullptr, Width),
    QM_KEY(nullptr, Height), QM_KEY(nullptr, IsSyncReflesh), QM_KEY(nullptr, IsCancelScreenSave),
    QM_KEY(nullptr, IsCancelSleep), QM_KEY(nullptr, IsCancelMonitorOff), QM_KEY(nullptr, IsDiagnosis),
    QM_KEY(nullptr, IsAutoPause), QM_KEY(nullptr, IsAutoMute), QM_KEY(nullptr, BaseFPS),
    QM_KEY(nullptr, IsValidExitDialog), QM_KEY(nullptr, IsUseMMX), QM_KEY(nullptr, IsUseSSE),
    QM_KEY(nullptr, IsReadyable), QM_KEY(nullptr, IsSyncable), QM_KEY(nullptr, IsHideCursor),
    QM_KEY(nullptr, IsLockWindowSize), QM_KEY(nullptr, IsTopMost),
    QM_KEY("// Graphic Config", IsAntiText), QM_KEY(nullptr, IsPlayMovie), QM_KEY(nullptr, IsSmoothScreen),
    QM_KEY("// Sound Config", IsUseSound), QM_KEY(nullptr, IsNoiseCut), QM_KEY(nullptr, IsPlayMaster),
    QM_KEY(nullptr, IsPlayBGM), QM_KEY(nullptr, IsPlaySE), QM_KEY(nullptr, IsPlayVoice),
    QM_KEY(nullptr, IsPlaySystem), QM_KEY(nullptr, MasterVolume), QM_KEY(nullptr, SEVolume),
    QM_KEY(nullptr, VoiceVolume), QM_KEY(nullptr, SystemVolume), QM_KEY(nullptr, BGMVolume),
    QM_KEY("// Screen Config", ScreenMode), QM_KEY(nullptr, FullMode), QM_KEY(nullptr, FullDisplay),
    QM_KEY(nullptr, FullChange), QM_KEY(nullptr, FullBpp), QM_KEY(nullptr, FullVirtualMode),
    QM_KEY(nullptr, FullVirtualX), QM_KEY(nullptr, FullVirtualY), QM_KEY(nullptr, FullVirtualW),
    QM_KEY(nullptr, FullVirtualH),
};
#undef QM_KEY
// One entry for each field of CSystemSettings. A new field needs its entry and a new count here,
// or it is neither read nor written.
static_assert(std::size(kKeys) == 45);

const CConfigKey* FindKey(const std::string& name) {
    for (const CConfigKey& key : kKeys)
        if (name == key.name)
            return &key;
    return nullptr;
}

// The off-screen size the last defaults were made with; 0 until known.
CScreenSize s_offScreenSize;

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return std::clamp(value, low, high); }
// Unlike Clamp, a value outside the range falls back to a fixed choice instead of the nearest
// bound: a volume of 150 clamps to 100, but a FullDisplay of 9 becomes 1.
int32_t InRangeOr(int32_t value, int32_t low, int32_t high, int32_t otherwise) {
    return value >= low && value <= high ? value : otherwise;
}

// Screen settings take effect after the current message (they rebuild the
// window); everything else is handled before the setter returns.
bool IsPostedSetting(int32_t number) {
    // FullBpp (1022) lies just below the range 1023 to 1027 and is therefore sent, not posted, so
    // a new depth reaches the window before the mode change that goes with it.
    return number == SettingNumber::kScreenMode ||
           (number >= SettingNumber::kFullDisplay && number <= SettingNumber::kFullVirtualSize);
}

void Notify(int32_t number, int32_t value) {
    CMainWindowLink* window = GetMainWindowLink();
    // Without a window the message is dropped, but the caller has already stored the value, so
    // settings can be changed before a window exists.
    if (!window)
        return;
    const uintptr_t wParam = static_cast<uintptr_t>(number);
    const intptr_t lParam = value;
    if (IsPostedSetting(number))
        window->PostMessage(WM_CONFIG_CHANGED, wParam, lParam);
    else
        window->SendMessage(WM_CONFIG_CHANGED, wParam, lParam);
}

// A key of 4 letters such as PosX gets 3 - 0 = 3 tabs, and one of 18 such as IsCancelScreenSave
// gets 3 - 2 = 1, both ending in column 24. A key of 24 or more characters would get no tab.
void AppendKey(std::string& out, const char* key) {
    out += key;
    // Tabs so that "=" stands in column 24 (tab stops of 8).
    for (int tabs = 3 - static_cast<int>(std::char_traits<char>::length(key)) / 8; tabs > 0; --tabs)
        out += '\t';
}
} // namespace

void WriteIntEntry(std::string& out, const char* key, int32_t value) {
    AppendKey(out, key);
    char number[16];
    std::snprintf(number, sizeof number, "= %d", value);
    out += number;
    out += "\r\n";
}

void WriteBoolEntry(std::string& out, const char* key, bool value) {
    AppendKey(out, key);
    out += value ? "= true\r\n" : "= false\r\n";
}

void CSystemConfig::SetDefaults(CSystemSettings& settings, const CScreenSize* screen) {
    settings = CSystemSettings();
    const CScreenSize size = screen ? *screen : CScreenSize();
    // Only a given size replaces the remembered one; defaults made without a screen leave it in
    // place for Normalize, although their own sizes are 0.
    if (screen)
        s_offScreenSize = *screen;
    settings.Width = settings.FullVirtualW = size.width;
    settings.Height = settings.FullVirtualH = size.height;
}

// Works on the record alone and sends no message, so the window does not hear of corrections made
// here. Running it again on its own result changes nothing.
void CSystemConfig::Normalize(CSystemSettings& s) {
    s.Width = Clamp(s.Width, 0, 65535);
    s.Height = Clamp(s.Height, 0, 65535);
    if (s.Width == 0)
        s.Width = Clamp(s_offScreenSize.width, 0, 65535);
    if (s.Height == 0)
        s.Height = Clamp(s_offScreenSize.height, 0, 65535);
    s.BaseFPS = Clamp(s.BaseFPS, 1, 60);
    for (int32_t* volume : {&s.MasterVolume, &s.BGMVolume, &s.SEVolume, &s.VoiceVolume, &s.SystemVolume})
        *volume = Clamp(*volume, 0, 100);
    // Modes 2, 3 and 4 stand for mode 6 with a fixed depth, which replaces the depth that was
    // read: mode 3 with FullBpp 32 ends as mode 6 with 24. The depth check further down then sees
    // the final value.
    switch (s.ScreenMode) {
    case 2: s.ScreenMode = 6; s.FullBpp = 16; break;
    case 3: s.ScreenMode = 6; s.FullBpp = 24; break;
    case 4: s.ScreenMode = 6; s.FullBpp = 32; break;
    case 1: case 5: case 6: break;
    default: s.ScreenMode = 1; break;
    }
    s.FullMode = s.FullMode >= 2 && s.FullMode <= 4 ? 6 : InRangeOr(s.FullMode, 5, 6, 0);
    s.FullDisplay = InRangeOr(s.FullDisplay, 1, 3, 1);
    s.FullChange = InRangeOr(s.FullChange, 1, 4, 1);
    if (s.FullBpp != 0 && s.FullBpp != 16 && s.FullBpp != 24 && s.FullBpp != 32)
        s.FullBpp = 0;
    s.FullVirtualMode = InRangeOr(s.FullVirtualMode, 1, 5, 1);
    s.FullVirtualX = Clamp(s.FullVirtualX, -32768, 32767);
    s.FullVirtualY = Clamp(s.FullVirtualY, -32768, 32767);
    s.FullVirtualW = Clamp(s.FullVirtualW, 0, 32767);
    s.FullVirtualH = Clamp(s.FullVirtualH, 0, 32767);
}

void CSystemConfig::ParseText(CSystemSettings& settings, const std::string& text) {
    // The loop below relies on "=" coming back as a symbol, so the token set is prepared before
    // the lexer reads. Comments are switched on, which lets the section headings written by
    // FormatText pass as blanks.
    InitDefaultTokenSet();
    CTextLexer lexer(text, true);
    std::string key, equals;
    // Reading stops at the first key not followed by "=": an unknown key
    // leaves its value unread, so that value is taken for the next key.
    while (!IsLexerError(lexer.NextToken(key))) {
        if (lexer.NextToken(equals) != LexerCode::kSymbol || equals != "=")
            break;
        const CConfigKey* found = FindKey(key);
        if (!found)
            continue;
        if (const auto* intField = std::get_if<int32_t CSystemSettings::*>(&found->field))
            settings.*(*intField) = ParseSignedNumber(lexer);
        else
            settings.*std::get<bool CSystemSettings::*>(found->field) = ParseBool(lexer);
    }
    // Runs also when the loop broke off early, so a damaged text still leaves the fields in range.
    Normalize(settings);
}

std::string CSystemConfig::FormatText(const CSystemSettings& settings) {
    std::string out;
    for (const CConfigKey& key : kKeys) {
        if (key.section) {
            if (!out.empty())
                out += "\r\n";
            out += key.section;
            out += "\r\n";
        }
        if (const auto* intField = std::get_if<int32_t CSystemSettings::*>(&key.field))
            WriteIntEntry(out, key.name, settings.*(*intField));
        else
            WriteBoolEntry(out, key.name, settings.*std::get<bool CSystemSettings::*>(key.field));
    }
    return out;
}

int CSystemConfig::Load(CSystemSettings& settings, const std::string& path, bool tryDiskFirst) {
    std::vector<uint8_t> bytes;
    if (LoadFileToBuffer(bytes, CPath(path), tryDiskFirst, kMaxSettingsFileBytes) != 0)
        return 1;
    ParseText(settings, std::string(bytes.begin(), bytes.end()));
    return 0;
}

int CSystemConfig::LoadDefaults(CSystemSettings& settings) {
    return Load(settings, "System\\DefaultConfig.ini", false);
}

int CSystemConfig::Save(const std::string& path) {
    // Corrects the live record, not a copy, so after a save the values in memory match those in
    // the text.
    Normalize(settings);
    const std::string text = FormatText(settings);
    CBinaryStream stream(true);
    stream.WriteBytes(text.data(), static_cast<int64_t>(text.size()));
    const int code = SaveFileSafely(CPath(path), stream);
    if (code == 0)
        return 0;
    // Later failures have told the user already; a file that cannot be
    // created at all is reported here.
    if (code == 1)
        ShowSaveError(kSourceFile, 572, static_cast<uint32_t>(code), CPath(path).GetFullString());
    return 1;
}

template <class T>
void CSystemConfig::Change(T& field, T value, int32_t number) {
    // An equal value ends here, so a handler that sets a field to what it already holds does not
    // start another round of messages.
    if (field == value)
        return;
    // Stored before the message goes out, since a handler that reads the record during SendMessage
    // must find the new value.
    field = value;
    Notify(number, static_cast<int32_t>(value));
}

// The value is clamped before it is compared, so a request beyond the limit does nothing once the
// limit is stored: 75 while 60 is set sends no message.
void CSystemConfig::SetBaseFPS(int32_t value) {
    Change(settings.BaseFPS, Clamp(value, 1, 60), SettingNumber::kBaseFPS);
}
void CSystemConfig::SetMasterVolume(int32_t value) {
    Change(settings.MasterVolume, Clamp(value, 0, 100), SettingNumber::kMasterVolume);
}
void CSystemConfig::SetSEVolume(int32_t value) {
    Change(settings.SEVolume, Clamp(value, 0, 100), SettingNumber::kSEVolume);
}
void CSystemConfig::SetVoiceVolume(int32_t value) {
    Change(settings.VoiceVolume, Clamp(value, 0, 100), SettingNumber::kVoiceVolume);
}
void CSystemConfig::SetBGMVolume(int32_t value) {
    Change(settings.BGMVolume, Clamp(value, 0, 100), SettingNumber::kBGMVolume);
}
void CSystemConfig::SetSystemVolume(int32_t value) {
    Change(settings.SystemVolume, Clamp(value, 0, 100), SettingNumber::kSystemVolume);
}
void CSystemConfig::SetPlayMaster(bool value) {
    Change(settings.IsPlayMaster, value, SettingNumber::kIsPlayMaster);
}
void CSystemConfig::SetPlayBGM(bool value) { Change(settings.IsPlayBGM, value, SettingNumber::kIsPlayBGM); }
void CSystemConfig::SetPlaySE(bool value) { Change(settings.IsPlaySE, value, SettingNumber::kIsPlaySE); }
void CSystemConfig::SetPlayVoice(bool value) { Change(settings.IsPlayVoice, value, SettingNumber::kIsPlayVoice); }
void CSystemConfig::SetPlaySystem(bool value) {
    Change(settings.IsPlaySystem, value, SettingNumber::kIsPlaySystem);
}
void CSystemConfig::SetHideCursor(bool value) {
    Change(settings.IsHideCursor, value, SettingNumber::kIsHideCursor);
}
void CSystemConfig::SetFullBpp(int32_t value) { Change(settings.FullBpp, value, SettingNumber::kFullBpp); }

void CSystemConfig::SetScreenMode(int32_t mode) {
    if (mode < 1 || mode > 6)
        mode = 1; // as reading the file would; the window knows no other modes
    // Compared before modes 2 to 4 are converted, so asking for 3 while 6 is stored goes on: it
    // sets the depth to 24 and posts mode 6 again.
    if (mode == settings.ScreenMode)
        return;
    if (mode >= 2 && mode <= 4) {
        SetFullBpp(mode == 2 ? 16 : mode == 3 ? 24 : 32);
        mode = 6;
    }
    settings.ScreenMode = mode;
    // FullMode keeps the last mode other than 1, so it survives a change back to 1.
    if (mode != 1)
        settings.FullMode = mode;
    Notify(SettingNumber::kScreenMode, mode);
}

void CSystemConfig::Assign(const CSystemSettings& other) {
    CSystemSettings& s = settings;
    s.PosX = other.PosX;
    s.PosY = other.PosY;
    // Position and size are stored without a message. A size of 0 becomes 1 here, whereas
    // Normalize replaces 0 by the remembered off-screen size.
    s.Width = Clamp(other.Width, 1, 65535);
    s.Height = Clamp(other.Height, 1, 65535);
    SetBaseFPS(other.BaseFPS);
    using namespace SettingNumber;
    const std::pair<bool CSystemSettings::*, int32_t> flags[] = {
        {&CSystemSettings::IsSyncReflesh, kIsSyncReflesh},
        {&CSystemSettings::IsCancelScreenSave, kIsCancelScreenSave},
        {&CSystemSettings::IsCancelSleep, kIsCancelSleep},
        {&CSystemSettings::IsCancelMonitorOff, kIsCancelMonitorOff},
        {&CSystemSettings::IsDiagnosis, kIsDiagnosis},
        {&CSystemSettings::IsAutoPause, kIsAutoPause},
        {&CSystemSettings::IsAutoMute, kIsAutoMute},
        {&CSystemSettings::IsValidExitDialog, kIsValidExitDialog},
        {&CSystemSettings::IsPlayMovie, kIsPlayMovie},
        {&CSystemSettings::IsSmoothScreen, kIsSmoothScreen},
        {&CSystemSettings::IsHideCursor, kIsHideCursor},
        {&CSystemSettings::IsLockWindowSize, kIsLockWindowSize},
        {&CSystemSettings::IsTopMost, kIsTopMost},
        {&CSystemSettings::IsUseMMX, kIsUseMMX},
        {&CSystemSettings::IsUseSSE, kIsUseSSE},
        {&CSystemSettings::IsReadyable, kIsReadyable},
        {&CSystemSettings::IsSyncable, kIsSyncable},
        {&CSystemSettings::IsAntiText, kIsAntiText},
    };
    for (const auto& [field, number] : flags)
        Change(s.*field, other.*field, number);
    Change(s.FullDisplay, other.FullDisplay, kFullDisplay);
    Change(s.FullChange, other.FullChange, kFullChange);
    SetFullBpp(other.FullBpp);
    Change(s.FullVirtualMode, other.FullVirtualMode, kFullVirtualMode);
    // X and Y share one message, so both are stored before it goes out, and it goes out once even
    // when both differ.
    if (s.FullVirtualX != other.FullVirtualX || s.FullVirtualY != other.FullVirtualY) {
        s.FullVirtualX = other.FullVirtualX;
        s.FullVirtualY = other.FullVirtualY;
        Notify(kFullVirtualPos, 0);
    }
    if (s.FullVirtualW != other.FullVirtualW || s.FullVirtualH != other.FullVirtualH) {
        s.FullVirtualW = other.FullVirtualW;
        s.FullVirtualH = other.FullVirtualH;
        Notify(kFullVirtualSize, 0);
    }
    // Comes after the other screen fields, so they hold their new values when the mode is
    // announced. A mode of 2 to 4 in `other` also replaces the depth set above.
    SetScreenMode(other.ScreenMode);
    const std::pair<bool CSystemSettings::*, int32_t> sound[] = {
        {&CSystemSettings::IsUseSound, kIsUseSound}, {&CSystemSettings::IsNoiseCut, kIsNoiseCut},
        {&CSystemSettings::IsPlayMaster, kIsPlayMaster},
    };
    for (const auto& [field, number] : sound)
        Change(s.*field, other.*field, number);
    SetPlayBGM(other.IsPlayBGM);
    SetPlaySE(other.IsPlaySE);
    SetPlayVoice(other.IsPlayVoice);
    SetPlaySystem(other.IsPlaySystem);
    SetMasterVolume(other.MasterVolume);
    SetSEVolume(other.SEVolume);
    SetVoiceVolume(other.VoiceVolume);
    SetBGMVolume(other.BGMVolume);
    SetSystemVolume(other.SystemVolume);
}

CSystemConfig& GetSystemConfig() {
    static CSystemConfig config;
    return config;
}
