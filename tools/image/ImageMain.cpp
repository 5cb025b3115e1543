// quenmarch-image IN OUT: reads the picture IN (BMP, PNG, JPEG or TGA)
// exactly as the engine reads it and writes it to OUT through the engine's
// writer chosen by OUT's extension (.bmp, .png, .jpg or .jpeg; JPEG at
// quality 100). Exit status: 0 done; 1 IN could not be read (the reader's
// code is printed) or OUT could not be written (the writer's code, on one
// line; no temporary file is left); 2 usage, an output kind that is not
// written, or a name the engine cannot spell (characters outside CP932).
#include "core/BaseFolder.h"
#include "core/CPath.h"
#include "core/CommandLineTool.h"
#include "core/NativePath.h"
#include "core/PathText.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "platform/PlatformMessageBox.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {
const char* const kUsage = "usage: quenmarch-image IN OUT\n"
                           "  IN: .bmp .png .jpg .jpeg .tga   OUT: .bmp .png .jpg .jpeg\n"
                           "Exit status: 0 done, 1 IN unreadable or OUT unwritable, 2 usage.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kToolUsageStatus;
}

// The engine name of a native path, made absolute; false, with a message,
// when the engine's text cannot spell it (it would name another file).
bool EngineName(const char* native, std::string& engine) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(native, ec);
    if (ec) {
        std::fprintf(stderr, "quenmarch-image: %s: the name cannot be resolved\n", native);
        return false;
    }
    const std::string text = absolute.lexically_normal().string();
    engine = NativeTextToEngine(text);
    if (EngineTextToNative(engine) != text) {
        std::fprintf(stderr, "quenmarch-image: %s: the name holds characters the engine cannot write (outside CP932)\n",
                     native);
        return false;
    }
    return true;
}

// Removes what a failed save left under "OUT.tmp".
void RemoveTemporary(const char* out) {
    std::error_code ec;
    std::filesystem::remove(std::filesystem::absolute(out, ec).lexically_normal().string() + ".tmp", ec);
}

int Run(int argc, char** argv) {
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') return Usage();
    // A command-line tool shows no boxes: the engine's saving gets the
    // boxes' default answers (no retry), and failures are reported here.
    SetHeadless(true);
    SetMessageBoxesQuiet(true);
    std::string in, out;
    if (!EngineName(argv[1], in) || !EngineName(argv[2], out)) return 2;
    const CPath inPath(in), outPath(out);
    const ImageFileKind outKind = ImageFileKindFromExtension(outPath.GetExtension());
    if (outKind == ImageFileKind::kUnknown || outKind == ImageFileKind::kTga) {
        std::fprintf(stderr, "quenmarch-image: %s: pictures of kind \"%s\" are not written (.bmp .png .jpg .jpeg)\n",
                     argv[2], EngineTextToNative(outPath.GetExtension()).c_str());
        return 2;
    }

    // The engine reads inside its base folder and writes inside its user-data folders.
    SetBaseFolder(GetDirectoryPart(in) + "\\");
    AddUserDataFolder(GetDirectoryPart(out));

    std::vector<uint8_t> bytes;
    const ImageFileKind inKind = ImageFileKindFromExtension(inPath.GetExtension());
    if (inKind == ImageFileKind::kUnknown) {
        std::fprintf(stderr, "quenmarch-image: %s: not a picture file kind that is read (code 1)\n", argv[1]);
        return 1;
    }
    if (const int code = LoadImageFileBytes(inPath, bytes)) {
        std::fprintf(stderr, "quenmarch-image: %s: cannot be opened (code %d)\n", argv[1], code);
        return 1;
    }
    CImage picture;
    if (const int code = ReadImage(inKind, bytes.data(), bytes.size(), picture)) {
        std::fprintf(stderr, "quenmarch-image: %s: the reader failed with code %d\n", argv[1], code);
        return 1;
    }
    if (const int code = CImage::Save(outPath, picture)) {
        RemoveTemporary(argv[2]);
        std::fprintf(stderr, "quenmarch-image: %s: the writer failed with code %d\n", argv[2], code);
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    return RunToolBody("quenmarch-image", [&] { return Run(argc, argv); });
}
