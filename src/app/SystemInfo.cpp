/*
 * Thin layer over the platform's system queries, plus the opening of files, folders and addresses
 * through xdg-open. Folder paths arrive as engine text and are converted to native form just
 * before use, while addresses are passed on unchanged.
 */
#include "app/SystemInfo.h"

#include "core/NativePath.h"
#include "core/SjisString.h"
#include "platform/PlatformSystemInfo.h"
#include "platform/PlatformText.h"


const std::string& GetCpuVendorId() { return DetectCpuFeatures().vendorId; }
const std::string& GetCpuVendorName() { return DetectCpuFeatures().vendorName; }
uint64_t ReadTimeStampCounter() { return PlatformReadTimeStampCounter(); }

void GetTotalMemory(uint32_t& totalMB, uint32_t& availableMB) {
    uint64_t total = 0, available = 0;
    (void)PlatformGetMemory(total, available);
    // Shifting by 20 divides by 1,048,576, so 8,589,934,592 bytes give 8192.
    totalMB = static_cast<uint32_t>(total >> 20);
    availableMB = static_cast<uint32_t>(available >> 20);
}

std::string GetSystemVersionName() {
    const CPlatformOsInfo os = PlatformGetOsInfo();
    if (os.systemName.empty()) return "Unknown";
    return os.systemName + " " + os.release + " (" + os.machine + ")";
}

int OpenWithDesktop(const std::string& engineTextOrUrl, bool isUrl) {
    const std::string target = isUrl ? engineTextOrUrl : EngineTextToNative(engineTextOrUrl);
    return PlatformStartDetached({"xdg-open", target}) ? 0 : 1;
}

int OpenFolderInExplorer(const std::string& folder) {
    std::string text = folder;
    // Only a single-byte "\\" is a separator: step over double-byte
    // characters, whose trail byte may be 0x5C. The root "\\" keeps it.
    bool endsWithSeparator = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Overwritten for each character, so after the loop it describes the last one. For the
        // bytes 0x83 0x5C the lead byte sets false and the trail byte is skipped, so nothing is
        // cut off.
        endsWithSeparator = text[i] == '\\';
        if (IsSjisLeadByte(text[i]) && i + 1 < text.size()) ++i;
    }
    if (endsWithSeparator && text.size() > 1) text.pop_back();
    return OpenWithDesktop(text, false);
}

std::string FolderNotOpenedText(const std::string& folder) {
    std::string shown = EngineTextToNative(folder);
    if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    // The native path is UTF-8 and has to return to CP932 to match the engine's other texts.
    return "フォルダを開けませんでした。\n" + Utf8ToCp932(shown) +
           "\n(xdg-open を起動できませんでした)";
}
