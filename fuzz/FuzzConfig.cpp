// Feeds arbitrary text to the Config.ini reader over the default settings,
// then writes the result and reads it back. The reader never fails: any
// crash or sanitizer report is a finding.
#include "core/CSystemConfig.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CSystemSettings settings;
    CSystemConfig::SetDefaults(settings, nullptr);
    CSystemConfig::ParseText(settings, std::string(reinterpret_cast<const char*>(data), size));
    CSystemSettings again;
    CSystemConfig::SetDefaults(again, nullptr);
    CSystemConfig::ParseText(again, CSystemConfig::FormatText(settings));
    return 0;
}
