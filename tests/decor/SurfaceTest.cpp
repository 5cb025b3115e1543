/*
 * Tests a picture in the decor tree: which part of its image it shows, when it counts as opaque,
 * which points hit it, and how transitions and colour actions run on it. Most tests set values on
 * the picture and ask it directly; two draw through a scene host and look at the pixels or at a
 * log. The fake commands go in through ApplyCommand. A transition command answers with a
 * CFakeTransition that writes to the same log as its command, so the order of begin, paint and end
 * can be read back as strings.
 */
#include "decor/CDecorSurface.h"
#include "decor/DecorTestSupport.h"
#include "script/value/ValueTestSupport.h"
#include "support/CSceneTestHost.h"

#include <gtest/gtest.h>

namespace {
// A transition that logs its life and paints nothing.
class CFakeTransition : public CDecorTransition {
public:
    // The log is borrowed, so it has to outlive the transition. The test that uses it declares the
    // log before the host, which destroys it after the host's tree.
    CFakeTransition(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void Begin(CDecor&) override { m_log->push_back("begin " + m_name); }
    void Step(uint32_t ms) override { m_elapsed += ms; }
    // Steps add up until 50 is reached: after steps of 16 and 40 the sum is 56 and the transition
    // is finished.
    bool IsFinished() const override { return m_elapsed >= 50; }
    void End(CDecor&) override { m_log->push_back("end " + m_name); }
    void Prepare(const CDrawState&) override {}
    bool Accepts(const CDrawState&) const override { return true; }
    bool Covers(const CImage&, const CIntRect*, const CDrawState&) const override { return false; }
    bool IsShown() const override { return true; }
    void GetDrawRect(CIntRect& rect, int32_t w, int32_t h) const override { rect = CIntRect{0, 0, w, h}; }
    void GetPictureDrawRect(CIntRect& rect, const CImage& p, const CIntRect*) const override {
        rect = CIntRect{0, 0, p.GetWidth(), p.GetHeight()};
    }
    void Paint(CImage&, const CImage&, const CDrawState&, const CIntRect*, const CIntRect&, int32_t, bool, uint32_t,
               int32_t, int32_t) override {
        m_log->push_back("paint " + m_name);
    }
    bool IsRunning() const override { return !IsFinished(); }
    bool IsStarted() const override { return true; }
    // The test for 50 comes first because the subtraction is unsigned: at 56 elapsed, 50 - 56
    // would wrap to a huge rest time.
    uint32_t GetRestTime() const override { return m_elapsed >= 50 ? 0 : 50 - m_elapsed; }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    uint32_t m_elapsed = 0;
};

class CTransitionCommand : public CCodeNode {
public:
    CTransitionCommand(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CTransitionCommand>(*this); }
    ENodeKind Kind() const override { return static_cast<ENodeKind>(kCommandTransition); }
    int32_t ClassId() const override { return 1; }
    // Each call makes a fresh transition with its own elapsed time; the log is what the
    // transitions of several commands share.
    std::unique_ptr<CDecorTransition> MakeDecorTransition() const override {
        return std::make_unique<CFakeTransition>(m_log, m_name);
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

class CSourceCommand : public CCodeNode {
public:
    // One class serves both source commands: the class id tells which one it is, and the test
    // fills in the rectangle for the one and the column and row for the other.
    CSourceCommand(int32_t classId, CIntRect rect, int32_t column = 0, int32_t row = 0)
        : m_classId(classId), m_rect(rect), m_column(column), m_row(row) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CSourceCommand>(*this); }
    ENodeKind Kind() const override { return static_cast<ENodeKind>(kCommandSource); }
    int32_t ClassId() const override { return m_classId; }
    void GetSourceRect(CIntRect& rect) const override { rect = m_rect; }
    void GetSourceCell(int32_t& column, int32_t& row) const override { column = m_column, row = m_row; }

private:
    int32_t m_classId;
    CIntRect m_rect;
    int32_t m_column, m_row;
};

TEST(CDecorSurface, SourceRectangle) {
    CDecorNode root;
    auto* p = AddShown(root, "p", new CTestPicture(0, 0, 0, 200, 100, 0xFF102030u));
    EXPECT_EQ(*p->GetSourceRect(), (CIntRect{0, 0, 200, 100}));
    p->SetSourceValues(Percent(0), Percent(0), Percent(50), Percent(100));
    EXPECT_EQ(*p->GetSourceRect(), (CIntRect{0, 0, 100, 100}));
    // The last two values are a width and a height, and percentages refer to the picture's own
    // side: 10% of 100 gives top 10, 25% of 200 gives width 50 and so right 60, and height 7 gives
    // bottom 17.
    p->SetSourceValues(Int(10), Percent(10), Percent(25), Int(7));
    EXPECT_EQ(*p->GetSourceRect(), (CIntRect{10, 10, 60, 17}));
    p->SetSourcePixels(0, 0, 32, 32);
    // A cell is as large as the current source, so column 2, row 1 of 32 x 32 cells starts at (64,
    // 32).
    p->SelectSourceCell(2, 1);
    EXPECT_EQ(*p->GetSourceRect(), (CIntRect{64, 32, 96, 64}));
    p->ApplyCommand(CSourceCommand(kCommandClassSetSource, CIntRect{5, 6, 25, 36}));
    EXPECT_EQ(*p->GetSourceRect(), (CIntRect{5, 6, 25, 36}));
    // The source is now 20 x 30, so column 1, row 2 starts at (20, 60). The old corner (5, 6) is
    // not added: cells count from the picture's corner.
    p->ApplyCommand(CSourceCommand(kCommandClassSetChip, CIntRect{}, 1, 2));
    EXPECT_EQ(*p->GetSourceRect(), (CIntRect{20, 60, 40, 90}));
    int32_t w = 0, h = 0;
    p->GetSize(w, h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 30);

    struct Case {
        int which;
        int line;
    };
    for (const Case& c : {Case{0, 599}, Case{1, 607}, Case{2, 615}, Case{3, 623}}) {
        // One argument at a time is a string, so the expected line number tells which of the four
        // was refused.
        CVariant values[4] = {Int(0), Int(0), Int(1), Int(1)};
        values[c.which] = Str("wide");
        ExpectFatal([&] { p->SetSourceValues(values[0], values[1], values[2], values[3]); }, 20087, c.line);
    }
}

TEST(CDecorSurface, SettingsMarkDirtyOnlyWhenTheyChange) {
    CDecorNode root;
    auto* p = AddShown(root, "p", new CTestPicture(0, 0, 0, 20, 20, 0xFF102030u));
    // Clears what adding and showing the picture left dirty, so that the checks below see the
    // settings alone.
    root.CommitDirty();
    uint32_t tint = 0;
    // These four calls set the values the picture already has, which must not cost a repaint.
    p->GetBlendSetting()->Set(1);
    p->GetSamplingSetting()->Set(false);
    p->GetTintSetting()->Set(&tint);
    p->GetFlipSetting()->SetFlipX(false);
    EXPECT_FALSE(p->IsDirty());
    p->GetFlipSetting()->SetFlipY(true);
    EXPECT_TRUE(p->IsDirty());
    EXPECT_TRUE(p->GetFlipSetting()->GetFlipY());
    EXPECT_TRUE(root.GetPendingRegions().IsEmpty()); // the area did not change
    // A plain node has no picture settings and answers null, so a caller that may hold one has to
    // check.
    CDecorNode node;
    EXPECT_EQ(node.GetBlendSetting(), nullptr);
    EXPECT_EQ(node.GetFlipSetting(), nullptr);
}

TEST(CDecorSurface, OpacityOfTheDrawRect) {
    struct Case {
        const char* what;
        int32_t w, h;
        bool alpha;
        int32_t blend;
        double opacity;
        double angle;
        bool want;
    };
    // Each row changes one thing from the plain case. The two sizes at the end show that small
    // areas are not reported opaque: 31 x 31 is 961 pixels and fails, while 64 x 17 is 1088 and
    // passes although one side is shorter.
    const Case cases[] = {
        {"plain", 40, 40, false, 1, 1.0, 0, true},
        {"alpha", 40, 40, true, 1, 1.0, 0, false},
        {"blend", 40, 40, false, 2, 1.0, 0, false},
        {"faded", 40, 40, false, 1, 0.99, 0, false},
        {"rotated", 40, 40, false, 1, 1.0, 30, false},
        {"31 x 31", 31, 31, false, 1, 1.0, 0, false},
        {"wide strip", 64, 17, false, 1, 1.0, 0, true},
    };
    for (const Case& c : cases) {
        CDecorNode root;
        root.Activate();
        root.Show();
        auto* p = AddShown(root, "p", new CTestPicture(0, 0, 0, c.w, c.h, 0xFF808080u, c.alpha, c.blend));
        p->SetOpacity(c.opacity);
        p->SetAngle(c.angle);
        EXPECT_EQ(p->IsOpaque(CDrawState()), c.want) << c.what;
    }
    // A source reaching outside the picture leaves a part unpainted.
    CDecorNode root;
    root.Activate();
    root.Show();
    auto* p = AddShown(root, "p", new CTestPicture(0, 0, 0, 40, 40, 0xFF808080u));
    // The source spans columns 20 to 59 of a picture 40 wide, so its right half has no pixels to
    // paint.
    p->SetSourcePixels(20, 0, 40, 40);
    EXPECT_FALSE(p->IsOpaque(CDrawState()));
    p->SetNoCover(true);
    // The full source is put back so that the no-cover flag is the one thing left that can make
    // the answer false.
    p->SetSourcePixels(0, 0, 40, 40);
    EXPECT_FALSE(p->IsOpaque(CDrawState()));
}

TEST(CDecorSurface, SourceOutsideThePictureDrawsOnlyWhatIsInside) {
    CSceneTestHost host(64, 48, 0xFF000000u);
    auto* p = AddShown(host.Root(), "p", new CTestPicture(10, 10, 0, 20, 20, 0xFFFF0000u));
    // Screen column X shows source column X - 15 and row Y shows source row Y. Column 12 asks for
    // -3 and row 25 lies past the last row, 19, so both stay background; columns 15 to 29 and rows
    // 10 to 19 are painted.
    p->SetSourcePixels(-5, 10, 20, 20); // 5 columns left of and 10 rows below the picture
    host.RunFrameSlices({16});
    const CImage& out = host.Picture();
    EXPECT_EQ(out.GetRow(12)[12], 0xFF000000u); // the missing columns stay background
    EXPECT_EQ(out.GetRow(12)[16], 0xFFFF0000u);
    EXPECT_EQ(out.GetRow(25)[16], 0xFF000000u); // the missing rows too
    EXPECT_EQ(out.GetRow(19)[29], 0xFFFF0000u);
}

TEST(CDecorSurface, DetailHitsFollowAlphaTimesOpacity) {
    CDecorNode root;
    root.Activate();
    root.Show();
    auto* p = AddShown(root, "p", new CTestPicture(0, 0, 0, 4, 1, 0, true));
    // The middle two values sit on either side of the limit: at full opacity an alpha of 0x40
    // misses and 0x41 hits.
    const uint32_t alphas[4] = {0x00, 0x40, 0x41, 0xFF};
    for (int i = 0; i < 4; ++i) p->Pixels().GetRow(0)[i] = (alphas[i] << 24) | 0x123456u;
    const CDrawState identity;
    struct Case {
        double x;
        double opacity;
        bool flip;
        bool want;
    };
    // At opacity 0.5 the alpha 0xFF still counts as about 127 and hits, while 0x41 falls to about
    // 32 and misses. Flipped, x = 0.5 reads the last pixel instead of the first. x = 4.0 is
    // already outside, as the right edge does not belong to the picture.
    const Case cases[] = {
        {0.5, 1, false, false}, {1.5, 1, false, false}, {2.5, 1, false, true}, {3.9, 1, false, true},
        {3.5, 0.5, false, true}, {2.5, 0.5, false, false}, {0.5, 1, true, true}, {4.0, 1, false, false},
    };
    for (const Case& c : cases) {
        p->SetOpacity(c.opacity);
        p->GetFlipSetting()->SetFlipX(c.flip);
        EXPECT_EQ(p->HitTestSelf(c.x, 0.5, identity, false), c.want) << c.x << " " << c.opacity << " " << c.flip;
    }
    p->SetOpacity(1);
    p->GetFlipSetting()->SetFlipX(false);
    p->SetHitMode(kHitRect);
    // The first pixel is fully transparent, so this hit comes from the rectangle alone.
    EXPECT_TRUE(p->HitTestSelf(0.5, 0.5, identity, false));
    p->SetHitMode(kHitNone);
    EXPECT_FALSE(p->HitTestSelf(2.5, 0.5, identity, false));
    // With the last argument true the point hits in spite of kHitNone.
    EXPECT_TRUE(p->HitTestSelf(2.5, 0.5, identity, true));
}

TEST(CDecorSurface, TransitionsAndColourActions) {
    std::vector<std::string> log;
    CSceneTestHost host(64, 48);
    auto* p = AddShown(host.Root(), "p", new CTestPicture(0, 0, 0, 20, 20, 0xFF00FF00u));
    p->ApplyCommand(CTransitionCommand(&log, "one"));
    // A second transition does not wait: the running one is ended before the new one begins.
    p->ApplyCommand(CTransitionCommand(&log, "two"));
    EXPECT_EQ(log, (std::vector<std::string>{"begin one", "end one", "begin two"}));
    EXPECT_TRUE(p->IsActing(kChannelEnterExit));
    EXPECT_EQ(p->GetRestActionTime(kChannelAny), 50u);
    CFakeCommand color(kCommandColor, &log, "color", 80);
    p->ApplyCommand(color);
    // The colour action counts on the same channel as the transition, and the longer rest wins: 80
    // over 50.
    EXPECT_EQ(p->GetRestActionTime(kChannelEnterExit), 80u);
    EXPECT_FALSE(p->IsActing(kChannelPosition));
    host.RunFrameSlices({16});
    EXPECT_EQ(log.back(), "paint two"); // the transition paints in place of the picture
    // 16 + 40 = 56 passes the transition's 50 but not the colour's 80; the next 40 brings the sum
    // to 96 and ends that too.
    host.RunFrameSlices({40});
    EXPECT_EQ(p->GetTransition(), nullptr);
    // Searched for instead of read from the back, since the colour command writes to the same log.
    EXPECT_NE(std::find(log.begin(), log.end(), "end two"), log.end());
    host.RunFrameSlices({40});
    EXPECT_EQ(p->GetColorAction(), nullptr);
    EXPECT_FALSE(p->IsActing(kChannelAny));
}
} // namespace
