#pragma once
// The sample models name their texture pictures (Model\Checker.png and the
// others): a folder of the bench's own holds them, drawn as the data folder
// gets them, and becomes the base folder, so reading a model finds its
// textures and shows no load error. Removed when the program ends.
#include "SamplePictures.h"
#include "core/BaseFolder.h"
#include "core/NativePath.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// The engine path of the folder the textures are in: the `folder` to read
// the sample models with.
inline const std::string& SampleTextureFolder() {
    struct CFolder {
        std::filesystem::path root;
        std::string engine;
        CFolder() {
            std::random_device random;
            root = std::filesystem::temp_directory_path() / ("qm-bench-textures-" + std::to_string(random()));
            for (const CSamplePicture& sample : GetSamplePictures()) {
                if (sample.name.rfind("Model\\", 0) != 0) continue;
                CImage picture;
                std::vector<uint8_t> bytes;
                if (picture.Create(sample.width, sample.height) != CImage::kCreateOk) continue;
                sample.draw(picture);
                if (EncodePng(picture, bytes) != 0) continue;
                std::filesystem::create_directories(root / "Model");
                std::ofstream(root / "Model" / sample.name.substr(6), std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            }
            SetBaseFolder(NativeTextToEngine(root.string()) + "\\");
            engine = GetBaseFolder() + "Model";
        }
        ~CFolder() {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
    };
    static const CFolder folder;
    return folder.engine;
}
