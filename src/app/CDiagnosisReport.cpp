/*
 * Collects facts about the machine and turns them into a Japanese text report that can be saved to
 * disk. Gathering and formatting are kept apart: GatherMachineFacts fills a plain record, from the
 * platform or from an installed provider, and FormatReport works from that record alone.
 * WriteReport joins the two, converts the line ends and saves the result. The same record also
 * feeds the check screen, so the drive kinds, mixer percentages and display flags set here decide
 * which warnings appear there.
 */
#include "app/CDiagnosisReport.h"

#include "app/SystemInfo.h"
#include "app/VersionInfo.h"
#include "app/CWindowDisplay.h"
#include "core/BaseFolder.h"
#include "core/CBinaryStream.h"
#include "core/CFile.h"
#include "core/CPath.h"
#include "core/ErrorBox.h"
#include "core/NativePath.h"
#include "core/PathText.h"
#include "core/SjisString.h"
#include "engine/EngineServices.h"
#include "engine/UserFolders.h"
#include "platform/PlatformFolders.h"
#include "platform/PlatformMixer.h"
#include "platform/PlatformProcess.h"
#include "platform/PlatformSystemInfo.h"
#include "platform/PlatformText.h"
#include "platform/PlatformWindow.h"
#include "sound/CSoundDevice.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// Empty means that the real machine is asked.
MachineFactsProvider g_provider;

const char* const kUnknown = "不明";
const char* const kVersionNames[] = {"Comments",         "CompanyName",  "FileDescription", "FileVersion",
                                     "InternalName",     "LegalCopyright", "LegalTrademarks", "OriginalFilename",
                                     "PrivateBuild",     "ProductName",  "ProductVersion",  "SpecialBuild"};
const char* const kVersionLabels[] = {"Comments        ", "CompanyName     ", "FileDescription ", "FileVersion     ",
                                      "InternalName    ", "LegalCopyright  ", "LegalTrademarks ", "OriginalFilename",
                                      "PrivateBuild    ", "ProductName     ", "ProductVersion  ", "SpecialBuild    "};
// Names and labels are paired by index: texts are gathered in the order of the first table and
// printed beside the second. An entry added to one needs its partner at the same place in the
// other.
static_assert(std::size(kVersionNames) == std::size(kVersionLabels));

const char* Mark(bool yes) { return yes ? "○" : "×"; }
std::string OrUnknown(const std::string& text) { return text.empty() ? kUnknown : text; }

std::string Rule() { return std::string(90, '=') + "\n"; }
std::string Section(const std::string& title) { return "\n" + Rule() + " " + title + "\n" + Rule(); }
std::string Subtitle(const std::string& title) { return "\n■" + title + "\n\n"; }

// The file-system type of a mount as the report's drive kinds.
std::string DriveKind(const std::string& type) {
    // The kinds have effects elsewhere: FIXED drives get their sizes printed in the report, while
    // CDROM and REMOTE make the check screen warn when the program was started from one.
    static const std::map<std::string, std::string> kinds = {
        {"nfs", "REMOTE"},   {"nfs4", "REMOTE"},  {"cifs", "REMOTE"},    {"smb3", "REMOTE"},     {"sshfs", "REMOTE"},
        {"fuse.sshfs", "REMOTE"}, {"9p", "REMOTE"}, {"iso9660", "CDROM"}, {"udf", "CDROM"},      {"tmpfs", "RAMDISK"},
        {"ramfs", "RAMDISK"}, {"vfat", "REMOVABLE"}, {"exfat", "REMOVABLE"}, {"overlay", "FIXED"}, {"ext2", "FIXED"},
        {"ext3", "FIXED"},   {"ext4", "FIXED"},   {"xfs", "FIXED"},     {"btrfs", "FIXED"},    {"zfs", "FIXED"},
        {"f2fs", "FIXED"},   {"ntfs", "FIXED"},   {"ntfs3", "FIXED"}};
    const auto found = kinds.find(type);
    // A type not in the table is listed as UNKNOWN and therefore without sizes.
    return found == kinds.end() ? "UNKNOWN" : found->second;
}

int32_t Percent(CPlatformMixer& mixer, const std::string& element, bool& known) {
    int64_t low = 0, high = 0, value = 0;
    // All three conditions are needed before the division: both reads have to succeed, and an
    // empty range would divide by zero.
    known = mixer.GetVolumeRange(element, low, high) && mixer.GetVolume(element, value) && high > low;
    if (!known) return 0;
    // Places the value within the range and rounds down: 65 in a range of 0 to 87 gives 6500 / 87
    // = 74. Values outside the range are held at 0 or 100.
    return static_cast<int32_t>(std::clamp<int64_t>((value - low) * 100 / (high - low), 0, 100));
}

