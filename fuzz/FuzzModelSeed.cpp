// Seeds of fuzz_model: the files of every chunk and the sample models.
#include "ModelWriter.h"

#include <cstdio>
#include <filesystem>

// Gathers the files in memory, then writes them into root/model, replacing those already there;
// Torus.model is left out, and the first failed write ends the work with false.
bool WriteModelSeeds(const std::filesystem::path& root) {
    const std::filesystem::path folder = root / "model";
    std::filesystem::create_directories(folder);
    std::vector<CModelTestFile> files = {{"older.model", MakeEveryChunkOlder()}, {"newer.model", MakeEveryChunkNewer()}};
    for (const CSampleModel& sample : GetSampleModels()) {
        if (sample.name != "Torus.model") files.push_back({sample.name, sample.write()});
    }
    for (const CModelTestFile& file : files) {
        std::FILE* out = std::fopen((folder / file.name).string().c_str(), "wb");
        if (out == nullptr) return false;
        const bool ok = std::fwrite(file.bytes.data(), 1, file.bytes.size(), out) == file.bytes.size();
        // fclose is tested first so the file is closed even after a short write.
        if (std::fclose(out) != 0 || !ok) return false;
    }
    return true;
}
