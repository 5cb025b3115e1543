#pragma once
#include <cstdint>
#include <string>

class CImage;

// What a whole game played from the title needs of the runner, beside the
// stage run itself:
// - one seed for every generator: every battle the map builds is seeded
//   from it and from the battle's identity (its definition, field and
//   foe, the map turn and how many battles came before), the process
//   generator from it and each checkpoint's name, so that a play loaded
//   from a save meets the same battles as the play that saved it and a
//   stored value changed elsewhere moves no battle's draws; the saves'
//   date and time follow the run's clock;
// - named checkpoints ("checkpoint NAME" in the input file) that print the
//   checksum of the frame shown;
// - marks: every trace line with the frame it came in, written to a side
//   file ("FRAME CLOCK-MS text" a line), so that a test can find where in
//   the input a save was made.
struct CPlayRunOptions {
    bool seeded = false;
    uint32_t seed = 0;
    std::string marksFile; // empty: no marks
    // The cost of the play: at each checkpoint and at the end a line
    // "NAME FRAME PLAYED-MS CPU-MS RSS-KB PEAK-KB" (the CPU time since the
    // first stage was made, the resident memory now and at its peak).
    std::string profileFile; // empty: none
};

// Installs the seeding (before the first stage is made). Returns false, with
// the cause on standard error, when the marks file cannot be written.
bool InstallPlayRun(const CPlayRunOptions& options);
void EndPlayRun();

// The MD5 of the picture's pixels, as frame checksums print it.
std::string FrameChecksum(const CImage& picture);

// The frame being played and the run's clock then, which marks carry.
void SetPlayRunFrame(int frame, uint32_t clockMs);
// A trace line (CP932), after it was printed: the scenes' and the scripts' own.
void MarkPlayTrace(const std::string& line);

// "checkpoint NAME <MD5 of the frame>"; the process generator starts again
// from the run's number and the checkpoint's name, so that what follows repeats
// after a load.
void PrintCheckpoint(const std::string& name, const CImage& picture);
