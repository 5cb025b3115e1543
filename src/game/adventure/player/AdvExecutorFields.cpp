// The fields of every story executor, in order, as page dumps show them.
#include "game/adventure/player/AdvChoiceExecutors.h"
#include "game/adventure/player/AdvFlipExecutors.h"
#include "game/adventure/player/AdvMarkerExecutors.h"
#include "game/adventure/player/AdvObjectExecutors.h"
#include "game/adventure/player/AdvTextExecutors.h"

namespace {

// Shared by the background, figure, sprite and node actions, which call it last, so the effect's
// three entries close their dumps under the same names.
void DescribeEffect(CAdvFieldWriter& writer, const CAdvActionEffect& effect) {
    writer.Command("effect", effect.effect);
    writer.Int("time", effect.time);
    writer.Easing("easing", effect.easing);
}

// Writes only the placement: the callers put name and picture before it themselves, because a
// figure shows an id between the two and a sprite shows none.
void DescribePlacement(CAdvFieldWriter& writer, const CAdvFigure& figure) {
    writer.Value("x", figure.x);
    writer.Value("y", figure.y);
    writer.Value("depth", figure.depth);
    writer.Value("ox", figure.originX);
    writer.Value("oy", figure.originY);
}

} // namespace

void CAdvLabel::DescribeFields(CAdvFieldWriter& writer) const { writer.Int("number", m_number); }

void CAdvCallHook::DescribeFields(CAdvFieldWriter& writer) const {
    writer.Path("script", m_script);
    writer.Command("call", m_call);
}

// The placement is spelled out because this executor keeps its values in members of its own rather
// than in a CAdvFigure, and it has no depth to show.
void CAdvBackSet::DescribeFields(CAdvFieldWriter& writer) const {
    writer.Value("back", m_back);
    writer.Value("x", m_x);
    writer.Value("y", m_y);
    writer.Value("ox", m_originX);
    writer.Value("oy", m_originY);
}

// Opens with the same five entries as CAdvBackSet, so a set and an action of one background can be
// compared entry by entry.
void CAdvBackAction::DescribeFields(CAdvFieldWriter& writer) const {
    writer.Value("back", m_back);
    writer.Value("x", m_x);
    writer.Value("y", m_y);
    writer.Value("ox", m_originX);
    writer.Value("oy", m_originY);
    DescribeEffect(writer, m_effect);
}

void CAdvCharSet::DescribeFields(CAdvFieldWriter& writer) const {
    writer.Text("name", m_figure.name);
    writer.Text("id", m_figure.id);
    writer.Text("picture", m_figure.picture);
    DescribePlacement(writer, m_figure);
}

void CAdvCharAction::DescribeFields(CAdvFieldWriter& writer) const {
    writer.Text("name", m_figure.name);
    writer.Text("id", m_figure.id);
    writer.Text("picture", m_figure.picture);
    DescribePlacement(writer, m_figure);
    DescribeEffect(writer, m_effect);
}

// The id of the figure is left out here, unlike in the character executors that share the
// CAdvFigure type.
void CAdvSpriteSet::DescribeFields(CAdvFieldWriter& writer) const {
    writer.Text("name", m_figure.name);
    writer.Text("picture", m_figure.picture);
    DescribePlacement(writer, m_figure);
}

void CAdvSpriteAction::DescribeFields(CAdvFieldWriter& writer) const {
    writer.Text("name", m_figure.name);
    writer.Text("picture", m_figure.picture);
    DescribePlacement(writer, m_figure);
    DescribeEffect(writer, m_effect);
}

void CAdvFace::DescribeFields(CAdvFieldWriter& writer) const {
    writer.Text("id", m_id);
    writer.Text("face", m_face);
}

void CAdvNodeEffect::DescribeFields(CAdvFieldWriter& writer) const {
    writer.Text("name", m_name);
    DescribeEffect(writer, m_effect);
}

// Only the effect's name is held, so it goes out as text and not as a command with arguments; that
// is why DescribeEffect doesn't serve here.
void CAdvClearField::DescribeFields(CAdvFieldWriter& writer) const {
    writer.Text("effect", m_effectName);
    writer.Int("time", m_time);
    writer.Easing("easing", m_easing);
}

