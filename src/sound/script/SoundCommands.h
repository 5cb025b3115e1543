#pragma once
#include "core/CPath.h"
#include "core/CTween.h"
#include "script/runtime/CCodeNode.h"

#include <cstdint>
#include <memory>
#include <string>

class CBinaryStream;
class CScriptSound;
class CSoundGroup;

// Channel codes of the sound command objects: 17 acts at once, 18 to 21
// run in a channel of the sound (or a group's fader) until their tween ends.
enum : int32_t {
    kSoundInstant = 17,
    kSoundVolumeChannel = 18,
    kSoundPanChannel = 19,
    kSoundFrequencyChannel = 20,
    kSoundPlayChannel = 21,
};

// Class ids of the sound command objects.
enum : int32_t {
    kSoundPlayId = 20000,
    kSoundStopId = 20001,
    kSoundPauseId = 20002,
    kSoundResumeId = 20003,
    kSoundFadeId = 20004,
    kSoundPanId = 20005,
    kSoundFrequencyId = 20006,
    kSoundRepeatId = 20007,
    kSoundLoadFileId = 20008,
    kSoundClearId = 20009,
    kSoundPreloadId = 20010,
    kSoundSwapId = 20011,
    kSoundCreateGroupId = 20012,
    kSoundNameId = 20013,
    kSoundSeekId = 20014,
};

// Modes by their script words.
enum : int32_t {
    kRepeatOnce = 1,
    kRepeatLoop = 2,
    kRepeatAuto = 3,
    kOverlapReplay = 1, // SoundLoad: "Reload"
    kOverlapContinue = 2,
    kOverlapAuto = 3,
    kBufferStatic = 1,
    kBufferStream = 2,
    kBufferAuto = 3,
};

// The group type whose sounds loop and keep playing under "Auto".
constexpr int32_t kMusicGroupType = 3;

// A compiled sound command. The step that holds it applies it to every node
// its reference list names; timed objects are cloned into the node first.
class CSoundCommand : public CCodeNode {
public:
    ENodeKind Kind() const override { return static_cast<ENodeKind>(GetSoundKind()); }
    virtual int32_t GetSoundKind() const = 0;
    // Moves the parameters the stored form carries, in the stream's direction.
    virtual void Serialize(CBinaryStream& stream) { (void)stream; }
};

class CSoundInstantCommand : public CSoundCommand {
public:
    int32_t GetSoundKind() const override { return kSoundInstant; }
    virtual void ExecuteOnSound(CScriptSound& sound) const = 0;
    virtual void ExecuteOnGroup(CSoundGroup& group) const { (void)group; }
};

// A change over time: the tween's total is the command's time in ms.
class CSoundTimedCommand : public CSoundCommand {
public:
    explicit CSoundTimedCommand(uint32_t timeMs, EasingFunction easing) : m_tween(1, timeMs, easing) {}
    virtual void BeginOnGroup(CSoundGroup& group) { (void)group; }
    virtual void BeginOnSound(CScriptSound& sound) = 0;
    virtual bool StepOnGroup(CSoundGroup& group, uint32_t ms) {
        (void)group, (void)ms;
        return false;
    }
    // True while the object goes on.
    virtual bool StepOnSound(CScriptSound& sound, uint32_t ms) = 0;
    uint32_t GetRestTime() const { return m_tween.current >= m_tween.total ? 0 : m_tween.total - m_tween.current; }
    const CTween& GetTween() const { return m_tween; }

protected:
    // Advances the tween; `value` is the interpolation clamped to lo..hi.
    bool Advance(uint32_t ms, double from, double to, double lo, double hi, double& value);
    CTween m_tween;
};

// Volume, pan and frequency changes: to a target, or by it when relative.
class CSoundRampCommand : public CSoundTimedCommand {
public:
    CSoundRampCommand(double target, bool relative, uint32_t timeMs, EasingFunction easing)
        : CSoundTimedCommand(timeMs, easing), m_target(target), m_relative(relative) {}
    void Serialize(CBinaryStream& stream) override;
    double GetFrom() const { return m_from; }
    double GetTo() const { return m_to; }

protected:
    void BeginFrom(double current) {
        m_from = current;
        m_to = m_relative ? current + m_target : m_target;
    }
    // One step of the ramp: the value, clamped to lo..hi, goes to `apply`.
    template <class Apply>
    bool StepRamp(uint32_t ms, double lo, double hi, Apply apply) {
        double value = 0;
        const bool going = Advance(ms, m_from, m_to, lo, hi, value);
        apply(value);
        return going;
    }
    double m_target;
    bool m_relative;
    double m_from = 0;
    double m_to = 0;
};

