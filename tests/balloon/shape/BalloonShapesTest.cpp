/*
 * Checks the balloon shape table and the text layout built on it: names and ids in both
 * directions, padding classes, the parsing of padding entries, and the size and text position of a
 * fitted balloon. A padding text is loaded into one table shared by the whole program, which
 * lookups by shape id and the fit both read afterwards. What a test loads therefore stays for the
 * next one, so tests that need a known state load or clear first. Faults are checked through the
 * codes of the message boxes they raise.
 */
#include "balloon/shape/BalloonShapes.h"

#include "core/CException.h"
#include "core/CPath.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <set>

namespace {
// The codes of the boxes one load showed ("ok" for none).
std::string Load(const std::string& text) {
    return BoxCodes([&] { LoadBalloonPaddingText(text); });
}

CBalloonPadding PaddingOf(const char* name) {
    // The lookup gives null for a shape without an entry. The -1 values stand in for it, so a
    // missing entry fails the comparison in Same instead of being dereferenced; no expected
    // padding below is all -1.
    const CBalloonPadding* p = FindBalloonPadding(LookupBalloonShape(name));
    return p ? *p : CBalloonPadding{-1, -1, -1, -1};
}

// Compares field by field because two orders are in play: a padding text lists left, right, top,
// bottom, while a braced CBalloonPadding lists left, top, right, bottom. The text 10, 20, 30, 40
// is thus {10, 30, 20, 40} here.
bool Same(const CBalloonPadding& a, const CBalloonPadding& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
} // namespace

TEST(BalloonShapes, NamesIdsAndClasses) {
    // A set drops duplicates, so its size equals the shape count only if every name is different.
    // The round trip in the loop also ties each name to its own id.
    std::set<std::string> names;
    for (int32_t id = 1; id <= kBalloonShapeCount; ++id) {
        names.insert(BalloonShapeName(id));
        EXPECT_EQ(LookupBalloonShape(BalloonShapeName(id)), id);
    }
    EXPECT_EQ(names.size(), size_t(kBalloonShapeCount));
    struct Case {
        const char* name;
        // The class is asked for at two values of the second argument because it can depend on it:
        // FatStar and Gas go from 3 to 4, while the other shapes listed keep one class.
        int32_t id, classAt100, classAt604;
    };
    const Case cases[] = {{"None", 1, 1, 1},       {"Ellipse", 2, 3, 3},     {"Rectangle", 9, 2, 2},
                          {"RoundRect", 17, 2, 2}, {"PolyRect", 16, 2, 2},   {"Star", 51, 4, 4},
                          {"FatStar", 52, 3, 4},   {"Punch", 53, 5, 5},      {"Gas", 89, 3, 4},
                          {"Burst", 91, 4, 4},     {"Mist", 92, 3, 3},       {"DoubleRect", 85, 2, 2},
                          {"ThinkCloud", 63, 3, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(LookupBalloonShape(c.name), c.id) << c.name;
        EXPECT_EQ(BalloonPaddingClass(c.id, 100), c.classAt100) << c.name;
        EXPECT_EQ(BalloonPaddingClass(c.id, 604), c.classAt604) << c.name;
    }
    // Names match by exact case. An unknown name gives 0, which is free for this because the ids
    // start at 1.
    EXPECT_EQ(LookupBalloonShape("ellipse"), 0);
    EXPECT_EQ(LookupBalloonShape(""), 0);
    EXPECT_EQ(BalloonPaddingClass(0, 604), 0);
    EXPECT_EQ(BalloonPaddingClass(93, 604), 0);
    EXPECT_STREQ(BalloonShapeName(93), "");
    EXPECT_EQ(ParseBalloonEffect("Vivide"), 2);
    EXPECT_EQ(ParseBalloonEffect("Shadow"), 4);
    EXPECT_EQ(ParseBalloonEffect("fade"), 0);
    EXPECT_EQ(ParseBalloonTextEnter("None"), 3);
    EXPECT_EQ(ParseBalloonTextEnter("Before "), 0);
}

TEST(BalloonPadding, EntriesAndPatterns) {
    // An empty text is a valid load that leaves no entries, so this also drops whatever an earlier
    // test left in the table.
    EXPECT_EQ(Load(""), "ok");
    EXPECT_EQ(FindBalloonPadding(2), nullptr);
    EXPECT_EQ(Load(" \r\n\r\n  "), "ok");
    EXPECT_EQ(FindBalloonPadding(2), nullptr);

    // The values come as left, right, top, bottom.
    ASSERT_EQ(Load("\"Ellipse\", 10, 20, 30, 40"), "ok");
    EXPECT_TRUE(Same(PaddingOf("Ellipse"), {10, 30, 20, 40}));
    EXPECT_EQ(FindBalloonPadding(LookupBalloonShape("Rectangle")), nullptr);

    // "*" reaches every shape, "None" too; a later entry wins; several
    // patterns in one string, blanks trimmed; signs and a pattern that
    // matches nothing.
    ASSERT_EQ(Load("\"*\", 1, 1, 1, 1\r\n"
                   "\"*Rect\", 2, 3, 4, 5\r\n"
                   "\"PolyRect\", -6, 7, 8, +9\r\n"
                   "\" Star , Gas\", 11,12,13,14 \"Nothing*\", 0, 0, 0, 0\r\n"),
              "ok");
    EXPECT_TRUE(Same(PaddingOf("None"), {1, 1, 1, 1}));
    EXPECT_TRUE(Same(PaddingOf("Mist"), {1, 1, 1, 1}));
    // RoundRect matches "*" and then "*Rect", and the later values replace the earlier ones rather
    // than adding to them: 2, 3, 4, 5 gives left 2, right 3, top 4, bottom 5.
    EXPECT_TRUE(Same(PaddingOf("RoundRect"), {2, 4, 3, 5}));
    EXPECT_TRUE(Same(PaddingOf("HShockRect"), {2, 4, 3, 5}));
    EXPECT_TRUE(Same(PaddingOf("PolyRect"), {-6, 8, 7, 9}));
    EXPECT_TRUE(Same(PaddingOf("Star"), {11, 13, 12, 14}));
    EXPECT_TRUE(Same(PaddingOf("Gas"), {11, 13, 12, 14}));
    // A pattern without "*" must match the whole name: "Star" does not reach FatStar, which keeps
    // the ones from "*".
    EXPECT_TRUE(Same(PaddingOf("FatStar"), {1, 1, 1, 1}));

    // Every load starts from an empty table.
    ASSERT_EQ(Load("\"Gas\", 1, 2, 3, 4"), "ok");
    EXPECT_EQ(FindBalloonPadding(LookupBalloonShape("Star")), nullptr);
}

TEST(BalloonPadding, FaultsShowTheirLineThenTheLoadBox) {
    struct Case {
        const char* text;
        const char* codes;
    };
    // The first code tells where in the entry reading stopped: 79 is the comma after the name, 86,
    // 91, 96 and 101 are the four values, and 88, 93 and 98 the commas between them. A text that
    // ends early fails at the comma it lacks, so stopping after the 3 gives 98, just as "3 4"
    // does.
    const Case cases[] = {
        {"\"Ell\tipse\", 1, 2, 3, 4", "20011-75 20011-58"},
        {"Ellipse, 1, 2, 3, 4", "20011-77 20011-58"},
        {"12, 1, 2, 3, 4", "20011-77 20011-58"},
        {"\"Ellipse\" 1, 2, 3, 4", "20011-79 20011-58"},
        {"\"Ellipse\", 1.5, 2, 3, 4", "20011-86 20011-58"},
        {"\"Ellipse\", 1 2, 3, 4", "20011-88 20011-58"},
        {"\"Ellipse\", 1, \"2\", 3, 4", "20011-91 20011-58"},
        {"\"Ellipse\", 1, 2; 3, 4", "20011-93 20011-58"},
        {"\"Ellipse\", 1, 2, 4.5, 4", "20011-96 20011-58"},
        {"\"Ellipse\", 1, 2, 3 4", "20011-98 20011-58"},
        {"\"Ellipse\", 1, 2, 3, true", "20011-101 20011-58"},
        {"\"Ellipse\", 1, 2, 3", "20011-98 20011-58"},
        {"\"Ellipse\", 1, 2, 3, 4 \"Gas\"", "20011-79 20011-58"},
    };
    for (const Case& c : cases) {
        const std::string codes = Load(c.text);
        // The literal reader may stop first with its own box for a value it
        // cannot read at all; then the load box still follows.
        EXPECT_EQ(codes, c.codes) << c.text;
    }
}

// Each box of a damaged padding file names the file and the line its
// reader stopped on; a padding no balloon could hold is the file's fault,
// not that of the script whose balloon would meet it later.
TEST(BalloonPadding, FaultsNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* codes;
        const char* detail;
    };
    const Case cases[] = {
        {"\"*\", 1, 1, 1, 1\r\nEllipse, 1, 2, 3, 4", "20011-77 20011-58", ""},
        {"\"*\", 1, 1, 1, 1\r\n\"Ellipse\", 1000000000, 2, 3, 4", "20011-86 20011-58", "1000000000"},
        {"\"*\", 1, 1, 1, 1\r\n\"Ellipse\", 1, 2, 3, -4097", "20011-101 20011-58", "-4097"},
    };
    for (const Case& c : cases) {
        CMessageBoxScript boxes;
        EXPECT_THROW(LoadBalloonPaddingText(c.text, "System\\Pad.def"), CException_Abort);
        // Has to stop the test when no box was shown, because the first box is indexed further
        // down.
        ASSERT_FALSE(boxes.Shown().empty());
        for (const CMessageBoxRequest& box : boxes.Shown()) {
            if (box.caption == "Script Error" || box.caption == "Sintax Error")
                EXPECT_NE(box.text.find("System\\Pad.def (2)"), std::string::npos) << box.text;
        }
        // An empty detail is found in any text, so the first case checks nothing here.
        EXPECT_NE(boxes.Shown()[0].text.find(c.detail), std::string::npos) << boxes.Shown()[0].text;
        EXPECT_EQ(boxes.TakeCodes(), c.codes) << c.text;
    }
    // Both limits are themselves allowed: 4096 and -4096 load, while -4097 above does not.
    EXPECT_EQ(Load("\"*\", 4096, -4096, 0, 0"), "ok");
}

TEST(BalloonPadding, MissingFileIsAPassableLoadError) {
    // Gives every shape an entry first, so that the null lookup at the end proves that a missing
    // file empties the table instead of keeping the old padding.
    ASSERT_EQ(Load("\"*\", 1, 1, 1, 1"), "ok");
    CMessageBoxScript boxes({6}); // "Yes": go on without the file
    LoadBalloonPadding(CPath("System\\NoSuchPadding.def"));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("NoSuchPadding.def"), std::string::npos) << boxes.Shown()[0].text;
    EXPECT_EQ(boxes.TakeCodes(), "20011-41");
    EXPECT_EQ(FindBalloonPadding(1), nullptr);
}

