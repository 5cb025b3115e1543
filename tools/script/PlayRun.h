#pragma once
#include <cstdint>
#include <string>

class CImage;

// What a whole game played from the title needs of the runner, beside the
// stage run itself:
// - one seed for every generator: the process generator and every battle
//   the map builds are seeded from it and from the play's stored state, so
//   that a play loaded from a save meets the same battles as the play that
//   saved it;
// - named checkpoints ("checkpoint NAME" in the input file) that print the
//   checksum of the frame shown;
// - marks: every trace line with the frame it came in, written to a side
//   file, so that a test can find where in the input a save was made.
struct CPlayRunOptions {
    bool seeded = false;
    uint32_t seed = 0;
    std::string marksFile; // empty: no marks
};

// Installs the seeding (before the first stage is made). Returns false, with
// the cause on standard error, when the marks file cannot be written.
bool InstallPlayRun(const CPlayRunOptions& options);
void EndPlayRun();

// The MD5 of the picture's pixels, as frame checksums print it.
std::string FrameChecksum(const CImage& picture);

// A trace line of frame `frame`, after it was printed.
void MarkPlayTrace(int frame, const std::string& line);

// "checkpoint NAME <MD5 of the frame>"; the process generator starts again
// from the seed and the play's state, so that what follows repeats after a
// load.
void PrintCheckpoint(int frame, const std::string& name, const CImage& picture);