// The common head of message, text and balloon dumps. Each of the three calls it before writing
// its own entries, so a field added here shifts the dumps of all three.
void CAdvTextInstruction::DescribeBase(CAdvFieldWriter& writer) const {
    writer.List("ids", m_speakerIds);
    writer.Text("text", m_text);
    writer.List("voices", m_voices);
    writer.Text("base", m_basePath);
    writer.Text("log", m_logName);
}

// Two log names can appear: `log` from the shared base and `own_log` from the message itself. They
// are separate members, so neither stands in for the other.
void CAdvMessage::DescribeFields(CAdvFieldWriter& writer) const {
    DescribeBase(writer);
    writer.Text("message", m_messageName);
    writer.Text("own_log", m_ownLogName);
    writer.Text("style", m_style);
    writer.Int("in_flip", m_inFlip);
}

// Depth is a plain integer here, while the balloon writes its depth through Value as it does its
// position.
void CAdvText::DescribeFields(CAdvFieldWriter& writer) const {
    DescribeBase(writer);
    writer.Text("name", m_name);
    writer.Value("x", m_x);
    writer.Value("y", m_y);
    writer.Int("depth", m_depth);
    writer.Text("style", m_style);
}

void CAdvBalloon::DescribeFields(CAdvFieldWriter& writer) const {
    DescribeBase(writer);
    writer.Text("name", m_name);
    writer.Value("x", m_x);
    writer.Value("y", m_y);
    writer.Value("depth", m_depth);
    writer.Value("width", m_width);
    writer.Value("height", m_height);
    writer.Value("shape", m_shape);
    writer.Value("tail", m_tail);
    writer.Text("enter", m_enterEffect);
    writer.Int("rim_shape", m_rimShape);
    writer.Color("rim_color", m_rimColor);
    writer.Color("body_color", m_bodyColor);
    writer.Text("style", m_style);
}

// Gives the same three entries as DescribeEffect, written out because the flip keeps effect, time
// and easing as separate members.
void CAdvFlipStart::DescribeFields(CAdvFieldWriter& writer) const {
    writer.Command("effect", m_effect);
    writer.Int("time", m_time);
    writer.Easing("easing", m_easing);
}

// The list of choices is flattened: the count comes first, then five entries for each choice under
// repeating names. Two choices give `items` 2 followed by ten entries, so a reader needs the count
// and the order to tell the choices apart.
void CAdvSelect::DescribeFields(CAdvFieldWriter& writer) const {
    writer.Path("script", m_script);
    writer.Int("number", m_number);
    writer.Int("items", static_cast<int64_t>(m_choices.size()));
    for (const CAdvSelectChoice& choice : m_choices) {
        writer.Int("item", choice.number);
        writer.Text("path", choice.path);
        writer.Int("offset", choice.branchOffset);
        writer.Expression("if", choice.condition);
        writer.Command("control", choice.item);
    }
}

void CAdvSelectItem::DescribeFields(CAdvFieldWriter& writer) const {
    writer.Path("script", m_script);
    writer.Int("select", m_select);
    writer.Int("item", m_item);
}

// All nine entries are written whichever way the sound was named; with a file, `id` is simply
// empty and `path` tells what plays. The loop byte goes through Int, so it shows as a number.
void CAdvSoundPlay::DescribeFields(CAdvFieldWriter& writer) const {
    writer.Int("group", m_group);
    writer.Int("channel", m_channel);
    writer.Text("id", m_id);
    writer.Path("path", m_path);
    writer.Float("volume", m_volume);
    writer.Float("pan", m_pan);
    writer.Float("frequency", m_frequency);
    writer.Int("loop", m_loop);
    writer.Int("fade", m_fadeTime);
}

void CAdvLogText::DescribeFields(CAdvFieldWriter& writer) const {
    writer.Text("id", m_speakerId);
    writer.Text("text", m_text);
}

void CAdvLogTitle::DescribeFields(CAdvFieldWriter& writer) const { writer.Text("episode", m_episode); }