// Fills the record in one pass. A source that cannot answer leaves its fields at their defaults,
// which the report then prints as unknown or unavailable.
CMachineFacts GatherFromMachine() {
    CMachineFacts f;
    f.now.SetNow();
    const CPlatformOsInfo os = PlatformGetOsInfo();
    // Platform texts arrive as UTF-8 and are converted here, so that they can be joined with the
    // program's own CP932 strings later.
    f.computerName = Utf8ToCp932(os.hostName);
    f.osName = GetSystemVersionName();
    (void)std::sscanf(os.release.c_str(), "%d.%d.%d", &f.osMajor, &f.osMinor, &f.osBuild);
    f.osExtra = Utf8ToCp932(os.version);
    f.sdlVersion = PlatformGetSdlVersion();
    f.videoDriver = PlatformGetVideoDriver();
    f.tempFolder = Utf8ToCp932(PlatformGetTempFolder());
    f.currentFolder = Utf8ToCp932(PlatformGetCurrentFolder());
    f.baseFolder = GetBaseFolder();
    // The order of this list is the order of the folder lines in the report; the label table there
    // is only looked up by kind.
    for (int32_t kind : {1, 2, 4, 5, 6, 3, 7}) f.userFolders.emplace_back(kind, GetFolderPath(1, kind));
    f.userDataFolder = GetUserDataFolder();
    const CCpuInfo& cpu = DetectCpuFeatures();
    f.cpuVendorName = cpu.vendorName;
    f.cpuVendorId = cpu.vendorId;
    f.cpuFamily = cpu.family;
    f.cpuModel = cpu.model;
    f.cpuStepping = cpu.stepping;
    f.cpuId = cpu.hasCpuId;
    f.fpu = cpu.fpu;
    f.mmx = cpu.mmx;
    f.sse = cpu.sse;
    f.sse2 = cpu.sse2;
    f.amd3dNow = cpu.amd3dNow;
    f.amd3dNowExt = cpu.amd3dNowExt;
    GetTotalMemory(f.totalMB, f.freeMB);
    for (const CPlatformMount& mount : PlatformListMounts()) {
        // Shifting by 20 turns bytes into whole megabytes of 1024 KB: 5368709120 bytes become
        // 5120.
        f.drives.push_back({Utf8ToCp932(mount.mountPoint), DriveKind(mount.type), mount.totalBytes >> 20,
                            mount.freeBytes >> 20});
    }
    // Only a window display can tell about screens and modes. With any other display, or none,
    // displayKnown is not set and both the report and the check screen say that no display is
    // available.
    if (auto* display = dynamic_cast<CWindowDisplay*>(GetCurrentDisplay())) {
        CPlatformVideo& video = display->GetVideo();
        CVideoMode desktop;
        // A negative index, given when the window's screen cannot be told, falls back to the first
        // screen.
        const int screen = std::max(video.GetWindowDisplay(), 0);
        if (video.GetDesktopMode(screen, desktop)) {
            f.displayKnown = true;
            f.desktopWidth = desktop.width;
            f.desktopHeight = desktop.height;
            f.desktopBpp = desktop.bitsPerPixel;
        }
        for (const CVideoMode& mode : video.ListModes(screen))
            f.modes.push_back({mode.width, mode.height, mode.bitsPerPixel, mode.refreshRate});
    }
    // The frames are composed in software and copied to the window; a
    // dummy or offscreen driver shows nothing on a screen.
    f.softwareRenderer = f.videoDriver.empty() || f.videoDriver == "dummy" || f.videoDriver == "offscreen";
    CSoundDevice* device = GetSharedSoundDevice();
    // The device object may exist although it could not be opened, so its audio part is tested
    // too.
    f.soundStarted = device && device->GetAudio();
    if (std::unique_ptr<CPlatformMixer> mixer = OpenPlatformMixer()) {
        // Each pair ties a field of the record to the mixer element it is read from; the pointers
        // let the loop write straight into f.
        for (auto [line, element] : {std::pair{&f.master, "Master"}, std::pair{&f.wave, "PCM"}}) {
            line->volume = Percent(*mixer, element, line->known);
            bool on = true;
            // The field changes only when the switch could be read; otherwise it keeps the default
            // of the record.
            if (mixer->GetSwitch(element, on)) line->on = on;
        }
    }
    f.modulePath = GetExecutablePath();
    for (const char* name : kVersionNames) f.versionTexts.push_back(GetVersionString(f.modulePath, name));
    return f;
}

} // namespace

