// quenmarch-pack: builds, lists and reads packed folder archives.
//   quenmarch-pack FOLDER                  writes FOLDER.dat beside the folder
//   quenmarch-pack --list ARCHIVE          prints the index entries
//   quenmarch-pack --extract ARCHIVE NAME  writes member NAME to standard output
// Listing and extracting go through the engine's own reader; on a damaged
// archive or a missing member the reader's code is printed and the exit
// status is 1.
#include "ArchivePacker.h"

#include "core/ArchiveReader.h"
#include "core/BaseFolder.h"
#include "core/CPath.h"
#include "core/CommandLineTool.h"
#include "core/Md5.h"
#include "core/NativePath.h"
#include "core/PathText.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const char* const kUsage = "usage: quenmarch-pack FOLDER\n"
                           "       quenmarch-pack --list ARCHIVE\n"
                           "       quenmarch-pack --extract ARCHIVE NAME\n"
                           "Exit status: 0 done, 1 a failure, 2 usage.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kToolUsageStatus;
}

// The archive as an engine path, with the base folder set to its folder so
// that the engine's reader may open it.
bool PrepareArchive(const std::string& nativeArchive, std::string& engineArchive) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(nativeArchive, ec);
    if (ec) return false;
    engineArchive = NativeTextToEngine(absolute.lexically_normal().string());
    SetBaseFolder(GetDirectoryPart(engineArchive));
    return true;
}

int List(const std::string& nativeArchive) {
    std::string archive;
    if (!PrepareArchive(nativeArchive, archive)) return Usage();
    std::vector<CArchiveEntry> entries;
    const int code = ReadArchiveEntries(archive, entries);
    if (code != kArchiveOk) {
        std::printf("error %d\n", code);
        return 1;
    }
    for (const CArchiveEntry& entry : entries) {
        std::printf("%s offset=%u stored=%u unpacked=%u %s\n", Md5Hex(entry.digest).c_str(),
                    entry.offset, entry.storedSize, entry.unpackedSize,
                    entry.IsPacked() ? "lzss" : "plain");
    }
    return 0;
}

int Extract(const std::string& nativeArchive, const std::string& name) {
    std::string archive;
    if (!PrepareArchive(nativeArchive, archive)) return Usage();
    if (GetExtension(archive) != "dat") {
        std::fprintf(stderr, "an archive's name ends with .dat\n");
        return Usage();
    }
    // The member as the engine names it: inside the folder the archive stands for.
    const CPath member(RemoveExtension(archive) + "\\" + NativeTextToEngine(name));
    std::unique_ptr<uint8_t[]> image;
    uint32_t size = 0;
    const int code = OpenArchiveMember(member, image, size);
    if (code != kMemberOk) {
        std::printf("error %d\n", code);
        return 1;
    }
    if (size > 0 && std::fwrite(image.get(), size, 1, stdout) != 1) return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int Run(int argc, char** argv) {
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 3 && first == "--list") return List(argv[2]);
    if (argc == 4 && first == "--extract") return Extract(argv[2], argv[3]);
    if (argc != 2 || first.empty() || first[0] == '-') return Usage();
    std::string error;
    if (!PackFolder(argv[1], error)) {
        std::fprintf(stderr, "quenmarch-pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    return RunToolBody("quenmarch-pack", [&] { return Run(argc, argv); });
}
