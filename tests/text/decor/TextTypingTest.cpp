/*
 * Runs text decors in a small scene and checks their typing states, timing, sounds, host notices,
 * hit tests and drawn frames. A test makes a decor, changes its settings, and passes it to Enter,
 * which attaches it to a CTextHost and starts the typing. Time then moves by the milliseconds
 * given to RunFrame, while commands such as "Typing" and "Erase" change the state directly. The
 * results are read from the decor itself and from what the host and its fake sound output
 * recorded. Settings that affect typing must be in place before Enter, since the first glyph is
 * already reached when it returns.
 */
#include "script/value/CCommand.h"
#include "support/CSceneTestHost.h"
#include "support/DirtySceneCheck.h"
#include "support/EveryVectorLevel.h"
#include "support/RecordedChecksums.h"
#include "text/decor/TextDecorTestSupport.h"
#include "text/decor/TextHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Plays nothing; records what the decor asked of the sound channel.
class CFakeSoundOutput : public CTextSoundOutput {
public:
    void Load(const CPath& path) override { trace.push_back("load " + path.GetText()); }
    void SetVolume(double volume) override { (void)volume; }
    // Shares the trace with Load, so indexes into the trace count both kinds of call. The cast
    // drops the fraction: a pan of -0.5 is recorded as "pan 0".
    void SetPan(double pan) override { trace.push_back("pan " + std::to_string(static_cast<int>(pan))); }
    void SetFrequency(double factor) override { (void)factor; }
    void Stop() override {}
    void Play() override { ++plays; }
    std::vector<std::string> trace;
    int plays = 0;
};

// A scene host that answers the text hooks and records the notices.
class CTextHost : public CSceneTestHost {
public:
    CTextHost() : CSceneTestHost(320, 120, 0xFF204060u) {}
    // The hook is off by default; a test that wants it sets withHook before the decor enters.
    CTextHook* GetTextHook() override { return withHook ? &hook : nullptr; }
    CTextSoundOutput* GetTextSoundOutput() override { return &sound; }
    double GetTextSpeedFactor() override { return speedFactor; }
    void OnTextRecord(const std::vector<std::string>& ids, const std::string& markup,
                      const std::vector<std::string>& voices, bool bracketed, int32_t) override {
        (void)voices;
        // The first id stands for the whole list, which must not be empty.
        textNotices.push_back("record " + ids[0] + " " + markup + (bracketed ? " bracketed" : ""));
    }
    void PlayTextVoices(const std::vector<std::string>&, const std::vector<std::string>& voices) override {
        textNotices.push_back("voice " + voices[0]);
    }
    void OnTextBegin(CDecor*) override { textNotices.push_back("begin"); }
    void OnTextEnd(CDecor*, int32_t x, int32_t y, int32_t glyphs) override {
        textNotices.push_back("end " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(glyphs));
    }
    void OnTextDecorDestroyed(CDecor*) override { textNotices.push_back("destroyed"); }

    CTextHook hook;
    bool withHook = false;
    CFakeSoundOutput sound;
    double speedFactor = 1.0;
    std::vector<std::string> textNotices;
};

CDecorText* Enter(CTextHost& host, std::unique_ptr<CDecorText> decor, const char* name = "text") {
    // The unique_ptr gives up the decor here and the scene takes it over. Callers get a plain
    // pointer that is valid until the decor is destroyed.
    CDecorText* text = decor.release();
    // Attaching comes first because this call is what links the decor to the host, and entering
    // already sends voices, notices and typing sounds there.
    host.Root().AddChild(name, text);
    text->Activate();
    text->Show();
    return text;
}
} // namespace

