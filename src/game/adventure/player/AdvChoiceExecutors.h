#pragma once
// The executors of choices, sounds and backlog lines.
#include "game/adventure/player/CAdvInstruction.h"
#include "script/runtime/CExpression.h"

// One choice of a select block.
struct CAdvSelectChoice {
    int32_t number = 0;       // position in the block, from 0
    std::string path;         // "System/Select/Item%d" of number + 1: the control's decor path
    // The choice's branch begins this many instructions after the one that
    // follows the select (0: right after it).
    int32_t branchOffset = 0;
    CExpression condition;    // empty: always shown
    CCommand item;            // the control class ("CSelectItem_Text", …) with its arguments
};

// Offers the visible choices as item controls and calls `SelectStart`, or
// takes the only visible one at once. Choice records key on (script path,
// select number); the compiler numbers selects through the whole script.
class CAdvSelect final : public CAdvExecutorOf<CAdvSelect, kAdvSelect> {
public:
    CAdvSelect(CPath script, int32_t number, std::vector<CAdvSelectChoice> choices)
        : m_script(std::move(script)), m_number(number), m_choices(std::move(choices)) {}
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvSelect"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;
    const std::vector<CAdvSelectChoice>& GetChoices() const { return m_choices; }

private:
    CPath m_script; // the compiled script (not read when run)
    int32_t m_number;
    std::vector<CAdvSelectChoice> m_choices;
};

// The start of a choice's branch: the choice is marked as taken.
class CAdvSelectItem final : public CAdvExecutorOf<CAdvSelectItem, kAdvSelectItem> {
public:
    CAdvSelectItem(CPath script, int32_t select, int32_t item)
        : m_script(std::move(script)), m_select(select), m_item(item) {}
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvSelectItem"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;

private:
    CPath m_script;
    int32_t m_select;
    int32_t m_item;
};

// Music (group 3, "BGM") or a sound effect (group 2, "SE") on a channel of
// the node's sounds, the channel named by its number.
class CAdvSoundPlay final : public CAdvExecutorOf<CAdvSoundPlay, kAdvSoundPlay> {
public:
    CAdvSoundPlay(int32_t group, int32_t channel, std::string id, CPath path, float volume, float pan,
                  float frequency, uint8_t loop, int32_t fadeTime)
        : m_group(group), m_channel(channel), m_id(std::move(id)), m_path(std::move(path)), m_volume(volume),
          m_pan(pan), m_frequency(frequency), m_loop(loop), m_fadeTime(fadeTime) {}
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvSoundPlay"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;

private:
    int32_t m_group;
    int32_t m_channel;
    std::string m_id; // the BGM or SE id; empty when a file was named
    CPath m_path;
    float m_volume;    // 0 to 1
    float m_pan;       // -1 to 1
    float m_frequency; // 0 to 1
    uint8_t m_loop;
    int32_t m_fadeTime; // ms
};

class CAdvLogBorder final : public CAdvExecutorOf<CAdvLogBorder, kAdvLogBorder> {
public:
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvLogBorder"; }
    void DescribeFields(CAdvFieldWriter& writer) const override { (void)writer; }
};

class CAdvLogClear final : public CAdvExecutorOf<CAdvLogClear, kAdvLogClear> {
public:
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvLogClear"; }
    void DescribeFields(CAdvFieldWriter& writer) const override { (void)writer; }
};

// A backlog line without a message: plain, or by a speaker.
class CAdvLogText final : public CAdvExecutorOf<CAdvLogText, kAdvLogText> {
public:
    CAdvLogText(std::string speakerId, std::string text) : m_speakerId(std::move(speakerId)), m_text(std::move(text)) {}
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvLogText"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;

private:
    std::string m_speakerId;
    std::string m_text;
};

// An episode's title line in the backlog.
class CAdvLogTitle final : public CAdvExecutorOf<CAdvLogTitle, kAdvLogTitle> {
public:
    explicit CAdvLogTitle(std::string episode) : m_episode(std::move(episode)) {}
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvLogTitle"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;

private:
    std::string m_episode;
};
