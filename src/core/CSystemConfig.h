#pragma once
#include <cstdint>
#include <string>

// The machine-level settings behind "Config.ini". Field order is the
// record's stored order (the sound fields last).
struct CSystemSettings {
    int32_t PosX = -10000; // -10000 in either coordinate: no stored position
    int32_t PosY = -10000;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BaseFPS = 60;
    bool IsSyncReflesh = false;
    bool IsCancelScreenSave = true;
    bool IsCancelSleep = true;
    bool IsCancelMonitorOff = true;
    bool IsDiagnosis = true;
    bool IsAutoPause = false;
    bool IsAutoMute = false;
    bool IsValidExitDialog = true;
    bool IsUseMMX = true;
    bool IsUseSSE = true;
    bool IsReadyable = true;
    bool IsSyncable = true;
    bool IsHideCursor = false;
    bool IsLockWindowSize = true;
    bool IsTopMost = false;
    bool IsAntiText = true;
    bool IsPlayMovie = true;
    bool IsSmoothScreen = true;
    int32_t ScreenMode = 1;
    int32_t FullMode = 0;
    int32_t FullDisplay = 1;
    int32_t FullChange = 1;
    int32_t FullBpp = 0;
    int32_t FullVirtualMode = 1;
    int32_t FullVirtualX = 0;
    int32_t FullVirtualY = 0;
    int32_t FullVirtualW = 0;
    int32_t FullVirtualH = 0;
    bool IsUseSound = true;
    bool IsNoiseCut = true;
    bool IsPlayMaster = true;
    bool IsPlayBGM = true;
    bool IsPlaySE = true;
    bool IsPlayVoice = true;
    bool IsPlaySystem = true;
    int32_t MasterVolume = 30;
    int32_t BGMVolume = 30;
    int32_t SEVolume = 60;
    int32_t VoiceVolume = 100;
    int32_t SystemVolume = 50;

    friend bool operator==(const CSystemSettings&, const CSystemSettings&) = default;
};

// Setting numbers sent with the configuration-changed message.
namespace SettingNumber {
constexpr int32_t kBaseFPS = 1000;
constexpr int32_t kIsNoiseCut = 1001;
constexpr int32_t kIsSyncReflesh = 1002;
constexpr int32_t kIsCancelScreenSave = 1003;
constexpr int32_t kIsCancelSleep = 1004;
constexpr int32_t kIsCancelMonitorOff = 1005;
constexpr int32_t kIsDiagnosis = 1006;
constexpr int32_t kIsAutoPause = 1007;
constexpr int32_t kIsAutoMute = 1008;
constexpr int32_t kIsValidExitDialog = 1009;
constexpr int32_t kIsUseMMX = 1010;
constexpr int32_t kIsUseSSE = 1011;
constexpr int32_t kIsReadyable = 1012;
constexpr int32_t kIsSyncable = 1013;
constexpr int32_t kIsHideCursor = 1014;
constexpr int32_t kIsLockWindowSize = 1015;
constexpr int32_t kIsTopMost = 1016;
constexpr int32_t kIsAntiText = 1017;
constexpr int32_t kIsPlayMovie = 1018;
constexpr int32_t kIsSmoothScreen = 1019;
constexpr int32_t kScreenMode = 1020;
constexpr int32_t kFullBpp = 1022;
constexpr int32_t kFullDisplay = 1023;
constexpr int32_t kFullChange = 1024;
constexpr int32_t kFullVirtualMode = 1025;
constexpr int32_t kFullVirtualPos = 1026;  // sent with 0: read the record
constexpr int32_t kFullVirtualSize = 1027; // sent with 0: read the record
constexpr int32_t kIsUseSound = 1028;
constexpr int32_t kIsPlayMaster = 1029;
constexpr int32_t kIsPlaySE = 1030;
constexpr int32_t kIsPlayVoice = 1031;
constexpr int32_t kIsPlayBGM = 1032;
constexpr int32_t kIsPlaySystem = 1033;
constexpr int32_t kMasterVolume = 1034;
constexpr int32_t kSEVolume = 1035;
constexpr int32_t kVoiceVolume = 1036;
constexpr int32_t kBGMVolume = 1037;
constexpr int32_t kSystemVolume = 1038;
} // namespace SettingNumber

// Where the defaults take the off-screen size from.
struct CScreenSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The system configuration: the settings record plus the operations that
// read, write and change it. Every setter announces a real change to the
// main window with the configuration-changed message (screen settings are
// posted, the rest sent).
class CSystemConfig {
public:
    CSystemConfig() = default;
    virtual ~CSystemConfig() = default;

    // The defaults; sizes from `screen`, or 0 without one. A given size is
    // also remembered as the usable window size (see Normalize).
    static void SetDefaults(CSystemSettings& settings, const CScreenSize* screen);
    // Clamps and converts every field into its range. A window width or
    // height of 0 (or below) takes the remembered off-screen size, since a
    // window without area cannot be shown or resized by its user.
    static void Normalize(CSystemSettings& settings);
    // Reads settings text over the values already in `settings` and
    // normalises. Never fails: reading stops where the text stops making sense.
    static void ParseText(CSystemSettings& settings, const std::string& text);
    // The whole file text (CR LF line ends) of `settings` as they are.
    static std::string FormatText(const CSystemSettings& settings);

    // Reads the file at an engine path over `settings`: 0, or 1 when the
    // file cannot be opened (the settings are then untouched). The user's
    // file lies on disk; `tryDiskFirst` false reads the folder's archive only.
    [[nodiscard]] static int Load(CSystemSettings& settings, const std::string& path,
                                  bool tryDiskFirst = true);
    // Reads "System\DefaultConfig.ini" from the "System" archive (a loose
    // file is not looked for): 0, or 1 when the archive does not hold it.
    [[nodiscard]] static int LoadDefaults(CSystemSettings& settings);
    // Normalises the live settings and writes them through a temporary file
    // and a rename: 0, or 1 after a save-error box when it cannot be written.
    [[nodiscard]] int Save(const std::string& path);

    void SetBaseFPS(int32_t value);
    void SetMasterVolume(int32_t value);
    void SetSEVolume(int32_t value);
    void SetVoiceVolume(int32_t value);
    void SetBGMVolume(int32_t value);
    void SetSystemVolume(int32_t value);
    void SetPlayMaster(bool value);
    void SetPlayBGM(bool value);
    void SetPlaySE(bool value);
    void SetPlayVoice(bool value);
    void SetPlaySystem(bool value);
    void SetHideCursor(bool value);
    void SetFullBpp(int32_t value);
    void SetScreenMode(int32_t mode);
    // Applies a whole edited record (the settings dialog), field by field,
    // each change announced.
    void Assign(const CSystemSettings& other);

    CSystemSettings settings;

private:
    template <class T>
    void Change(T& field, T value, int32_t number);
};

// The engine's configuration; holds the defaults without sizes at start.
CSystemConfig& GetSystemConfig();

// The line writers of settings text: the key, tabs to column 24, "= " and
// the value, CR LF.
void WriteIntEntry(std::string& out, const char* key, int32_t value);
void WriteBoolEntry(std::string& out, const char* key, bool value);