TEST(TextTyping, TypesOnTheInjectedClock) {
    CTextHost host;
    auto made = MakeText("abcd");
    CDecorText* text = Enter(host, std::move(made));
    EXPECT_EQ(text->GetState(), CDecorText::EState::Typing);
    EXPECT_EQ(text->GetReachedCount(), 1);
    EXPECT_EQ(text->GetTotalTime(), 500);
    // Glyphs are reached at 0, 100, 200 and 300 ms. The fourth frame, at 400 ms, adds none but is
    // still Typing, because the total of 500 leaves the last glyph 200 ms to finish.
    const int reached[] = {2, 3, 4, 4};
    for (int frame = 0; frame < 4; ++frame) {
        host.RunFrame(100);
        EXPECT_EQ(text->GetReachedCount(), reached[frame]) << frame;
        EXPECT_EQ(text->GetState(), CDecorText::EState::Typing) << frame;
        EXPECT_TRUE(text->IsActing(kChannelAny));
        EXPECT_EQ(text->GetRestActionTime(kChannelEnterExit), 500u - 100u * (frame + 1));
    }
    // The fifth frame brings the clock to exactly 500 ms, and reaching the total is enough to end
    // the typing.
    host.RunFrame(100);
    EXPECT_EQ(text->GetState(), CDecorText::EState::Shown);
    EXPECT_FALSE(text->IsActing(kChannelAny));
    int32_t x = 0, y = 0;
    text->TailPosition(x, y);
    ASSERT_EQ(host.textNotices.size(), 2u);
    EXPECT_EQ(host.textNotices[0], "begin");
    // The tail position is taken from the decor, so the check does not depend on font metrics; the
    // final 4 is the glyph count.
    EXPECT_EQ(host.textNotices[1], "end " + std::to_string(x) + "," + std::to_string(y) + " 4");

    // "Typing" restarts from the first character.
    text->Command(CCommand("Typing"));
    EXPECT_EQ(text->GetState(), CDecorText::EState::Typing);
    EXPECT_EQ(text->GetStateTime(), 0);
    EXPECT_EQ(text->GetReachedCount(), 1);
    text->Command(CCommand("Erase"));
    EXPECT_FALSE(text->IsDrawable(CDrawState()));
}

// Typed-out and erased text has no per-frame work and rests; typing again
// or a running action does not.
TEST(TextTyping, TypedOutOrErasedTextRests) {
    CTextHost host;
    CDecorText* text = Enter(host, MakeText("abcd"));
    EXPECT_FALSE(text->IsAtRest());
    host.RunFrame(300);
    EXPECT_FALSE(text->IsAtRest());
    // Now at 600 ms, past the 500 ms that four glyphs take.
    host.RunFrame(300);
    ASSERT_EQ(text->GetState(), CDecorText::EState::Shown);
    EXPECT_TRUE(text->IsAtRest());
    text->Command(CCommand("Typing"));
    EXPECT_FALSE(text->IsAtRest());
    text->Command(CCommand("TypeOut"));
    EXPECT_TRUE(text->IsAtRest());
    // A tempo other than 1 keeps even typed-out text from resting. It is set back to 1 before the
    // erase so that it cannot affect the last check.
    text->SetTempo(2.0);
    EXPECT_FALSE(text->IsAtRest());
    text->SetTempo(1.0);
    text->Command(CCommand("Erase"));
    EXPECT_TRUE(text->IsAtRest());
}

TEST(TextTyping, SpeedFactorZeroShowsEverythingAtOnce) {
    CTextHost host;
    // Zero from the host and zero in the decor's own intervalScale must each be enough. The factor
    // returns to 1 before the second text enters, so that text tests intervalScale alone. No frame
    // is run: both are Shown as soon as Enter returns.
    host.speedFactor = 0;
    CDecorText* text = Enter(host, MakeText("abc,def"));
    EXPECT_EQ(text->GetState(), CDecorText::EState::Shown);
    auto scaled = MakeText("abc");
    scaled->intervalScale = 0;
    host.speedFactor = 1;
    CDecorText* other = Enter(host, std::move(scaled), "other");
    EXPECT_EQ(other->GetState(), CDecorText::EState::Shown);
}