class CSoundFadeCommand : public CSoundRampCommand {
public:
    using CSoundRampCommand::CSoundRampCommand;
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CSoundFadeCommand>(*this); }
    int32_t ClassId() const override { return kSoundFadeId; }
    int32_t GetSoundKind() const override { return kSoundVolumeChannel; }
    void BeginOnGroup(CSoundGroup& group) override;
    void BeginOnSound(CScriptSound& sound) override;
    bool StepOnGroup(CSoundGroup& group, uint32_t ms) override;
    bool StepOnSound(CScriptSound& sound, uint32_t ms) override;
};

class CSoundPanCommand : public CSoundRampCommand {
public:
    using CSoundRampCommand::CSoundRampCommand;
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CSoundPanCommand>(*this); }
    int32_t ClassId() const override { return kSoundPanId; }
    int32_t GetSoundKind() const override { return kSoundPanChannel; }
    void BeginOnSound(CScriptSound& sound) override;
    bool StepOnSound(CScriptSound& sound, uint32_t ms) override;
};

class CSoundFrequencyCommand : public CSoundRampCommand {
public:
    using CSoundRampCommand::CSoundRampCommand;
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CSoundFrequencyCommand>(*this); }
    int32_t ClassId() const override { return kSoundFrequencyId; }
    int32_t GetSoundKind() const override { return kSoundFrequencyChannel; }
    void BeginOnSound(CScriptSound& sound) override;
    bool StepOnSound(CScriptSound& sound, uint32_t ms) override;
};

struct CSoundPlayParameters {
    double volume = 1;
    double pan = 0;
    double frequency = 1;
    int32_t repeat = kRepeatAuto;
    int32_t overlap = kOverlapAuto;
    bool sync = false;
    uint32_t timeMs = 0;
    EasingFunction easing = nullptr;
};

class CSoundPlayCommand : public CSoundTimedCommand {
public:
    explicit CSoundPlayCommand(const CSoundPlayParameters& parameters);
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CSoundPlayCommand>(*this); }
    int32_t ClassId() const override { return kSoundPlayId; }
    int32_t GetSoundKind() const override { return kSoundPlayChannel; }
    void BeginOnSound(CScriptSound& sound) override;
    bool StepOnSound(CScriptSound& sound, uint32_t ms) override;
    void Serialize(CBinaryStream& stream) override;

private:
    double m_volume;
    double m_pan;
    double m_frequency;
    int32_t m_repeat;
    int32_t m_overlap;
    bool m_sync;
    double m_fadeFrom = 0;
    double m_fadeTo = 1;
    bool m_fadeActive = false;
};

class CSoundStopCommand : public CSoundTimedCommand {
public:
    CSoundStopCommand(uint32_t timeMs, EasingFunction easing) : CSoundTimedCommand(timeMs, easing) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CSoundStopCommand>(*this); }
    int32_t ClassId() const override { return kSoundStopId; }
    int32_t GetSoundKind() const override { return kSoundPlayChannel; }
    void BeginOnSound(CScriptSound& sound) override;
    bool StepOnSound(CScriptSound& sound, uint32_t ms) override;

private:
    double m_from = 1;
};

// Instant commands without parameters.
template <int32_t Id, class Derived>
class CSoundSimpleCommand : public CSoundInstantCommand {
public:
    std::unique_ptr<CCodeNode> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    int32_t ClassId() const override { return Id; }
};

class CSoundClearCommand : public CSoundSimpleCommand<kSoundClearId, CSoundClearCommand> {
public:
    void ExecuteOnSound(CScriptSound& sound) const override;
};
class CSoundPauseCommand : public CSoundSimpleCommand<kSoundPauseId, CSoundPauseCommand> {
public:
    void ExecuteOnSound(CScriptSound& sound) const override;
};
class CSoundResumeCommand : public CSoundSimpleCommand<kSoundResumeId, CSoundResumeCommand> {
public:
    void ExecuteOnSound(CScriptSound& sound) const override;
};