// Returns the former provider so that a caller can put it back afterwards. Installing an empty one
// restores the real machine.
MachineFactsProvider SetMachineFactsProvider(MachineFactsProvider provider) {
    MachineFactsProvider previous = std::move(g_provider);
    g_provider = std::move(provider);
    return previous;
}

CMachineFacts GatherMachineFacts() { return g_provider ? g_provider() : GatherFromMachine(); }

// Reads nothing from the system, so equal records give equal text. Lines end in a bare LF here;
// WriteReport adds the CR.
std::string CDiagnosisReport::FormatReport(const CMachineFacts& f) {
    std::string out = Rule() + " コンピュータ診断情報\n" + Rule() + "\n";
    // Year counts from 1900 and month from 0: year 124 with month 0 prints as 2024 and 1.
    out += FormatString("診断日時 : %04d年%2d月%2d日 %2d時%2d分%d秒\n", f.now.year + 1900, f.now.month + 1,
                        f.now.dayOfMonth, f.now.hour, f.now.minute, f.now.second);
    out += "コンピュータ名 : " + OrUnknown(f.computerName) + "\n";
    out += "＠表示は1MB=1024KB換算です\n";

    out += Section("ソフトウェア情報") + Subtitle("OS");
    out += "OSの種類         : " + OrUnknown(f.osName) + "\n";
    out += FormatString("バージョン       : %d.%02d.%d\n", f.osMajor, f.osMinor, f.osBuild);
    out += "プラットフォーム : 2\n";
    out += "追加情報         : " + OrUnknown(f.osExtra) + "\n";
    out += std::string("ユニコード対応   : ") + Mark(true) + "\n";
    // The graphics and sound library the program draws and plays through.
    out += Subtitle("SDL");
    out += "Version : " + OrUnknown(f.sdlVersion) + " (" + OrUnknown(f.videoDriver) + ")\n";
    out += Subtitle("システムディレクトリ");
    out += "Temp    : " + OrUnknown(ShownPath(f.tempFolder)) + "\n";
    out += "Current : " + OrUnknown(ShownPath(f.currentFolder)) + "\n";
    out += "Base    : " + OrUnknown(ShownPath(f.baseFolder)) + "\n";
    out += Subtitle("ユーザーデータディレクトリ");
    const std::map<int32_t, const char*> labels = {{1, "Program         "}, {2, "Base            "},
                                                   {4, "XDG Data        "}, {5, "XDG Documents   "},
                                                   {6, "SavedGames      "}, {3, "/opt            "},
                                                   {7, "Custom          "}};
    for (const auto& [kind, path] : f.userFolders) {
        const auto label = labels.find(kind);
        // A folder whose kind has no label is left out without a message.
        if (label != labels.end()) out += std::string(label->second) + ": " + ShownPath(path) + "\n";
    }
    out += "UserData        : " + ShownPath(f.userDataFolder) + "\n";

    out += Section("ハードウェア情報") + Subtitle("CPU");
    out += "Vender  : " + OrUnknown(f.cpuVendorName) + "(" + OrUnknown(f.cpuVendorId) + ")\n";
    out += FormatString("Version : Family %d Model %d Stepping %d\n", f.cpuFamily, f.cpuModel, f.cpuStepping);
    out += std::string("CPUID   : ") + Mark(f.cpuId) + "\n";
    out += std::string("FPU     : ") + Mark(f.fpu) + "\n";
    out += std::string("MMX     : ") + Mark(f.mmx) + "\n";
    out += std::string("SSE     : ") + Mark(f.sse) + "\n";
    out += std::string("SSE2    : ") + Mark(f.sse2) + "\n";
    out += std::string("3DNow!  : ") + Mark(f.amd3dNow) + "\n";
    out += std::string("E3DNow! : ") + Mark(f.amd3dNowExt) + "\n";
    out += Subtitle("メモリ");
    out += FormatString("総メモリ容量   : %u MB\n", f.totalMB);
    out += FormatString("空きメモリ容量 : %u MB\n", f.freeMB);
    out += Subtitle("ドライブ");
    // A folder mounted twice (over itself, or by two names of one kind) is
    // one place to a reader: listed once, as first mounted.
    std::set<std::string> listed;
    for (const CMachineFacts::CDrive& drive : f.drives) {
        // insert reports false for a root already in the set, which skips the later mount together
        // with its kind and sizes.
        if (!listed.insert(drive.root).second) continue;
        if (drive.kind == "FIXED") {
            out += FormatString("%s %s %lluMB(Free:%lluMB)\n", drive.root.c_str(), drive.kind.c_str(),
                                static_cast<unsigned long long>(drive.totalMB),
                                static_cast<unsigned long long>(drive.freeMB));
        } else {
            out += drive.root + " " + drive.kind + "\n";
        }
    }
    out += Subtitle("グラフィックス");
    if (f.displayKnown) {
        out += "Video Memory     : 不明";
        out += "\n[Renderer]\n";
        out += std::string("Hardware Support : ") + Mark(!f.softwareRenderer) + "\n";
    } else {
        out += "ディスプレイが使用できません\n";
    }
    out += "\n[現在のディスプレイモード]\n";
    out += f.displayKnown ? FormatString("%4d×%4d %2dbit\n", f.desktopWidth, f.desktopHeight, f.desktopBpp)
                          : std::string(kUnknown) + "\n";
    out += "\n[有効なディスプレイモード]\n";
    if (!f.displayKnown) {
        out += "ディスプレイが使用できません\n";
    } else {
        // Equal descriptions share one line; lines in byte order, rates in
        // the order the display lists them.
        std::map<std::string, std::string> groups;
        for (const CMachineFacts::CMode& mode : f.modes) {
            // Every depth other than 8 and 16 is shown as R8G8B8, so 24 and 32 bit modes differ
            // only in the number before the bracket.
            const std::string format = mode.bpp == 8 ? "indexed" : mode.bpp == 16 ? "R5G6B5" : "R8G8B8";
            // This text is the grouping key: a 1920×1080 mode of 32 bits listed at 60 and then 144
            // Hz ends as one line with FPS[60,144]. The width is padded to four places, so 800
            // begins with a space and sorts ahead of 1024.
            const std::string text = FormatString("%4d×%4d %2dbit(%s)", mode.width, mode.height, mode.bpp, format.c_str());
            std::string& rates = groups[text];
            if (!rates.empty()) rates += ",";
            // A rate of 0 or less means that the display did not give one.
            rates += mode.rate > 0 ? std::to_string(mode.rate) : kUnknown;
        }
        for (const auto& [text, rates] : groups) out += text + " FPS[" + rates + "]\n";
    }
    out += Subtitle("サウンド");
    out += "[Audio Device]\n";
    // The program mixes every sound itself.
    out += f.soundStarted ? "Accelerate    : ×\n" : "オーディオデバイスが使用できません";
    // The leading line break also ends the message about the missing device, which has none of its
    // own.
    out += "\n[Sound Control Settings]\n";
    out += std::string("Master Sound  : ") + (f.master.on ? "ON" : "OFF") + "\n";
    // An unreadable mixer line prints 0%, the same as one turned fully down; only the check screen
    // tells the two apart.
    out += FormatString("Master Volume : %d%%\n", f.master.known ? f.master.volume : 0);
    out += std::string("Wave Sound    : ") + (f.wave.on ? "ON" : "OFF") + "\n";
    out += FormatString("Wave Volume   : %d%%\n", f.wave.known ? f.wave.volume : 0);

    out += Section("モジュール情報") + "\n";
    out += "ModulePath      : " + ShownPath(f.modulePath) + "\n";
    for (size_t i = 0; i < std::size(kVersionLabels); ++i) {
        // A provider may supply fewer texts than there are labels; the rest print empty instead of
        // reading past the end.
        out += std::string(kVersionLabels[i]) + ": " + (i < f.versionTexts.size() ? f.versionTexts[i] : "") + "\n";
    }
    return out;
}

int CDiagnosisReport::WriteReport(const std::string& path) {
    std::string text = FormatReport(GatherMachineFacts());
    // Text files here end their lines with CR LF.
    std::string crlf;
    // Only a guess at the number of line ends, one per 16 bytes, to save reallocations; the string
    // still grows if there are more.
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // Working byte by byte is fine for Japanese text, since the LF value never occurs inside a
        // CP932 or UTF-8 multi-byte character. The input must not hold CR LF already, or the CR
        // would be doubled.
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    CBinaryStream stream(true);
    stream.WriteBytes(crlf.data(), static_cast<int64_t>(crlf.size()));
    const int code = SaveFileSafely(CPath(path), stream);
    // Only code 1 opens the error box here. Any other nonzero code is just returned, so the caller
    // has to look at the result.
    if (code == 1) ShowSaveError(20669, 1212, static_cast<uint32_t>(code), CPath(path).GetFullString());
    return code;
}
