#pragma once
// The executors that show words: a line in the message window, a free text
// on the field and a speech balloon. Each lays its text out at once,
// prepares the backlog entry as an `AddLog` command, starts the speakers'
// voices and pushes the support script's output hook, which waits and
// sends the entry on.
#include "game/adventure/player/CAdvInstruction.h"

class CDecorDynamicText;

// Lays out the message window's line a replay left unlaid, if any.
void LayOutReplayedMessage(CAdvScriptNode& node);
// Whether the fast-forward of a loaded play builds the plate and the words
// of every message it passes (true) or records each message and builds only
// the last where it stops or something looks at the message window (false,
// as it runs); the tests compare the two.
void SetReplayBuildsEveryLine(bool every);

class CAdvTextInstruction : public CAdvInstruction {
public:
    // Speakers (character ids) and their voices pair up; "None" is a silent
    // speaker. The text and the balloon hold one of each at most.
    CAdvTextInstruction(std::vector<std::string> speakerIds, std::string text, std::vector<std::string> voices,
                        std::string basePath, std::string logName)
        : m_speakerIds(std::move(speakerIds)), m_text(std::move(text)), m_voices(std::move(voices)),
          m_basePath(std::move(basePath)), m_logName(std::move(logName)) {}
    const std::vector<std::string>& GetSpeakerIds() const { return m_speakerIds; }
    const std::string& GetText() const { return m_text; }
    const std::vector<std::string>& GetVoices() const { return m_voices; }

protected:
    void DescribeBase(CAdvFieldWriter& writer) const;
    // After the text is laid out: the backlog entry as an `AddLog` command
    // made from `decor`'s plain text, the voices started, the node's text
    // state (`current` as its current text) written, and the output hook's
    // first arguments (`log`, `voice_wait`).
    CCommand Announce(CAdvScriptNode& node, CDecor* decor, CDecor* current, const std::string& logName) const;

    std::vector<std::string> m_speakerIds;
    std::string m_text; // markup
    std::vector<std::string> m_voices;
    std::string m_basePath; // folder of the pictures the markup names
    std::string m_logName;  // the name shown in the backlog
};

template <class T, int32_t Id>
class CAdvTextExecutorOf : public CAdvTextInstruction {
public:
    using CAdvTextInstruction::CAdvTextInstruction;
    static constexpr int32_t kClassId = Id;
    int32_t ClassId() const override { return Id; }
    std::unique_ptr<CAdvInstruction> CloneExecutor() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

// A line of the message window "System/Message/Text" with the speaker's
// name plate.
class CAdvMessage final : public CAdvTextExecutorOf<CAdvMessage, kAdvMessage> {
public:
    // `messageName`: "Default", "None", a picture file or a text. `inFlip`
    // marks a message written inside a flip block (kept, not read).
    CAdvMessage(std::vector<std::string> speakerIds, std::string text, std::vector<std::string> voices,
                std::string basePath, std::string logName, std::string messageName, std::string ownLogName,
                std::string style, uint8_t inFlip)
        : CAdvTextExecutorOf(std::move(speakerIds), std::move(text), std::move(voices), std::move(basePath),
                             std::move(logName)),
          m_messageName(std::move(messageName)), m_ownLogName(std::move(ownLogName)), m_style(std::move(style)),
          m_inFlip(inFlip) {}
    void Execute(CAdvScriptNode& node) override;
    // Records the message while fast-forwarding (CAdvScriptNode::DeferLine)
    // and builds the record.
    bool RecordWhileFastForwarding(CAdvScriptNode& node) const override;
    void ApplyDeferred(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvMessage"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;

private:
    // The name plate under the name node, built anew (null when none).
    CDecor* ShowPlate(CAdvScriptNode& node, bool jumping) const;
    // The message text, cleared, in the line's style: faults without one.
    CDecorDynamicText& SetWords(CAdvScriptNode& node) const;

    std::string m_messageName;
    std::string m_ownLogName; // the name the message sends to the backlog
    std::string m_style;
    uint8_t m_inFlip;
};

// A free text on the field, at "Space/Field/" + name or a numbered name.
class CAdvText final : public CAdvTextExecutorOf<CAdvText, kAdvText> {
public:
    CAdvText(std::vector<std::string> speakerIds, std::string text, std::vector<std::string> voices,
             std::string basePath, std::string logName, std::string name, CVariant x, CVariant y, int32_t depth,
             std::string style)
        : CAdvTextExecutorOf(std::move(speakerIds), std::move(text), std::move(voices), std::move(basePath),
                             std::move(logName)),
          m_name(std::move(name)), m_x(std::move(x)), m_y(std::move(y)), m_depth(depth), m_style(std::move(style)) {}
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvText"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;

private:
    std::string m_name;
    CVariant m_x, m_y;
    int32_t m_depth;
    std::string m_style;
};

// A speech balloon on the field. Depth is a number, "Back" or "Front";
// width and height a number or "Auto"; the shape "Auto", a shape name or a
// command with the shape's parameters; the tail a number, "Auto" or "None".
class CAdvBalloon final : public CAdvTextExecutorOf<CAdvBalloon, kAdvBalloon> {
public:
    CAdvBalloon(std::vector<std::string> speakerIds, std::string text, std::vector<std::string> voices,
                std::string basePath, std::string logName, std::string name, CVariant x, CVariant y, CVariant depth,
                CVariant width, CVariant height, CVariant shape, CVariant tail, std::string enterEffect,
                int32_t rimShape, uint32_t rimColor, uint32_t bodyColor, std::string style)
        : CAdvTextExecutorOf(std::move(speakerIds), std::move(text), std::move(voices), std::move(basePath),
                             std::move(logName)),
          m_name(std::move(name)), m_x(std::move(x)), m_y(std::move(y)), m_depth(std::move(depth)),
          m_width(std::move(width)), m_height(std::move(height)), m_shape(std::move(shape)), m_tail(std::move(tail)),
          m_enterEffect(std::move(enterEffect)), m_rimShape(rimShape), m_rimColor(rimColor), m_bodyColor(bodyColor),
          m_style(std::move(style)) {}
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvBalloon"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;

private:
    std::string m_name;
    CVariant m_x, m_y, m_depth, m_width, m_height, m_shape, m_tail;
    std::string m_enterEffect; // an Enter style name
    int32_t m_rimShape;
    uint32_t m_rimColor;
    uint32_t m_bodyColor;
    std::string m_style;
};

// Starts the speakers' voices, tells the owner which voices the replay
// button plays again, and gives the longest voice's length (0 when none
// started): whether a voice started.
bool AdvStartVoices(const CAdvTextInstruction& instruction, CAdvScriptNode& node, int32_t& length);
// Whether the click wait after the text waits for the voice, by the
// configuration's `VoiceWait` (1 never, 2 in auto mode at the plain speed,
// 3 in auto mode); never while skipping or without a voice.
bool AdvWaitForInput(const CAdvTextInstruction& instruction, CAdvScriptNode& node);

// The balloon's "Auto" x over a speaker standing at `speakerX`, for a
// balloon `width` wide: beside the speaker, toward the screen's middle, and
// held inside the 1280-pixel screen.
int32_t PlaceBalloonBesideSpeaker(double speakerX, int32_t width);
