#pragma once
#include "core/CPath.h"

#include <algorithm>
#include <vector>

class CDecor;

// What a host that shows text keeps of its text decors: the active ones and
// an opacity factor they are all drawn with (a message window fading out).
class CTextHook {
public:
    void Add(CDecor* decor) {
        if (std::find(decors.begin(), decors.end(), decor) == decors.end()) decors.push_back(decor);
    }
    void Remove(CDecor* decor) { decors.erase(std::remove(decors.begin(), decors.end(), decor), decors.end()); }

    std::vector<CDecor*> decors;
    double opacity = 1.0;
};

// The channel typing sounds and SOUND tags play on: one handle that each new
// sound cuts off (the "SE" group's handle 0 of the host's sound manager).
// A host without sound output answers no channel and typing stays silent.
class CTextSoundOutput {
public:
    virtual ~CTextSoundOutput() = default;
    // Loads `path` into the handle unless it holds that sound already.
    virtual void Load(const CPath& path) = 0;
    virtual void SetVolume(double volume) = 0;
    virtual void SetPan(double pan) = 0;
    virtual void SetFrequency(double factor) = 0;
    virtual void Stop() = 0;
    virtual void Play() = 0;
};

// The backlog options a host may change before a typed-out text is logged.
struct CTextRecordOptions {
    bool writeLineBreaks = false;
    bool keepBlanks = true;
    bool applyBracket = true;
};
