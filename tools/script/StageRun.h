#pragma once
#include "PlayRun.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// quenmarch-script --stage: runs SCRIPT's "Main" as the first stage of a
// stage manager (the program's title stage, which answers "ExecuteScript"),
// or another method of it (--call) as a plain stage, headless, on a fixed
// clock, drawing every frame into an off-screen picture. Prints "frame K <MD5 of the picture>" for each frame
// asked for; an input file posts keys and clicks at given frames. Returns
// the tool's exit status.
struct CStageRunOptions {
    int frames = 60;
    int frameMs = 16;
    // After this frame (0: never) the run stops: with `stopByKill` the
    // process kills itself as a crash or a power cut ends the program
    // (nothing more is written, the files of the user folder stay as the
    // run left them), else the run ends as at its last frame. With
    // continueInput, a frame of that input (shifted as its inputs are).
    int stopAfter = 0;
    bool stopByKill = false;
    // After this frame (0: never; counted as `stopAfter` is) the process
    // kills itself `killTimerMs` milliseconds of wall time later, wherever
    // the run then is (inside a save's writing, say), as a crash or a power
    // cut at that moment would end it.
    int killTimerFrame = 0;
    int killTimerMs = 0;
    // After each of these frames (counted as `stopAfter` is) the user
    // folder of the game's files is copied whole to the paired native folder,
    // made afresh: the files as a kill after that frame would leave them,
    // for a later run to start from instead of playing the same frames again.
    std::vector<std::pair<int, std::string>> keepUser;
    std::string shots;    // "K,K,..." (1-based frame numbers)
    std::string pngDir;   // where "frame-K.png" files go, empty for none
    std::string inputFile;
    std::string call = "Main";
    bool game = false; // run SCRIPT's function as a game scene
    // Print the scenes' mode changes, requests, decor commands and files
    // written.
    bool trace = false;
    // With game: run SCRIPT as the battle script of this battle set, over a
    // stand-in caller, its generators seeded with `seed` (BattleRun.h).
    std::string battle;
    uint32_t seed = 0;
    // A whole game from the title: the number its generators start from, the marks.
    CPlayRunOptions play;
    // After a load: once the input file's inputs are posted and a trace line
    // holds `continueAt`, the inputs of `continueInput` after its frame
    // `continueFrom` follow, as many frames after that line as they came
    // after that frame.
    std::string continueInput;
    int continueFrom = 0;
    std::string continueAt;
    // With continueInput: the clock's reading (ms) in the saving play at
    // `continueFrom`, which the run's clock takes at that line; -1 keeps it.
    int64_t continueClock = -1;
    // With battle: the player's configured battle speed (1 to 10).
    int battleSpeed = 1;
    // With game: the run's user files (configuration, key map, read text,
    // share data) are read from this native folder when the first game
    // scene starts and written back when the last one ends, as the program
    // does with its user folder; empty: the scenes touch no user file.
    std::string userFolder;
};
int RunStage(const std::string& script, const CStageRunOptions& options);
