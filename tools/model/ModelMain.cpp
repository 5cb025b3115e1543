// quenmarch-model: writes model files and draws them.
//   quenmarch-model FOLDER             the sample models (data/Model at build time)
//   quenmarch-model --fixtures FOLDER  the reader's test files: every chunk of
//                                      both generations and damaged variants
//   quenmarch-model --render FILE --png OUT [--mode NAME] [--size WxH]
//                                      draws FILE as the engine would, in a
//                                      render mode ("Flat" unless named)
// A file whose bytes would not change is left alone, so the build does not
// repack for nothing. Exit status: 0 done; 1 a file could not be read or
// written; 2 usage.
#include "ModelPreview.h"
#include "ModelWriter.h"

#include "core/BaseFolder.h"
#include "core/CommandLineTool.h"
#include "core/CPath.h"
#include "core/NativePath.h"
#include "core/PathText.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "platform/PlatformMessageBox.h"
#include "scene3d/CModel3D.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
constexpr const char* kUsage = "usage: quenmarch-model FOLDER\n"
                               "       quenmarch-model --fixtures FOLDER\n"
                               "       quenmarch-model --render FILE --png OUT [--mode NAME] [--size WxH]\n"
                               "  modes: Point SharpWire FineWire Plane Flat Glow\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kToolUsageStatus;
}

bool WriteIfChanged(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ifstream old(path, std::ios::binary);
    if (old && std::vector<uint8_t>(std::istreambuf_iterator<char>(old), {}) == bytes) return true;
    old.close();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "quenmarch-model: %s: cannot be written\n", path.string().c_str());
        return false;
    }
    return true;
}

int WriteSamples(const std::filesystem::path& folder) {
    for (const CSampleModel& sample : GetSampleModels()) {
        if (!WriteIfChanged(folder / sample.name, sample.write())) return 1;
    }
    return 0;
}

int WriteFixtures(const std::filesystem::path& folder) {
    for (const CModelTestFile& file : MakeModelTestFiles()) {
        if (!WriteIfChanged(folder / file.name, file.bytes)) return 1;
    }
    return 0;
}

int Render(int argc, char** argv) {
    const char* file = nullptr;
    const char* png = nullptr;
    CModelPreview options;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--render") == 0 && hasValue) {
            file = argv[++i];
        } else if (std::strcmp(argv[i], "--png") == 0 && hasValue) {
            png = argv[++i];
        } else if (std::strcmp(argv[i], "--mode") == 0 && hasValue) {
            options.mode = RenderModeFromName(argv[++i]);
            if (options.mode <= kRenderDefault) {
                std::fprintf(stderr, "quenmarch-model: unknown render mode \"%s\"\n", argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--size") == 0 && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2 ||
                !CImage::IsValidSize(options.width, options.height) || options.width > 8192 || options.height > 8192) {
                std::fprintf(stderr, "quenmarch-model: \"%s\" is not a size (WxH, up to 8192)\n", argv[i]);
                return 2;
            }
        } else {
            return Usage();
        }
    }
    if (file == nullptr || png == nullptr) return Usage();
    std::error_code ec;
    const std::string native = std::filesystem::absolute(file, ec).lexically_normal().string();
    const std::string engine = NativeTextToEngine(native);
    // Textures are looked up beside the model, so its folder is the base.
    SetBaseFolder(GetDirectoryPart(engine) + "\\");
    CImage picture;
    const int result = RenderModelPreview(CPath(engine), options, picture);
    if (result != 0) {
        std::fprintf(stderr, "quenmarch-model: %s: %s (code %d)\n", file,
                     result == 1 ? "cannot be opened" : "not a model file", result);
        return 1;
    }
    std::vector<uint8_t> bytes;
    if (const int code = EncodePng(picture, bytes)) {
        std::fprintf(stderr, "quenmarch-model: %s: the PNG writer failed with code %d\n", png, code);
        return 1;
    }
    return WriteIfChanged(png, bytes) ? 0 : 1;
}
} // namespace

int main(int argc, char** argv) {
    SetHeadless(true);
    // A missing texture is reported here, not by a box: the box's default
    // would end the tool.
    SetMessageBoxResponder([](const CMessageBoxRequest& request) {
        std::fprintf(stderr, "quenmarch-model: %s\n", request.text.c_str());
        return static_cast<int>(kAnswerYes);
    });
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    if (argc == 2 && argv[1][0] != '-') return WriteSamples(argv[1]);
    if (argc == 3 && std::strcmp(argv[1], "--fixtures") == 0) return WriteFixtures(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "--render") == 0) return Render(argc, argv);
    return Usage();
}