TEST(TextTyping, SoundsShareOneChannel) {
    CTextHost host;
    auto made = MakeText("abc<SOUND src='Bell.wav'>d");
    // With no interval the whole text is typed inside Enter, so the sounds can be counted without
    // running a frame.
    made->baseStyle.interval = 0;
    made->baseStyle.sound = CPath("Type.wav");
    Enter(host, std::move(made));
    // Three typing sounds on the same channel, then the tag's sound (pan
    // reset), then the last glyph's typing sound.
    EXPECT_EQ(host.sound.plays, 5);
    // Guards the indexes up to 4. Entries 0 to 2 are the loads for a, b and c; no pan is recorded
    // between them, which puts the tag's load at 3 and its pan at 4.
    ASSERT_GE(host.sound.trace.size(), 5u);
    EXPECT_EQ(host.sound.trace[0], "load Type.wav");
    EXPECT_EQ(host.sound.trace[3], "load Bell.wav");
    EXPECT_EQ(host.sound.trace[4], "pan 0");
}

TEST(TextTyping, TypeOutLogsOnceAndVoicesPlayOnEntering) {
    CTextHost host;
    auto made = MakeText("漢字(かんじ)");
    made->logIds = {"line1"};
    made->voiceFiles = {"v1.ogg"};
    made->logBracket = 3;
    CDecorText* text = Enter(host, std::move(made));
    text->TypeOut();
    text->TypeOut();
    EXPECT_EQ(text->GetState(), CDecorText::EState::Shown);
    // Four notices in total: neither the second TypeOut nor the ruby child, which is a text decor
    // too, adds any of its own.
    ASSERT_EQ(host.textNotices.size(), 4u);
    EXPECT_EQ(host.textNotices[0], "voice v1.ogg");
    EXPECT_EQ(host.textNotices[1], "begin");
    EXPECT_EQ(host.textNotices[2], "record line1 「<RUBY text='かんじ'>漢字</RUBY>」 bracketed");
    // The ruby child was started and typed out with its parent.
    auto* ruby = dynamic_cast<CDecorText*>(text->FindChild("RUBY000"));
    ASSERT_NE(ruby, nullptr);
    EXPECT_TRUE(ruby->IsEntered());
    EXPECT_EQ(ruby->GetState(), CDecorText::EState::Shown);
    text->Command(CCommand("Typing"));
    // The count also shows that restarting by command posts no second "begin".
    EXPECT_EQ(host.textNotices.size(), 4u) << "the command plays no voice";
    text->Destroy();
    EXPECT_EQ(host.textNotices.back(), "destroyed");
}

TEST(TextTyping, TailPositionSkipsAnEmptyLastLine) {
    auto text = MakeText("ab<BR>");
    text->Layout();
    int32_t x = 0, y = 0;
    text->TailPosition(x, y);
    // Token 0 is the base style, so index 2 is the "b", the last glyph before the break. The tail
    // is its right edge at half height: a box from 4 to 20 would give y = 12.
    const auto& b = static_cast<const CTextItemToken&>(*text->GetTokens()[2]).box;
    EXPECT_EQ(x, b.right);
    EXPECT_EQ(y, b.top + (b.bottom - b.top) / 2);
    auto none = MakeText("<BR>");
    none->Layout();
    // x and y still hold the first text's tail, so the zeros have to be written by this call.
    none->TailPosition(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(TextTyping, HitTestsByState) {
    CTextHost host;
    auto made = MakeText("漢");
    made->baseStyle.size = 32;
    made->SetPosition(10, 20);
    CDecorText* text = Enter(host, std::move(made));
    text->TypeOut();
    host.RunFrame(16);
    // A fully covered pixel of the glyph, and a transparent one.
    const CImage& image = text->GetTextImage();
    // -1 means not found yet. The scan keeps the first pixel of each sort, reading alpha from the
    // top byte, and the asserts below stop the test if either is absent.
    int hx = -1, hy = -1, mx = -1, my = -1;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            const uint32_t a = image.GetRow(y)[x] >> 24;
            if (a == 255 && hx < 0) hx = x, hy = y;
            if (a == 0 && mx < 0) mx = x, my = y;
        }
    }
    ASSERT_GE(hx, 0);
    ASSERT_GE(mx, 0);
    const CIntRect& layout = text->GetLayoutRect();
    auto at = [&](int x, int y, bool force) {
        // Turns an image pixel into a scene point: the decor's position, plus the layout offset,
        // plus the pixel, plus 0.5 to land on its centre.
        return text->HitTestSelf(10 + layout.left + x + 0.5, 20 + layout.top + y + 0.5, CDrawState(), force);
    };
    // Detail mode looks at the pixel's alpha, while rect mode accepts the transparent pixel as
    // well. With hits off, force still gets through, but not once the text is erased.
    text->SetHitMode(kHitDetail);
    EXPECT_TRUE(at(hx, hy, false));
    EXPECT_FALSE(at(mx, my, false));
    text->SetHitMode(kHitRect);
    EXPECT_TRUE(at(mx, my, false));
    text->SetHitMode(kHitNone);
    EXPECT_FALSE(at(hx, hy, false));
    EXPECT_TRUE(at(hx, hy, true));
    text->Command(CCommand("Erase"));
    EXPECT_FALSE(at(hx, hy, true));
}

