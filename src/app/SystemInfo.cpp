#include "app/SystemInfo.h"

#include "core/NativePath.h"
#include "platform/PlatformSystemInfo.h"

#include <cstring>

namespace {
CCpuInfo g_cpu;
} // namespace

std::string VendorShortName(const std::string& vendorId) {
    if (vendorId == "GenuineIntel") return "Intel";
    if (vendorId == "AuthenticAMD") return "AMD";
    if (vendorId == "CyrixInstead") return "Cyrix";
    if (vendorId == "CentaurHauls") return "IDT";
    if (vendorId == "RiseRiseRise") return "Rise";
    return vendorId;
}

void DecodeCpuId(CCpuInfo& info, const uint32_t leaf0[3], uint32_t leaf1Eax, uint32_t leaf1Edx,
                 uint32_t extEdx, bool osSavesSse) {
    char id[13] = {};
    std::memcpy(id, &leaf0[0], 4);
    std::memcpy(id + 4, &leaf0[1], 4);
    std::memcpy(id + 8, &leaf0[2], 4);
    info.hasCpuId = true;
    info.vendorId = id;
    info.vendorName = VendorShortName(info.vendorId);
    info.fpu = (leaf1Edx & 1u) != 0;
    info.mmx = (leaf1Edx & (1u << 23)) != 0;
    info.sse = (leaf1Edx & (1u << 25)) != 0 && osSavesSse;
    info.sse2 = (leaf1Edx & (1u << 26)) != 0 && osSavesSse;
    info.stepping = static_cast<int32_t>(leaf1Eax & 0xF);
    info.model = static_cast<int32_t>((leaf1Eax >> 4) & 0xF);
    info.family = static_cast<int32_t>((leaf1Eax >> 8) & 0xF);
    info.amd3dNow = info.amd3dNowExt = false;
    if (info.vendorName == "AMD") {
        info.amd3dNow = (extEdx & (1u << 31)) != 0;
        info.amd3dNowExt = (extEdx & (1u << 30)) != 0;
    }
}

const CCpuInfo& DetectCpuFeatures() {
    if (g_cpu.detected) return g_cpu;
    g_cpu.detected = true;
    uint32_t a, b, c, d;
    if (!PlatformCpuId(0, a, b, c, d)) return g_cpu;
    const uint32_t leaf0[3] = {b, d, c};
    uint32_t eax1 = 0, edx1 = 0, extEdx = 0;
    if (PlatformCpuId(1, a, b, c, d)) {
        eax1 = a;
        edx1 = d;
    }
    if (PlatformCpuId(0x80000001u, a, b, c, d)) extEdx = d;
    DecodeCpuId(g_cpu, leaf0, eax1, edx1, extEdx, PlatformOsSavesSseState());
    return g_cpu;
}

const std::string& GetCpuVendorId() { return DetectCpuFeatures().vendorId; }
const std::string& GetCpuVendorName() { return DetectCpuFeatures().vendorName; }
uint64_t ReadTimeStampCounter() { return PlatformReadTimeStampCounter(); }

void GetTotalMemory(uint32_t& totalMB, uint32_t& availableMB) {
    uint64_t total = 0, available = 0;
    (void)PlatformGetMemory(total, available);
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
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        endsWithSeparator = byte == '\\';
        if (lead && i + 1 < text.size()) ++i;
    }
    if (endsWithSeparator && text.size() > 1) text.pop_back();
    return OpenWithDesktop(text, false);
}
