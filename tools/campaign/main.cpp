// quenmarch-campaign --turns FILE [--trace] [--page OUT] FOLDER
//   Starts a new game on the definitions of the data folder FOLDER and plays
//   the turn file FILE (inside FOLDER) on it; the story's conditions ask the
//   progress of this play. --trace prints the play state and the collection
//   after each entry (UTF-8), after a turn also the missions its strategy
//   phase offered and the spots offering them; each of those states is also
//   written and read back, and must come back the same. --page OUT writes the
//   tour's campaign page: the money, the cities' owners and walls, the
//   powers of the player's units before the first turn and after each, the
//   missions each turn offered, and the team searches, as a script include
//   (CP932, CR LF). One "turn count = N" entry plays at most 1000 turns; a
//   larger N is refused with an error box naming the file and line.
// quenmarch-campaign --turns FILE --save DIR FOLDER
//   Plays the turn file as above and writes, into the folder DIR, the plays
//   after turns 1, 3 and 5 as save slots 1 to 3, a quick and an auto save of
//   the end and the four user files, with fixed clocks. Each play stands at
//   the next turn's strategy phase, as the map's own saves do, and loads
//   there.
// quenmarch-campaign --slots DIR --page OUT FOLDER
//   Reads the summaries of slots 1 to 3 in DIR back and writes their titles,
//   turns and money as a script include, their thumbnails beside it.
// quenmarch-campaign --dump FILE FOLDER
//   Reads the play file FILE (a save slot, quick or auto save the game wrote
//   over FOLDER's definitions) and prints its play state as --trace does.
// The play seed comes from a fixed clock, so a trace is reproducible.
// Exit status: 0 played; 2 an error box, or arguments it cannot use (the
// usage error every tool here gives); 3 a page, save or slot folder that
// cannot be written or read; 4 a state that did not survive writing and
// reading.
#include "Saves.h"
#include "TourPage.h"
#include "TurnFile.h"

#include "core/BaseFolder.h"
#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "core/CPath.h"
#include "core/ErrorCause.h"
#include "core/NativePath.h"
#include "core/SjisString.h"
#include "core/Timing.h"
#include "game/battle/scene/DefinitionSources.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/CPlayRecord.h"
#include "game/campaign/CShareCollection.h"
#include "game/campaign/CShareData.h"
#include "game/campaign/PlayArchive.h"
#include "game/campaign/PlayDump.h"
#include "game/campaign/PlayProgress.h"
#include "game/defs/CDefinitionDatabase.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformText.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CScriptEnvironment.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
void PrintUsage(std::FILE* out) {
    std::fprintf(out, "usage: quenmarch-campaign --turns FILE [--trace] [--page OUT] [--save DIR] FOLDER\n"
                      "       quenmarch-campaign --slots DIR --page OUT FOLDER\n"
                      "       quenmarch-campaign --dump FILE FOLDER\n"
                      "A turn file's \"turn count = N\" plays at most %d turns.\n",
                 static_cast<int>(kMostTurnsPerEntry));
}

int UsageError(const std::string& text) {
    std::fprintf(stderr, "quenmarch-campaign: %s\n", text.c_str());
    PrintUsage(stderr);
    return 2;
}

void PrintUtf8(const std::string& cp932) {
    const std::string text = Cp932ToUtf8(cp932);
    std::fwrite(text.data(), 1, text.size(), stdout);
}

std::vector<uint8_t> Stored(CPlayData& play, CShareCollection& share) {
    std::vector<uint8_t> bytes;
    CBinaryStream stream(true, &bytes);
    SerializeSummary(stream, play);
    SerializeState(stream, play);
    share.Serialize(stream);
    return bytes;
}

// Writes the play and the collection, reads them into fresh copies and
// writes those again: the bytes must agree.
bool SurvivesStorage(CPlayData& play, CShareCollection& share, CDefinitionDatabase& database) {
    std::vector<uint8_t> bytes = Stored(play, share);
    CShareCollection readShare;
    readShare.definitions = &database;
    CPlayData read;
    read.NewGame(database, readShare);
    std::vector<uint8_t> copy = bytes;
    CBinaryStream stream(false, &copy);
    try {
        SerializeSummary(stream, read);
        SerializeState(stream, read);
        readShare.Serialize(stream);
    } catch (const CException_IO&) {
        return false;
    }
    return Stored(read, readShare) == bytes;
}

template <class Container>
std::string Join(const Container& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
    return "[" + text + "]";
}

// The missions a turn's strategy phase offered, after its state.
std::string DumpOffers(const CEntryReport& report) {
    std::string text;
    for (const CMissionMark& mark : report.marks) {
        text += "offer " + mark.id + (mark.fresh ? " new" : "") + (mark.runnable ? " runnable" : " not-runnable") +
                " team=" + Join(mark.team) + "\n";
    }
    for (const CSpotOffer& offer : report.offers) {
        text += "spot " + offer.spot + " valid=" + std::to_string(offer.valid) + " new=" + std::to_string(offer.fresh) +
                " list=" + Join(offer.missions) + "\n";
    }
    return text;
}

