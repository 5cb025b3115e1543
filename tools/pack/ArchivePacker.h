#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Building packed folder archives, the inverse of core/ArchiveReader.

struct CPackMember {
    std::string name; // file name with extension, CP932, no folder
    std::vector<uint8_t> data;
};

// The bytes of an archive whose own file name (with extension, CP932) is
// `archiveFileName`. Members are LZSS-packed where that makes them smaller;
// a later member whose lower-cased name equals an earlier one replaces it.
std::vector<uint8_t> BuildArchive(const std::string& archiveFileName,
                                  const std::vector<CPackMember>& members);

// Packs the regular files (hidden ones aside) directly inside `nativeFolder` (subfolders get
// archives of their own) into `nativeFolder` + ".dat", written to a ".tmp"
// file and renamed over the old archive. False with `error` set on failure;
// a file name that is not valid UTF-8, has no CP932 form or names the same
// member as another file (ignoring case) refuses the whole folder, and
// `error` lists every such file.
bool PackFolder(const std::string& nativeFolder, std::string& error);
