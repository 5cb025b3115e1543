// The compilers of the Sound statements: each reads and checks its words,
// then (while sound output is usable and the pass is not check-only)
// appends sound steps holding the command objects.
#include "core/Easing.h"
#include "sound/commands/SoundCompilers.h"
#include "sound/commands/SoundSteps.h"
#include "sound/script/CSoundManager.h"
#include "sound/script/SoundCommands.h"
#include "decor/commands/CommandCompiling.h"
#include "decor/steps/HostSteps.h"

#include <algorithm>

namespace {

using namespace ValueKind;
// Passed to the error calls together with a line literal. Those literals are fixed numbers that
// tell the checks apart, so moving code does not change them.
constexpr int kSourceFile = CommandSource::kThreads;

// Reads a word of a table of three (mode 1..3); another word is the
// "Sintax Error" at `line`.
int32_t ReadMode(const std::string& word, const char* const (&words)[3], int line) {
    // The comparison is exact, including case. The position in the table gives the mode, so
    // reordering a table changes what the commands receive; "Auto" stands last in each table used
    // here and is therefore 3.
    for (int32_t i = 0; i < 3; ++i)
        if (word == words[i]) return i + 1;
    // This call must not return, since no value follows it.
    CommandSyntaxError(kSourceFile, line);
}

// Sound statements build nothing while sound output is unusable: the script
// then runs silently.
bool Builds(const CCompileState& state) { return !IsCheckOnly(state) && IsSoundAvailable(); }

// The step carries its own reference list.
void AppendStep(CCodeBlock& block, const std::string& references, std::unique_ptr<CSoundCommand> command) {
    // The step takes ownership of the command, while the references travel beside it as text, so
    // one command class serves whatever targets the statement names.
    AppendUntargeted(block, std::make_unique<CSoundCommandStep>(references, std::move(command)));
}

double Fraction(float percent) { return PercentToFraction(percent); }

void CompileSoundLoad(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    std::string channel;
    CPath sound;
    // The locals hold the defaults, and the parser is given their addresses to store what the
    // statement supplies.
    std::string overlap = "Auto";
    std::string buffer = "Auto";
    ParseNamedArguments(state, arguments,
                        {{kSoundName, "channel", &channel}, {kFilePath, "sound", &sound}, {kString, "overlap", &overlap}, {kString, "buffer", &buffer}});
    // Both words are checked before the Builds test, so a misspelt mode is reported even on a
    // check-only pass or without sound output.
    const int32_t overlapMode = ReadMode(overlap, {"Reload", "Continue", "Auto"}, 98);
    const int32_t bufferMode = ReadMode(buffer, {"Static", "Stream", "Auto"}, 108);
    if (!Builds(state)) return;
    // The order matters: the name step carries the channel as its own data and goes in ahead of
    // the load step, which refers to that channel as its target.
    AppendStep(block, "", std::make_unique<CSoundNameCommand>(channel));
    AppendStep(block, channel, std::make_unique<CSoundLoadFileCommand>(sound, overlapMode, bufferMode, 1.0));
}

// Shared body of SoundPlay and SoundSyncPlay, which differ only in `sync`. The language level
// decides which argument names are accepted and how the repeat value is read; both branches then
// fill the same parameter object.
void CompilePlay(CCompileState& state, const CParamList& arguments, CCodeBlock& block, bool sync) {
    std::string to;
    float volume = 100, pan = 0, frequency = 100;
    // A variant, because newer scripts may give a bool or the word "Auto" here. The preset makes
    // an omitted argument read as "Auto", which is mode 3 in both readers.
    CVariant repeat;
    repeat.SetString("Auto");
    std::string overlap;
    int32_t time = 0;
    EasingFunction easing = EaseLinear;
    CSoundPlayParameters p;
    if (state.LanguageLevel() >= 600) {
        overlap = "Auto";
        ParseNamedArguments(state, arguments,
                            {{kSoundTargetList, kKeyTo, &to}, {kPercent, "volume", &volume}, {kPercent, "pan", &pan}, {kPercent, "frequency", &frequency},
                             {kAny, "repeat", &repeat}, {kString, "overlap", &overlap}, {kInt, kKeyTime, &time}, {kEasing, kKeyStep, &easing}});
        p.repeat = ReadSoundRepeat(repeat);
    } else {
        // Older scripts default to "Continue" (2) where newer ones default to "Auto" (3). They
        // also have no time or easing argument, so those keep 0 and linear.
        overlap = "Continue";
        ParseNamedArguments(state, arguments,
                            {{kSoundTargetList, kKeyTo, &to}, {kPercent, "volume", &volume}, {kPercent, "pan", &pan}, {kPercent, "frequency", &frequency},
                             {kAny, "flow", &repeat}, {kString, "overlap", &overlap}});
        p.repeat = ReadSoundRepeatMode(repeat);
    }
    // Read ahead of the Builds test, like the repeat value above, so that wrong words are errors
    // on every pass.
    p.overlap = ReadSoundOverlap(overlap);
    if (!Builds(state)) return;
    p.volume = Fraction(volume);
    p.pan = Fraction(pan);
    p.frequency = Fraction(frequency);
    p.sync = sync;
    // A negative time plays at once.
    p.timeMs = static_cast<uint32_t>(std::max(time, 0));
    p.easing = easing;
    AppendStep(block, to, std::make_unique<CSoundPlayCommand>(p));
    // The frame after the synchronised sound starts counts as a fresh start.
    if (sync) AppendUntargeted(block, std::make_unique<CDrawStep>());
}

void CompileSoundPlay(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CompilePlay(state, arguments, block, false);
}

void CompileSoundSyncPlay(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CompilePlay(state, arguments, block, true);
}

// Takes no arguments and has no target, so its step goes straight into the block without a
// reference list or a command object.
void CompileSoundUnsync(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    ParseNamedArguments(state, arguments, {});
    if (Builds(state)) block.AppendNode(std::make_unique<CSoundUnsyncStep>());
}

// A negative time is clamped here, whereas the ramps below reject it. The clamp has to come before
// the unsigned cast, which would turn -1 into 4294967295 ms.
void CompileSoundStop(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    std::string to;
    int32_t time = 0;
    EasingFunction easing = EaseLinear;
    ParseNamedArguments(state, arguments, {{kSoundTargetList, kKeyTo, &to}, {kInt, kKeyTime, &time}, {kEasing, kKeyStep, &easing}});
    if (!Builds(state)) return;
    // A negative time stops at once.
    AppendStep(block, to, std::make_unique<CSoundStopCommand>(static_cast<uint32_t>(std::max(time, 0)), easing));
}

// For statements whose only argument is the target list. The command type is the whole difference
// between them, and it must be default-constructible.
template <class Command>
void CompileTargetOnly(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    std::string to;
    ParseNamedArguments(state, arguments, {{kSoundTargetList, kKeyTo, &to}});
    if (Builds(state)) AppendStep(block, to, std::make_unique<Command>());
}

// SoundVolume, SoundPan, SoundFrequency: `key` in percent, a negative time
// is the "Internal Error" at `line`.
template <class Command>
void CompileRamp(CCompileState& state, const CParamList& arguments, CCodeBlock& block, const char* key, float value,
                 int line) {
    std::string to;
    int32_t time = 0;
    EasingFunction easing = EaseLinear;
    bool relative = false;
    // `value` comes in as the default and is overwritten by the argument called `key`, which is
    // how one body serves three statements.
    ParseNamedArguments(state, arguments,
                        {{kSoundTargetList, kKeyTo, &to}, {kInt, kKeyTime, &time}, {kEasing, kKeyStep, &easing}, {kPercent, key, &value}, {kBool, kKeyRelative, &relative}});
    // Checked before the Builds test, so the error does not depend on sound being usable, and
    // before the time is cast to unsigned below.
    CheckCommandTime(time, kSourceFile, line);
    if (!Builds(state)) return;
    AppendStep(block, to, std::make_unique<Command>(Fraction(value), relative, static_cast<uint32_t>(time), easing));
}

void CompileSoundVolume(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CompileRamp<CSoundFadeCommand>(state, arguments, block, "volume", 100, 355);
}
// Pan defaults to 0, the centre, while volume and frequency default to 100 percent.
void CompileSoundPan(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CompileRamp<CSoundPanCommand>(state, arguments, block, "pan", 0, 383);
}
void CompileSoundFrequency(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CompileRamp<CSoundFrequencyCommand>(state, arguments, block, "frequency", 100, 411);
}

void CompileSoundRepeat(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    std::string to;
    CVariant repeat;
    repeat.SetString("Auto");
    ParseNamedArguments(state, arguments, {{kSoundTargetList, kKeyTo, &to}, {kAny, "repeat", &repeat}});
    // Reading the mode first reports a bad value even when no step is built.
    const int32_t mode = ReadSoundRepeat(repeat);
    if (Builds(state)) AppendStep(block, to, std::make_unique<CSoundRepeatCommand>(mode));
}

void CompileSoundSwap(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    std::string from;
    std::string to;
    ParseNamedArguments(state, arguments, {{kSoundName, "old", &from}, {kSoundName, "new", &to}});
    if (!Builds(state)) return;
    int32_t fromType = 0, toType = 0;
    std::string fromRest, toRest;
    // Splits each reference into its type and the remainder. Only sounds of the same type can be
    // swapped, so the command needs just the remainder of the new one; the old one stays whole as
    // the step's target.
    ParseSoundReference(from, fromType, fromRest);
    ParseSoundReference(to, toType, toRest);
    if (fromType != toType) CommandSyntaxError(kSourceFile, 482);
    AppendStep(block, from, std::make_unique<CSoundSwapCommand>(toRest));
}

void CompileSoundCreateGroup(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    std::string name;
    float volume = 100;
    ParseNamedArguments(state, arguments, {{kSoundName, "name", &name}, {kPercent, "volume", &volume}});
    // The group's name goes into the command and not into the reference list, since the step
    // creates the group instead of addressing one.
    if (Builds(state)) AppendStep(block, "", std::make_unique<CSoundCreateGroupCommand>(name, Fraction(volume)));
}

void CompileSoundSeek(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    std::string to;
    int32_t position = 0;
    ParseNamedArguments(state, arguments, {{kSoundTargetList, kKeyTo, &to}, {kInt, "position", &position}});
    // The position is handed on as read, with no clamping here; it is 0 when omitted.
    if (Builds(state)) AppendStep(block, to, std::make_unique<CSoundSeekCommand>(position));
}

} // namespace