// Prints the play state of the play file `file`: 0, or 3 when it cannot be
// read (its box said why).
int DumpPlayFile(const std::string& file, CDefinitionDatabase& database) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 3;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CShareData share;
    share.Reset(nullptr, &database);
    const CStorySource source{&database, nullptr};
    CPlayRecord record;
    const int code = ReadPlayFileBytes(&share, &source, record, std::move(bytes), nullptr);
    if (code != PlayFileCode::kOk) {
        std::fprintf(stderr, "%s: code %d\n", file.c_str(), code);
        return 3;
    }
    PrintUtf8(DumpPlay(record.play));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string turns, page, saves, slots, dump;
    bool trace = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        if (arg == "--trace") {
            trace = true;
        } else if (arg == "--turns" || arg == "--page" || arg == "--save" || arg == "--slots" || arg == "--dump") {
            if (i + 1 >= argc) return UsageError(arg + " needs a value");
            std::string& value = arg == "--turns" ? turns
                                 : arg == "--page" ? page
                                 : arg == "--save" ? saves
                                 : arg == "--slots" ? slots
                                                    : dump;
            value = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            return UsageError("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 1 || int{!turns.empty()} + int{!slots.empty()} + int{!dump.empty()} != 1)
        return UsageError("one of --turns FILE, --slots DIR and --dump FILE, and one FOLDER, are needed");
    if (!slots.empty() && page.empty()) return UsageError("--slots DIR needs --page OUT");
    SetHeadless(true);
    std::error_code ec;
    const fs::path folder = fs::absolute(positional[0], ec);
    if (ec || !fs::is_directory(folder)) return UsageError("FOLDER is not a folder: " + positional[0]);
    const fs::path relative = turns.empty()
                                  ? fs::path("none")
                                  : fs::absolute(turns, ec).lexically_normal().lexically_relative(folder.lexically_normal());
    if (ec || relative.empty() || *relative.begin() == "..") {
        return UsageError("the turn file must lie in the folder: " + turns);
    }
    SetBaseFolder(NativeTextToEngine(folder.string()) + "\\");
    SetMessageBoxResponder([](const CMessageBoxRequest& request) {
        const bool question =
            request.style == MessageBoxStyle::kYesNoError || request.style == MessageBoxStyle::kYesNoWarning;
        return static_cast<int>(question ? kAnswerNo : kAnswerOk);
    });
    // A fault box is followed by its cause line: the file, the line, why.
    InstallErrorCauseReporting();
    SetClockHooks([] { return uint32_t{20260101}; }, nullptr);
    InstallScriptCompiler();
    CDefinitionDatabase database;
    CShareCollection share;
    CPlayData play;
    CTourPage pageText(database);
    // No scene runs here: the story's conditions run with the progress
    // built-ins answered over this play.
    CPlayProgressFunctions progress(play);
    CScriptEnvironment context(&progress, nullptr);
    bool survived = true;
    int entryNumber = 0;
    int turnNumber = 0;
    std::vector<std::unique_ptr<CPlayRecord>> caught;
    try {
        // The battle conditions and the voice sets of the definitions.
        InstallDefinitionSources();
        (void)database.LoadAll(0, &progress, nullptr);
        if (!slots.empty()) return WriteSlotsPage(slots, database, page) == 0 ? 0 : 3;
        if (!dump.empty()) return DumpPlayFile(dump, database);
        share.definitions = &database;
        play.NewGame(database, share);
        pageText.SetStart(play);
        if (trace) PrintUtf8("== 0 new game\n" + DumpPlay(play) + DumpCollection(share));
        std::string engineRelative = NativeTextToEngine(relative.generic_string());
        for (char& c : engineRelative) c = c == '/' ? '\\' : c;
        PlayTurnFile(database, play, context, CPath(engineRelative), [&](const std::string& entry, const CEntryReport& report) {
            ++entryNumber;
            if (entry == "runnable") pageText.AddSearch(report.detail, play);
            if (entry != "turn") pageText.SetStart(play);
            if (entry == "turn") {
                pageText.AddState(play, report.marks);
                ++turnNumber;
                if (turnNumber % 2 == 1 && caught.size() < 3) {
                    caught.push_back(CatchSlot(play, "第" + std::to_string(turnNumber) + "ターン"));
                }
            }
            if (!trace) return;
            PrintUtf8("== " + std::to_string(entryNumber) + " " + entry + "\n" + DumpPlay(play) + DumpCollection(share) +
                      DumpOffers(report));
            if (!SurvivesStorage(play, share, database)) {
                std::fprintf(stderr, "entry %d: the state did not survive writing and reading\n", entryNumber);
                survived = false;
            }
        });
        if (!saves.empty() && WriteSaves(saves, database, share, caught, play) != 0) return 3;
    } catch (const CException_Abort&) {
        return 2;
    } catch (const std::bad_alloc&) {
        (void)ShowPlatformMessageBox("メモリエラー", "メモリの確保に失敗しました。", MessageBoxStyle::kOkStop);
        return 2;
    }
    if (!page.empty()) {
        const std::string text = pageText.Text();
        std::ofstream out(page, std::ios::binary);
        if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size()))) {
            std::fprintf(stderr, "cannot write %s\n", page.c_str());
            return 3;
        }
    }
    return survived ? 0 : 4;
}
