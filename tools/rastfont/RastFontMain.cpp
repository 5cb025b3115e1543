// quenmarch-rastfont OUT FONTFILE SIZES CHARS [--bits=1|4] [--class]
// Writes a raster font file of the characters CHARS (UTF-8 text, or @FILE
// for the UTF-8 characters of a file) from the outline font FONTFILE at the
// comma-separated SIZES. Proportional layout unless --class is given.
#include "RastFontBuilder.h"

#include "core/CommandLineTool.h"
#include "platform/PlatformText.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

const char* const kUsage =
    "usage: quenmarch-rastfont OUT FONTFILE SIZES CHARS [--bits=1|4] [--class]\n"
    "  SIZES: pixel sizes such as 16,24; CHARS: UTF-8 text, or @FILE for the characters of a file\n"
    "Exit status: 0 done, 1 a failure, 2 usage.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kToolUsageStatus;
}

// A usage mistake returns before the font is opened, and OUT is opened only once the whole font is
// in memory, so a bad option or a failed render leaves an existing file as it was.
int Run(int argc, char** argv) {
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    // The program's name and four required arguments make five, so the options start at index 5.
    if (argc < 5) return Usage();
    const std::string outPath = argv[1];
    const std::string fontFile = argv[2];
    std::vector<int> sizes;
    {
        std::stringstream list(argv[3]);
        std::string item;
        // An empty item between commas, as in "16,,24", goes on to the number check and is refused
        // there; a trailing comma, as in "16,", adds no item.
        while (std::getline(list, item, ',')) {
            int size = 0;
            const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), size);
            // The number must fill the whole item: "16px" stops at the "p", and "+16" or " 16"
            // fails because from_chars takes neither a plus sign nor leading spaces.
            if (error != std::errc() || end != item.data() + item.size() || size < 1 || size > 512)
                return ToolUsageError("quenmarch-rastfont", "SIZES takes pixel sizes from 1 to 512, not " + item,
                                      kUsage);
            sizes.push_back(size);
        }
    }
    std::string chars = argv[4];
    // Text that itself starts with @ is taken as a file name, so such characters have to come from
    // a file.
    if (!chars.empty() && chars[0] == '@') {
        std::ifstream in(chars.substr(1), std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "quenmarch-rastfont: cannot read %s\n", chars.c_str() + 1);
            return 1;
        }
        chars.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int bits = 4;
    bool proportional = true;
    for (int i = 5; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--bits=1") bits = 1;
        else if (option == "--bits=4") bits = 4;
        else if (option == "--class") proportional = false;
        else return Usage();
    }
    // An empty SIZES argument gives the loop above no item to refuse, so it is caught here.
    if (sizes.empty()) return Usage();
    CRasterFontData font;
    if (!BuildRasterFont(fontFile, sizes, Utf8ToCp932(chars), bits, proportional, font)) {
        std::fprintf(stderr, "quenmarch-rastfont: cannot render %s at the sizes given\n", fontFile.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = WriteRasterFont(font);
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this test reports it too.
    if (!out) {
        std::fprintf(stderr, "quenmarch-rastfont: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    return RunToolBody("quenmarch-rastfont", [&] { return Run(argc, argv); });
}