// Accepts a bool or the exact word "Auto". The type is tested before the text is fetched, so a
// number ends in error 35 and another word in error 31.
int32_t ReadSoundRepeat(const CVariant& value) {
    if (value.GetCode() == kTypeBool) return value.GetBool() ? kRepeatLoop : kRepeatOnce;
    if (value.GetCode() != kTypeString) CommandSyntaxError(kSourceFile, 35);
    if (value.GetString() != "Auto") CommandSyntaxError(kSourceFile, 31);
    return kRepeatAuto;
}

// Unlike ReadSoundRepeat, this takes words only: a bool is error 53.
int32_t ReadSoundRepeatMode(const CVariant& value) {
    if (value.GetCode() != kTypeString) CommandSyntaxError(kSourceFile, 53);
    return ReadMode(value.GetString(), {"Once", "Repeat", "Auto"}, 49);
}

// The first word is "Replay" here but "Reload" in SoundLoad; the two are not interchangeable.
int32_t ReadSoundOverlap(const std::string& word) { return ReadMode(word, {"Replay", "Continue", "Auto"}, 67); }

// The flag makes repeated calls harmless: only the first one registers the statements.
void InstallSoundCommands() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct CEntry {
        const char* name;
        CommandCompiler compiler;
    };
    const CEntry entries[] = {{"SoundLoad", CompileSoundLoad},
                              {"SoundPlay", CompileSoundPlay},
                              {"SoundSyncPlay", CompileSoundSyncPlay},
                              {"SoundUnsync", CompileSoundUnsync},
                              {"SoundStop", CompileSoundStop},
                              {"SoundClear", CompileTargetOnly<CSoundClearCommand>},
                              {"SoundPause", CompileTargetOnly<CSoundPauseCommand>},
                              {"SoundResume", CompileTargetOnly<CSoundResumeCommand>},
                              {"SoundVolume", CompileSoundVolume},
                              {"SoundPan", CompileSoundPan},
                              {"SoundFrequency", CompileSoundFrequency},
                              {"SoundRepeat", CompileSoundRepeat},
                              {"SoundSwap", CompileSoundSwap},
                              {"SoundCreateGroup", CompileSoundCreateGroup},
                              {"SoundSeek", CompileSoundSeek}};
    // Inside a ready block only SoundLoad may stand (it is read ahead);
    // SoundCreateGroup is not even a name there.
    for (const CEntry& e : entries) {
        // The name is wrapped in std::string because comparing the bare pointers would compare
        // addresses, not text.
        if (std::string(e.name) == "SoundLoad") {
            RegisterCommandEverywhere(e.name, e.compiler);
        } else if (std::string(e.name) == "SoundCreateGroup") {
            RegisterCommand(1, e.name, e.compiler);
            RegisterCommand(2, e.name, e.compiler);
        } else {
            // An entry not named above lands here, so a new statement is kept out of ready blocks
            // unless it gets its own branch.
            RegisterCommandOutsideReady(e.name, e.compiler);
        }
    }
}