TEST(BalloonFit, PictureSizeAndTextPlace) {
    // Leftover entries would widen the margins and shift every expected number below.
    ClearBalloonPadding();
    struct Case {
        const char* what;
        const char* shape;
        bool widthAuto, heightAuto;
        int32_t width, height, tw, th;
        CBalloonPadding own;
        CBalloonFit want;
    };
    // An automatic side grows from the text: the first ellipse is 20·√2 + 52 = 80 high, with the
    // text at (80 - 20) / 2 = 30. A fixed side keeps its size and the text is centred in it, as in
    // (300 - 120) / 2 = 90 and (99 - 21) / 2 = 39. None adds just the own padding: 100 + 5 + 7 =
    // 112.
    const Case cases[] = {
        // 100·√2 + 52 = 193 wide, margins of 46 either side.
        {"ellipse", "Ellipse", true, true, 0, 0, 100, 20, {}, {192, 80, 46, 30}},
        {"fixed width", "Ellipse", false, true, 300, 0, 120, 20, {}, {300, 80, 90, 30}},
        {"fixed both", "Rectangle", false, false, 301, 99, 121, 21, {}, {301, 99, 90, 39}},
        {"rectangle", "Rectangle", true, true, 0, 0, 100, 20, {}, {184, 104, 42, 42}},
        {"none keeps the text size", "None", true, true, 0, 0, 100, 20, {}, {100, 20, 0, 0}},
        {"none with own padding", "None", true, true, 0, 0, 100, 20, {5, 6, 7, 8}, {112, 34, 5, 6}},
        {"star, class 4", "Star", true, true, 0, 0, 100, 20, {}, {282, 170, 91, 75}},
        {"punch, class 5", "Punch", true, true, 0, 0, 100, 20, {}, {226, 114, 63, 47}},
    };
    for (const Case& c : cases) {
        CBalloonFitRequest request;
        request.shapeId = LookupBalloonShape(c.shape);
        request.widthAuto = c.widthAuto, request.heightAuto = c.heightAuto;
        request.width = c.width, request.height = c.height;
        request.own = c.own;
        const CBalloonFit fit = FitBalloonToText(request, c.tw, c.th);
        EXPECT_EQ(fit.width, c.want.width) << c.what;
        EXPECT_EQ(fit.height, c.want.height) << c.what;
        EXPECT_EQ(fit.textX, c.want.textX) << c.what;
        EXPECT_EQ(fit.textY, c.want.textY) << c.what;
    }
    // The padding file's entry widens the margins before the own padding.
    ASSERT_EQ(Load("\"Ellipse\", 10, 20, 30, 40"), "ok");
    CBalloonFitRequest request;
    request.shapeId = 2, request.widthAuto = request.heightAuto = true, request.own = {1, 2, 3, 4};
    const CBalloonFit fit = FitBalloonToText(request, 100, 20);
    // Starts from the plain ellipse's 192, then adds left and right of the file entry (10 + 20)
    // and of the own padding (1 + 3). The height adds 30 + 40 and 2 + 4 to 80 in the same way,
    // while the text moves only by the left and top parts.
    EXPECT_EQ(fit.width, 192 + 30 + 4);
    EXPECT_EQ(fit.height, 80 + 70 + 6);
    EXPECT_EQ(fit.textX, 1 + 46 + 10);
    EXPECT_EQ(fit.textY, 2 + 30 + 30);
    ClearBalloonPadding();
    // An unknown shape cannot be laid out.
    CMessageBoxScript boxes;
    // The rest of the request stays as in the successful fit above, leaving the shape id as the
    // changed field.
    request.shapeId = 0;
    EXPECT_THROW(FitBalloonToText(request, 1, 1), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "20011-230");
}
