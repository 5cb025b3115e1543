#pragma once
#include <string>

// Writes the sample story's voices into `folder` (created when missing): a
// sample of each speaker's voice, and the lines of the sample event whose
// voice is generated from a template. Each is a run of sung syllables at
// the speaker's pitch, made from fixed numbers. False when a file cannot
// be written.
bool WriteSampleVoices(const std::string& folder);
