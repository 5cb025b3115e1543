#pragma once
// The executors that put pictures on the field ("Space/Field" of the script
// node): the background, characters, sprites, the speaker's face, removals
// and the clearing of texts. The set forms replace an object at once; the
// action forms build the new object under a temporary name and hand old
// and new to an action effect running in a script thread.
//
// Positions, origins and depths are kept as the compiler left them (a
// number, or a word such as "Intact", "Default", "L", "C", "R" or an
// anchor); every run resolves copies, so the fields never change.
#include "game/adventure/player/CAdvInstruction.h"

// The effect of an action form: an action effect of the directives or the
// support script's `ActionEffect`, run over `time` ms with `easing`.
struct CAdvActionEffect {
    CCommand effect;
    int32_t time = 0;
    EasingFunction easing = nullptr;
};

class CAdvBackSet final : public CAdvExecutorOf<CAdvBackSet, kAdvBackSet> {
public:
    // `back`: a colour, or a text naming a picture file or a background class.
    CAdvBackSet(CVariant back, CVariant x, CVariant y, CVariant originX, CVariant originY)
        : m_back(std::move(back)), m_x(std::move(x)), m_y(std::move(y)), m_originX(std::move(originX)),
          m_originY(std::move(originY)) {}
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvBackSet"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;

private:
    CVariant m_back, m_x, m_y, m_originX, m_originY;
};

class CAdvBackAction final : public CAdvExecutorOf<CAdvBackAction, kAdvBackAction> {
public:
    CAdvBackAction(CVariant back, CVariant x, CVariant y, CVariant originX, CVariant originY, CCommand effect,
                   int32_t time, EasingFunction easing)
        : m_back(std::move(back)), m_x(std::move(x)), m_y(std::move(y)), m_originX(std::move(originX)),
          m_originY(std::move(originY)), m_effect{std::move(effect), time, easing} {}
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvBackAction"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;

private:
    CVariant m_back, m_x, m_y, m_originX, m_originY;
    CAdvActionEffect m_effect;
};

// What the character and sprite forms share: the child name on the field,
// the picture (a file name with ".", else a class) and the placement.
struct CAdvFigure {
    std::string name;
    std::string id; // the character id (empty for sprites)
    std::string picture;
    CVariant x, y, depth, originX, originY;
};

class CAdvCharSet final : public CAdvExecutorOf<CAdvCharSet, kAdvCharSet> {
public:
    CAdvCharSet(std::string name, std::string id, std::string picture, CVariant x, CVariant y, CVariant depth,
                CVariant originX, CVariant originY)
        : m_figure{std::move(name), std::move(id), std::move(picture), std::move(x), std::move(y),
                   std::move(depth), std::move(originX), std::move(originY)} {}
    // While fast-forwarding, a set on a figure already there records
    // itself (CAdvScriptNode::DeferFigureSet); the record is built later.
    bool RecordWhileFastForwarding(CAdvScriptNode& node) const override;
    void Execute(CAdvScriptNode& node) override;
    void ApplyDeferred(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvCharSet"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;
    const CAdvFigure& GetFigure() const { return m_figure; }

private:
    CAdvFigure m_figure;
};

class CAdvCharAction final : public CAdvExecutorOf<CAdvCharAction, kAdvCharAction> {
public:
    CAdvCharAction(std::string name, std::string id, std::string picture, CVariant x, CVariant y, CVariant depth,
                   CVariant originX, CVariant originY, CCommand effect, int32_t time, EasingFunction easing)
        : m_figure{std::move(name), std::move(id), std::move(picture), std::move(x), std::move(y),
                   std::move(depth), std::move(originX), std::move(originY)},
          m_effect{std::move(effect), time, easing} {}
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvCharAction"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;

private:
    CAdvFigure m_figure;
    CAdvActionEffect m_effect;
};

class CAdvSpriteSet final : public CAdvExecutorOf<CAdvSpriteSet, kAdvSpriteSet> {
public:
    CAdvSpriteSet(std::string name, std::string picture, CVariant x, CVariant y, CVariant depth, CVariant originX,
                  CVariant originY)
        : m_figure{std::move(name), std::string(), std::move(picture), std::move(x), std::move(y),
                   std::move(depth), std::move(originX), std::move(originY)} {}
    // While fast-forwarding, a set on a figure already there records
    // itself (CAdvScriptNode::DeferFigureSet); the record is built later.
    bool RecordWhileFastForwarding(CAdvScriptNode& node) const override;
    void Execute(CAdvScriptNode& node) override;
    void ApplyDeferred(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvSpriteSet"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;

private:
    CAdvFigure m_figure;
};

class CAdvSpriteAction final : public CAdvExecutorOf<CAdvSpriteAction, kAdvSpriteAction> {
public:
    CAdvSpriteAction(std::string name, std::string picture, CVariant x, CVariant y, CVariant depth,
                     CVariant originX, CVariant originY, CCommand effect, int32_t time, EasingFunction easing)
        : m_figure{std::move(name), std::string(), std::move(picture), std::move(x), std::move(y),
                   std::move(depth), std::move(originX), std::move(originY)},
          m_effect{std::move(effect), time, easing} {}
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvSpriteAction"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;

private:
    CAdvFigure m_figure;
    CAdvActionEffect m_effect;
};

// The speaker's face on the face node: "None", "Default", a face class of
// the character or a picture file.
class CAdvFace final : public CAdvExecutorOf<CAdvFace, kAdvFace> {
public:
    CAdvFace(std::string id, std::string face) : m_id(std::move(id)), m_face(std::move(face)) {}
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvFace"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;

private:
    std::string m_id;
    std::string m_face;
};

// Removes a child of the field: at once, or through an action effect.
class CAdvNodeEffect final : public CAdvExecutorOf<CAdvNodeEffect, kAdvNodeEffect> {
public:
    CAdvNodeEffect(std::string name, CCommand effect, int32_t time, EasingFunction easing)
        : m_name(std::move(name)), m_effect{std::move(effect), time, easing} {}
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvNodeEffect"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;

private:
    std::string m_name;
    CAdvActionEffect m_effect;
};

// Removes the texts and balloons of the field, at once or fading over
// `time`; other children stay. The effect name is kept for the dump only.
class CAdvClearField final : public CAdvExecutorOf<CAdvClearField, kAdvClearField> {
public:
    CAdvClearField(std::string effectName, int32_t time, EasingFunction easing)
        : m_effectName(std::move(effectName)), m_time(time), m_easing(easing) {}
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvClearField"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;

private:
    std::string m_effectName;
    int32_t m_time;
    EasingFunction m_easing;
};
