// quenmarch-script [--stage [--frames N] [--frame-ms MS] [--shot K,...] [--png DIR]
//                  [--input FILE]] FOLDER SCRIPT
//   Copies the data folder FOLDER to a temporary folder, packs every folder
//   of the copy as the game ships them, compiles SCRIPT (relative to
//   FOLDER, e.g. "Test/Main.txt") and runs its "Main" on a bare host until
//   every thread has ended. A script without "Main" is only compiled.
// Trace prints its text and a line end on standard output. Exit status: 0
// done; 1 a false Assert (its message is printed); 2 an error box (caption,
// code and text are printed); 3 bad arguments or an unusable folder.
// With --stage the script runs as the first stage instead (see StageRun.h).
#include "ArchivePacker.h"
#include "StageRun.h"
#include "core/ArchiveReader.h"
#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/NativePath.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformText.h"
#include "script/compiler/CompilerSteps.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CScriptHostBase.h"
#include "script/value/CCommand.h"
#include "stage/StageSubsystem.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Frames of 16 ms; a script still running after this much script time is
// taken to be stuck.
constexpr int32_t kFrameMs = 16;
constexpr int64_t kMaxFrames = 60LL * 60 * 1000 / kFrameMs;

class CAssertFailed : public std::runtime_error {
public:
    explicit CAssertFailed(const std::string& text) : std::runtime_error(text) {}
};

class CPrintingSink : public CDiagnosticSink {
public:
    void Trace(const std::string& text) override {
        std::printf("%s\n", Cp932ToUtf8(text).c_str());
        std::fflush(stdout);
    }
    void AssertFailed(const std::string& message, int32_t line) override {
        std::string text = "Assert failed: " + Cp932ToUtf8(message);
        if (line > 0) text += " (line " + std::to_string(line) + ")";
        throw CAssertFailed(text);
    }
    void MessageBox(const std::string& title, const std::string& message) override {
        std::printf("[%s] %s\n", Cp932ToUtf8(title).c_str(), Cp932ToUtf8(message).c_str());
        std::fflush(stdout);
    }
};

// A host with no decors, sounds or window: the script machinery alone.
class CBareHost : public CScriptHostBase {};

// Removes the temporary copy however the run ends.
class CTempCopy {
public:
    CTempCopy() {
        std::random_device random;
        m_path = fs::temp_directory_path() / ("quenmarch-script-" + std::to_string(random()));
    }
    ~CTempCopy() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    CTempCopy(const CTempCopy&) = delete;
    CTempCopy& operator=(const CTempCopy&) = delete;
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

bool PackCopy(const fs::path& source, const fs::path& copy) {
    std::error_code ec;
    fs::copy(source, copy, fs::copy_options::recursive, ec);
    if (ec) return false;
    std::vector<fs::path> folders;
    for (auto it = fs::recursive_directory_iterator(copy, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_directory()) folders.push_back(it->path());
    }
    if (ec) return false;
    for (const fs::path& folder : folders) {
        std::string error;
        if (!PackFolder(folder.string(), error)) {
            std::fprintf(stderr, "cannot pack %s: %s\n", folder.string().c_str(), error.c_str());
            return false;
        }
    }
    return true;
}

int Run(const std::string& script) {
    CBareHost host;
    std::string path = script;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    host.SetScriptPath(CPath(path));
    // A file without "Main" (a library that others include) only compiles.
    host.LoadProgram(CPath(path));
    CScriptProgram* program = host.GetProgramTable().Find(CPath(path));
    if (!program || !program->GlobalClass().FindMethod("Main")) return 0;
    host.StartMethod(CCommand("Main"));
    for (int64_t frame = 0; frame < kMaxFrames; ++frame) {
        host.Update(frame == 0 ? 0 : kFrameMs);
        if (host.IsStopped() && !host.GetThreadList().AnyPending()) return 0;
        if (IsQuitRequested()) return 0;
    }
    std::fprintf(stderr, "the script did not end within an hour of script time\n");
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    bool stage = false;
    CStageRunOptions options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--stage") stage = true;
        else if (arg == "--frames" && hasValue) options.frames = std::atoi(argv[++i]);
        else if (arg == "--frame-ms" && hasValue) options.frameMs = std::atoi(argv[++i]);
        else if (arg == "--shot" && hasValue) options.shots = argv[++i];
        else if (arg == "--png" && hasValue) options.pngDir = argv[++i];
        else if (arg == "--input" && hasValue) options.inputFile = argv[++i];
        else positional.push_back(arg);
    }
    if (positional.size() != 2 || options.frames < 0 || options.frameMs < 0) {
        std::fprintf(stderr, "usage: quenmarch-script [--stage [--frames N] [--frame-ms MS] [--shot K,...] "
                             "[--png DIR] [--input FILE]] FOLDER SCRIPT\n");
        return 3;
    }
    SetHeadless(true);
    std::error_code ec;
    const fs::path folder = fs::absolute(positional[0], ec);
    if (ec || !fs::is_directory(folder)) {
        std::fprintf(stderr, "not a folder: %s\n", positional[0].c_str());
        return 3;
    }
    CTempCopy copy;
    if (!PackCopy(folder, copy.Path())) return 3;
    SetBaseFolder(NativeTextToEngine(copy.Path().string()) + "\\");
    SetMessageBoxResponder([](const CMessageBoxRequest& request) {
        std::printf("%s\n%s\n", Cp932ToUtf8(request.caption).c_str(), Cp932ToUtf8(request.text).c_str());
        std::fflush(stdout);
        return static_cast<int>(kAnswerNo);
    });

    InstallStageSubsystem();
    CPrintingSink sink;
    SetDiagnosticSink(&sink);
    try {
        if (stage) {
            std::string path = positional[1];
            for (char& c : path) {
                if (c == '/') c = '\\';
            }
            return RunStage(path, options);
        }
        return Run(positional[1]);
    } catch (const CAssertFailed& failure) {
        std::printf("%s\n", failure.what());
        return 1;
    } catch (const CException&) {
        return 2;
    }
}
