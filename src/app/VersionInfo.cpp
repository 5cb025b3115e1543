#include "app/VersionInfo.h"

#include "core/PathText.h"

#include <cstring>
#include <iterator>

namespace {

struct CVersionValue {
    const char* name;
    const char* value;
};

// The program's own version values.
constexpr CVersionValue kValues[] = {
    {"CompanyName", "Varlo"},
    {"FileDescription", "Quenmarch"},
    {"FileVersion", "1.03c"},
    {"InternalName", "quenmarch"},
    {"LegalCopyright", "(C) Varlo"},
    {"OriginalFilename", "quenmarch"},
    {"ProductName", "Quenmarch"},
    {"ProductVersion", "1.03c"},
};

} // namespace

const char* const kVersionStringNames[12] = {
    "Comments", "CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
    "LegalTrademarks", "OriginalFilename", "PrivateBuild", "ProductName", "ProductVersion", "SpecialBuild"};

std::string GetVersionString(const std::string& filePath, const std::string& name) {
    // Compare full texts so that relative and absolute names of the program
    // both match; letters case-insensitively, as paths compare here.
    const std::string program = MakeFullPath(GetProgramFilePath());
    const std::string file = MakeFullPath(filePath);
    if (program.empty() || !FullPathContains(program, file) || program.size() != file.size()) return {};
    for (const CVersionValue& v : kValues) {
        if (std::strcmp(v.name, name.c_str()) == 0) return v.value;
    }
    return {};
}