TEST(TextTyping, TextHookOpacityReachesTheDrawing) {
    CTextHost host;
    host.withHook = true;
    host.hook.opacity = 0.5;
    CDecorText* text = Enter(host, MakeText("a"));
    // The decor is listed in the hook while it is in the scene and must leave the list when
    // destroyed, or the hook would keep a dangling pointer.
    EXPECT_EQ(host.hook.decors.size(), 1u);
    CDrawState state;
    text->GetLocalTransform(state);
    EXPECT_DOUBLE_EQ(state.opacity, 0.5);
    text->Destroy();
    EXPECT_TRUE(host.hook.decors.empty());
}

namespace {
#include "text/decor/TextGolden.inc"

// A heading typing in with motions, a rim, a shadow and ruby, on a fixed
// clock; the frames are checksummed.
std::vector<uint32_t> RunHeading() {
    // A fresh host and decor for each run, since the function is repeated for every pixel path and
    // must give the same list each time. The markup, the settings and the 24 steps of 40 ms all
    // shape the checksums, so changing one means recording kHeadingGolden again.
    CTextHost host;
    auto made = MakeText("<FONT effect='Spit' rim=white rim_thick=2 shadow=black shadow_x=2 shadow_y=2>漢字(かんじ)の"
                         "<FONT effect='Jump' color=#c02020>見出し</FONT></FONT>,ok",
                         300);
    made->baseStyle.size = 28;
    made->baseStyle.interval = 40;
    made->baseStyle.speed = 120;
    made->glyphQuality = 3;
    made->rubySize = 12;
    made->SetPosition(12, 30);
    Enter(host, std::move(made));
    std::vector<uint32_t> sums;
    for (int frame = 0; frame < 24; ++frame) {
        host.RunFrame(40);
        sums.push_back(host.Checksum());
    }
    // The dirty frames paint what a full redraw paints.
    EXPECT_TRUE(MatchesFullRedraw(host));
    return sums;
}
} // namespace

TEST(TextTyping, GoldenFramesOnEveryPixelPath) {
    ExpectRecordedChecksums(RunOnEveryLevel(RunHeading), kHeadingGolden);
}

TEST(TextTyping, CloneCopiesSettingsNotTheLayout) {
    CTextHost host;
    auto made = MakeText("漢字(かんじ)", 200);
    made->lineSpace = 3;
    CDecorText* text = Enter(host, std::move(made));
    // Clone hands back a raw pointer, which the unique_ptr owns until Enter passes it on.
    std::unique_ptr<CDecorText> copy(static_cast<CDecorText*>(text->Clone()));
    EXPECT_FALSE(copy->IsLaidOut());
    EXPECT_TRUE(copy->GetTokens().empty());
    EXPECT_EQ(copy->GetState(), CDecorText::EState::Typing);
    EXPECT_EQ(copy->lineSpace, 3);
    EXPECT_EQ(copy->text, text->text);
    // Entering lays the copy out from its own settings and gives it a ruby child. An equal layout
    // rectangle shows that the settings behind it were copied.
    CDecorText* second = Enter(host, std::move(copy), "second");
    EXPECT_TRUE(second->IsLaidOut());
    EXPECT_NE(second->FindChild("RUBY000"), nullptr);
    EXPECT_EQ(second->GetLayoutRect(), text->GetLayoutRect());
}
