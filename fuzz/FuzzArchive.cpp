// Feeds arbitrary bytes to the archive reader as an archive file, and to the
// LZSS decoder as a packed stream. Any crash, overflow or undefined
// behaviour is a finding; codes are the expected answer to bad input.
#include "core/ArchiveReader.h"
#include "core/BaseFolder.h"
#include "core/CPath.h"
#include "core/Lzss.h"
#include "core/NativePath.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / "qm-fuzz-archive";
        std::filesystem::create_directories(path);
        SetBaseFolder(NativeTextToEngine(path.string()));
        return path;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The LZSS decoder on its own: the first two bytes choose the output size.
    if (size >= 2) {
        const size_t outputSize = static_cast<size_t>(data[0]) << 8 | data[1];
        std::vector<uint8_t> input(data + 2, data + size); // exact size: reads past it are caught
        std::vector<uint8_t> output(outputSize);
        (void)LzssDecode(output.data(), output.size(), input.data(), input.size());
    }

    // The whole reader on the bytes as "Data.dat".
    {
        std::ofstream out(Folder() / "Data.dat", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ForgetArchives();
    for (const char* name : {"Data\\a.txt", "Data\\b.bin", "Data\\x"}) {
        std::unique_ptr<uint8_t[]> image;
        uint32_t unpacked = 0;
        (void)OpenArchiveMember(CPath(name), image, unpacked);
        std::FILE* stream = nullptr;
        uint32_t offset = 0;
        bool scrambled = false;
        if (OpenArchiveMemberStdio(CPath(name), stream, offset, unpacked, scrambled) == 0) {
            std::fclose(stream);
        }
    }
    return 0;
}
