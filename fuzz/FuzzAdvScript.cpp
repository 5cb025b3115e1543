// Any story script compiles or ends in an error box; nothing else may happen.
// The input is the script; an instruction file defining an effect, a user
// instruction and a constant, and a file to include, stand beside it.
#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/CPath.h"
#include "core/NativePath.h"
#include "game/adventure/compiler/AdvCompilerInstall.h"
#include "game/adventure/compiler/CAdvScript.h"
#include "platform/PlatformMessageBox.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CScriptProgram.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {
namespace fs = std::filesystem;

// Filled by the first input's setup; Write and the story file depend on it being set before they
// run.
fs::path g_folder;

// Knows a few fixed names, so a script can reach both the found and the not-found answers. Class
// lookups also need a known character: "hero" with "Default" is found, "ep" with "Default" is not.
class CFuzzStory : public CAdvStoryLookup {
public:
    bool IsCharacter(const std::string& id) const override { return id == "hero" || id == "guide"; }
    bool IsEpisode(const std::string& id) const override { return id == "ep"; }
    bool IsBackClass(const std::string& name) const override { return name == "Sky"; }
    bool IsSpriteClass(const std::string& name) const override { return name == "Sign"; }
    bool IsCharClass(const std::string& id, const std::string& name) const override { return IsCharacter(id) && name == "Default"; }
    bool IsFaceClass(const std::string& id, const std::string& name) const override { return IsCharacter(id) && name == "Smile"; }
    // Any id gets a path, with no check that such a file exists.
    CPath FindBGM(const std::string& id) const override { return CPath(id + ".ogg"); }
    CPath FindSE(const std::string& id) const override { return CPath(id + ".wav"); }
};

// Makes the parent folders first, since a stream can't create them. Binary mode keeps the \r\n
// line ends as written.
void Write(const char* name, const std::string& text) {
    fs::create_directories((g_folder / name).parent_path());
    std::ofstream(g_folder / name, std::ios::binary) << text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process. The boxes are silenced and answered before any script is compiled, so
    // an error can't leave the run waiting for a user.
    static const bool ready = [] {
        SetHeadless(true);
        SetMessageBoxesQuiet(true);
        SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerNo); });
        std::random_device random;
        // The random name keeps fuzzers running side by side from overwriting each other's
        // Story.txt.
        g_folder = fs::temp_directory_path() / ("qm-fuzz-adv-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(g_folder);
        SetBaseFolder(NativeTextToEngine(g_folder.string()) + "\\");
        InstallScriptCompiler();
        Write("ZELSysGame/Script/Instruction.txt",
              "#define_effect \"Effects.txt\", @Glow, @Glow(time=1)\r\n"
              "#define_instruction \"Effects.txt\", @action-shake, thread, @Shake()\r\n"
              "#define_constant @* time={\"long\"=1000}\r\n");
        Write("Part.txt", "@wait time=1\r\n*p\r\n");
        return true;
    }();
    (void)ready;
    // Replaces the previous input. The temporary stream closes at the end of this statement, so
    // the whole script is on disk before Compile opens it.
    std::ofstream(g_folder / "Story.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // These are new for each input and declared outside the try, so they outlive the script that
    // refers to them, even when an abort unwinds it.
    CFuzzStory story;
    CAdvSiteTables site;
    CScriptProgram program;
    try {
        CAdvScript script(site, story);
        script.Compile(CPath("Story.txt"), program);
    } catch (const CException_Abort&) {
    }
    return 0;
}
