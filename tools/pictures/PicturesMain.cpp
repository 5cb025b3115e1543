// quenmarch-pictures FOLDER: draws the sample game's pictures and writes them
// as PNG files (and one layered picture) below FOLDER (the data folder). A file whose bytes would not
// change is left alone, so the build does not repack for nothing. Exit
// status: 0 done; 1 a picture could not be made or written; 2 usage.
// --help prints the usage.
#include "SamplePictures.h"

#include "core/CommandLineTool.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "platform/PlatformMessageBox.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
const char* const kUsage =
    "usage: quenmarch-pictures FOLDER\n"
    "  Draws the sample game's pictures and writes them as PNG files (and one layered .psx picture)\n"
    "  below FOLDER (the data folder).\n"
    "Exit status: 0 done, 1 a picture could not be made or written, 2 usage.\n";

// Writes `bytes` to FOLDER/name unless the file already holds them. False
// (after a message) when it cannot be written.
bool WriteSampleFile(const std::filesystem::path& folder, std::string relative, const std::vector<uint8_t>& bytes) {
    for (char& c : relative) {
        if (c == '\\') c = '/';
    }
    const std::filesystem::path path = folder / relative;
    std::ifstream old(path, std::ios::binary);
    if (old && std::vector<uint8_t>(std::istreambuf_iterator<char>(old), {}) == bytes) return true;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out.flush()) return true;
    std::fprintf(stderr, "quenmarch-pictures: %s: cannot be written\n", path.string().c_str());
    return false;
}

int Run(int argc, char** argv) {
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    if (argc != 2) return ToolUsageError("quenmarch-pictures", "one FOLDER is needed", kUsage);
    if (argv[1][0] == '-' || argv[1][0] == 0)
        return ToolUsageError("quenmarch-pictures", std::string("unknown option ") + argv[1], kUsage);
    SetHeadless(true);
    const std::filesystem::path folder = argv[1];
    for (const CSamplePicture& sample : GetSamplePictures()) {
        CImage picture;
        std::vector<uint8_t> bytes;
        if (picture.Create(sample.width, sample.height) != CImage::kCreateOk) {
            std::fprintf(stderr, "quenmarch-pictures: %s: no memory for the picture\n", sample.name.c_str());
            return 1;
        }
        sample.draw(picture);
        if (const int code = EncodePng(picture, bytes)) {
            std::fprintf(stderr, "quenmarch-pictures: %s: the PNG writer failed with code %d\n", sample.name.c_str(), code);
            return 1;
        }
        if (!WriteSampleFile(folder, sample.name, bytes)) return 1;
    }
    for (const CSampleFile& sample : GetSampleFiles()) {
        if (!WriteSampleFile(folder, sample.name, sample.make())) return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    return RunToolBody("quenmarch-pictures", [&] { return Run(argc, argv); });
}