class CSoundSeekCommand : public CSoundSimpleCommand<kSoundSeekId, CSoundSeekCommand> {
public:
    explicit CSoundSeekCommand(int32_t positionMs) : m_position(positionMs) {}
    void ExecuteOnSound(CScriptSound& sound) const override;
    void Serialize(CBinaryStream& stream) override;

private:
    int32_t m_position;
};

class CSoundRepeatCommand : public CSoundSimpleCommand<kSoundRepeatId, CSoundRepeatCommand> {
public:
    explicit CSoundRepeatCommand(int32_t mode) : m_mode(mode) {}
    void ExecuteOnSound(CScriptSound& sound) const override;
    void Serialize(CBinaryStream& stream) override;

private:
    int32_t m_mode;
};

class CSoundSwapCommand : public CSoundSimpleCommand<kSoundSwapId, CSoundSwapCommand> {
public:
    explicit CSoundSwapCommand(std::string otherName) : m_other(std::move(otherName)) {}
    void ExecuteOnSound(CScriptSound& sound) const override;

private:
    std::string m_other;
};

class CSoundCreateGroupCommand : public CSoundSimpleCommand<kSoundCreateGroupId, CSoundCreateGroupCommand> {
public:
    CSoundCreateGroupCommand(std::string path, double volume) : m_path(std::move(path)), m_volume(volume) {}
    void ExecuteOnSound(CScriptSound&) const override {}
    void ExecuteOnGroup(CSoundGroup& group) const override;

private:
    std::string m_path;
    double m_volume;
};

class CSoundNameCommand : public CSoundSimpleCommand<kSoundNameId, CSoundNameCommand> {
public:
    explicit CSoundNameCommand(std::string channel) : m_channel(std::move(channel)) {}
    void ExecuteOnSound(CScriptSound&) const override {}
    void ExecuteOnGroup(CSoundGroup& group) const override;

private:
    std::string m_channel;
};

class CSoundLoadFileCommand : public CSoundSimpleCommand<kSoundLoadFileId, CSoundLoadFileCommand> {
public:
    CSoundLoadFileCommand(CPath path, int32_t overlap, int32_t buffer, double loadVolume)
        : m_path(std::move(path)), m_overlap(overlap), m_buffer(buffer), m_loadVolume(loadVolume) {}
    void ExecuteOnSound(CScriptSound& sound) const override;
    void Serialize(CBinaryStream& stream) override;
    const CPath& GetPath() const { return m_path; }
    int32_t GetOverlap() const { return m_overlap; }

private:
    CPath m_path;
    int32_t m_overlap;
    int32_t m_buffer;
    double m_loadVolume;
};

// A load whose file is read before its batch runs; running it puts the
// sound read ahead in place of the target.
class CSoundPreloadCommand : public CSoundInstantCommand {
public:
    explicit CSoundPreloadCommand(const CSoundLoadFileCommand& load);
    CSoundPreloadCommand(const CSoundPreloadCommand& other);
    ~CSoundPreloadCommand() override;
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CSoundPreloadCommand>(*this); }
    int32_t ClassId() const override { return kSoundPreloadId; }
    void Preload();
    // Runs on the compiled object itself: it gives its preloaded sound away.
    void ExecuteOnSound(CScriptSound& sound) const override;
    void Serialize(CBinaryStream& stream) override;
    bool HasPreloaded() const { return m_preloaded != nullptr; }

private:
    CPath m_path;
    int32_t m_overlap;
    mutable std::unique_ptr<CScriptSound> m_preloaded;
};

// Whether the overlap rule of a load lets `sound` keep the file it holds;
// an unknown mode is the fatal fault at `line` of `sourceFile`.
bool KeepsLoadedFile(const CScriptSound& sound, const CPath& path, int32_t overlap, int sourceFile, int line);
// The repeat mode's loop flag for `sound`; an unknown mode is fatal.
bool LoopForRepeatMode(const CScriptSound& sound, int32_t mode, int sourceFile, int line);
