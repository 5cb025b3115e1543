// Text entries laid out through the line flow: cells, indents, alignment in
// the entry's box, ruby children, measuring and the layout's faults.
#include "text/static/StaticTextTestSupport.h"

#include "graphics/text/CFont.h"
#include "text/decor/CDecorText.h"

#include <gtest/gtest.h>

namespace {
// Lays out entries on a static text decor and compares the boxes, line records and ruby children
// with numbers taken from the font. CellOf gives the advance of one character, its height in
// vertical text, so expected widths follow the font in use instead of fixed pixel counts. The
// tests attach a decor to a host, add entries, reach them by id through TextEntry and gather the
// placed items with Boxes and UnionOf. Some tests add an entry with a measured rectangle instead
// and follow it until it is built.
int32_t CellOf(const char* character, const CFontStyle& font, bool horizontal = true) {
    CTextStyle style;
    style.Font() = font;
    CGlyphMetrics m;
    CFont().GetGlyphMetrics(style, character, horizontal, m);
    return horizontal ? m.cellWidth : m.cellHeight;
}

// Has to stay equal to the style that NewStatic gives key 0, because widths of entries with that
// key are compared with cells of this font.
CFontStyle BaseFont() {
    CFontStyle font;
    font.face = "G";
    font.size = 16;
    return font;
}

// The id must belong to a text entry that is still in the decor: the cast checks nothing, and
// neither does the dereference.
CStaticTextEntry& TextEntry(CDecorStaticText& decor, uint32_t id) {
    return static_cast<CStaticTextEntry&>(*decor.FindEntry(id));
}

// The boxes of the entry's characters and pictures, relative to its position.
std::vector<CIntRect> Boxes(const CStaticTextEntry& entry) {
    std::vector<CIntRect> boxes;
    // The cast is valid only for elements that IsStaticItem accepts. Line breaks are skipped, so
    // an index into the result counts placed items and not elements: in "漢漢<BR>漢" the last
    // character is box 2.
    for (const auto& element : entry.elements)
        if (IsStaticItem(*element)) boxes.push_back(static_cast<const CStaticItemElement&>(*element).box);
    return boxes;
}

// An empty list gives a default rectangle.
CIntRect UnionOf(const std::vector<CIntRect>& boxes) {
    CIntRect all;
    for (const CIntRect& b : boxes) all = UnionRect(all, b);
    return all;
}

TEST(StaticLayout, CellsLinesAndLineBreaks) {
    CStaticTestHost host;
    CDecorStaticText* decor = AddStatic(host.Root(), "log", NewStatic());
    // Commas and full stops are characters; no pause exists.
    const uint32_t plain = decor->AddTextEntry(0, 0, "a,b.c", nullptr, 0, 0, 0, 0);
    EXPECT_EQ(Boxes(TextEntry(*decor, plain)).size(), 5u);
    EXPECT_EQ(TextEntry(*decor, plain).lines.size(), 1u);
    // An attribute on the break changes nothing; both spellings give two lines.
    for (const char* markup : {"ab<BR>cd", "ab<BR clear=1>cd"}) {
        const uint32_t id = decor->AddTextEntry(0, 100, markup, nullptr, 0, 0, 0, 0);
        EXPECT_EQ(TextEntry(*decor, id).lines.size(), 2u) << markup;
    }
    // A visible rim of 2 adds 4 pixels to every advance: cells are placed.
    const int32_t plainCell = CellOf("漢", BaseFont());
    const uint32_t rim = decor->AddTextEntry(0, 200, "<FONT rim=white rim_thick=2>漢漢</FONT>", nullptr, 0, 0, 0, 0);
    const std::vector<CIntRect> boxes = Boxes(TextEntry(*decor, rim));
    ASSERT_EQ(boxes.size(), 2u);
    // The distance between the left edges is the advance, which is where the rim shows, whatever
    // the width of the boxes themselves.
    EXPECT_EQ(boxes[1].left - boxes[0].left, plainCell + 4);
    // Wrapping at the entry's own width, never the decor's.
    std::string row;
    for (int i = 0; i < 10; ++i) row += "漢";
    // Ten characters in a box of five cells make two lines of five.
    const uint32_t wrapped = decor->AddTextEntry(0, 300, row, nullptr, 0, 0, 5 * plainCell, 0);
    EXPECT_EQ(TextEntry(*decor, wrapped).lines.size(), 2u);
    EXPECT_EQ(TextEntry(*decor, wrapped).lines[0].items, 5);
    // The decor's size covers its entries; a fixed width stays the minimum.
    int32_t w = 0, h = 0;
    decor->GetSize(w, h);
    // The size runs from the decor's origin to the right edge of the bounds; it is not the right
    // edge minus the left one.
    EXPECT_EQ(w, decor->GetBounds().right);
    decor->width = 3000;
    decor->GetSize(w, h);
    EXPECT_EQ(w, 3000);
}

TEST(StaticLayout, IndentsOfBrokenAndWrappedLines) {
    CStaticTestHost host;
    CDecorStaticText* decor = AddStatic(host.Root(), "log", NewStatic());
    // The four indents differ so that a sum tells which of them a line took: 13 is 3 + 10, 113
    // adds the 100, and 117 is 7 + 10 + 100.
    decor->indentHead = 3;
    decor->indentNext = 7;
    decor->indentAll = 10;
    decor->indentNextExtra = 100;
    // The entry's width is built from this cell. With a cell of 16 it is 113 + 32 + 8 = 153: the
    // line after the break starts at 113, its second character ends at 145, and a third would end
    // at 161.
    const int32_t cell = CellOf("漢", BaseFont());
    // Two characters fit after the break, the third wraps.
    const uint32_t id = decor->AddTextEntry(0, 0, "漢<BR>漢漢漢", nullptr, 0, 0, 113 + 2 * cell + cell / 2, 0);
    const std::vector<CFlowLine>& lines = TextEntry(*decor, id).lines;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].startX, 3 + 10);
    EXPECT_EQ(lines[1].startX, 3 + 10 + 100) << "after a line break";
    // The wrapped line takes 7 in place of the head indent of 3, but still carries the extra 100.
    EXPECT_EQ(lines[2].startX, 7 + 10 + 100) << "after wrapping";
}

TEST(StaticLayout, LinesAlignInTheEntrysBox) {
    CStaticTestHost host;
    CDecorStaticText* decor = AddStatic(host.Root(), "log", NewStatic());
    // Horizontal text in an entry without a height: Middle centres the lines
    // on the entry's position, Bottom ends them there.
    decor->lineAlignV = 3;
    const CStaticTextEntry& middle = TextEntry(*decor, decor->AddTextEntry(0, 0, "漢<BR>漢", nullptr, 0, 0, 0, 0));
    const CIntRect m = UnionOf(Boxes(middle));
    // Centred on 0, the top is the negative of the bottom and the sum is 0. An odd height leaves a
    // difference of one: 33 rows may run from -16 to 17.
    EXPECT_LE(std::abs(m.top + m.bottom), 1) << m.top << " " << m.bottom;
    decor->lineAlignV = 4;
    const CIntRect b = UnionOf(Boxes(TextEntry(*decor, decor->AddTextEntry(0, 0, "漢<BR>漢", nullptr, 0, 0, 0, 0))));
    EXPECT_EQ(b.bottom, 0);
    // Alignment moves the lines but must not change their total height.
    EXPECT_EQ(b.bottom - b.top, m.bottom - m.top);
    // Vertical text without a width: Default ends the first column at the
    // position, Left starts the text there, Center centres it.
    decor->lineAlignV = 1;
    decor->horizontal = false;
    // Both flags false stands for the centred case.
    struct Case {
        int32_t code;
        bool endsAtZero;
        bool startsAtZero;
    };
    // A new entry is added for every code, since it is laid out with the alignment that the decor
    // has at that moment.
    for (const Case& c : {Case{1, true, false}, Case{2, false, true}, Case{3, false, false}}) {
        decor->lineAlignH = c.code;
        const CStaticTextEntry& entry =
            TextEntry(*decor, decor->AddTextEntry(0, 0, "漢漢<BR>漢", nullptr, 0, 0, 0, 0));
        const std::vector<CIntRect> boxes = Boxes(entry);
        const CIntRect all = UnionOf(boxes);
        EXPECT_EQ(entry.lines.size(), 2u);
        // Boxes 0 and 1 form the first column and box 2 the second; columns run from right to
        // left.
        EXPECT_GT(boxes[0].left, boxes[2].left) << "the first column stands at the right";
        if (c.endsAtZero) {
            EXPECT_EQ(all.right, 0) << c.code;
        } else if (c.startsAtZero) {
            EXPECT_EQ(all.left, 0) << c.code;
        } else {
            EXPECT_LE(std::abs(all.left + all.right), 1) << c.code;
        }
    }
}

TEST(StaticLayout, StylesEndWithTheirEntry) {
    CStaticTestHost host;
    CDecorStaticText* decor = AddStatic(host.Root(), "log", NewStatic());
    decor->styles[1] = BaseFont();
    decor->styles[1].size = 30;
    // The FONT tag is never closed. Its size of 40 must end with this entry: the next one uses the
    // same key and comes out at 30, the last uses key 0 and comes out at the base size.
    const uint32_t a = decor->AddTextEntry(0, 0, "<FONT size=40>漢", nullptr, 1, 0, 0, 0);
    const uint32_t b = decor->AddTextEntry(0, 100, "漢", nullptr, 1, 0, 0, 0);
    const uint32_t c = decor->AddTextEntry(0, 200, "漢", nullptr, 0, 0, 0, 0);
    EXPECT_EQ(Boxes(TextEntry(*decor, a))[0].right - Boxes(TextEntry(*decor, a))[0].left, CellOf("漢", [] {
                  CFontStyle f = BaseFont();
                  f.size = 40;
                  return f;
              }()));
    CFontStyle thirty = BaseFont();
    thirty.size = 30;
    EXPECT_EQ(Boxes(TextEntry(*decor, b))[0].right - Boxes(TextEntry(*decor, b))[0].left, CellOf("漢", thirty));
    EXPECT_EQ(Boxes(TextEntry(*decor, c))[0].right - Boxes(TextEntry(*decor, c))[0].left, CellOf("漢", BaseFont()));
}

TEST(StaticLayout, RubyChildrenAreTextDecorsNumberedAgainAfterRelease) {
    CStaticTestHost host;
    CDecorStaticText* decor = AddStatic(host.Root(), "log", NewStatic(0, 0, "東京(とうきょう)へ<RUBY text='い'>行</RUBY>く"));
    // The decor's own text has become entry 0 by the time AddStatic returns.
    ASSERT_EQ(decor->GetEntryCount(), 1u);
    // Both ways of writing a reading, parentheses and the RUBY tag, draw their child names from
    // one count in the order of the text.
    auto* first = dynamic_cast<CDecorText*>(decor->FindChild("RUBY000"));
    auto* second = dynamic_cast<CDecorText*>(decor->FindChild("RUBY001"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->text, "とうきょう");
    EXPECT_EQ(first->baseStyle.size, 8);
    EXPECT_EQ(first->lineAlignH, CDecorText::kAlignJustFit);
    EXPECT_LT(first->GetY(), 0) << "above the line";
    // The entry's rectangle with its readings.
    const CIntRect own = decor->FindEntry(0)->rect;
    const CIntRect withRuby = decor->GetEntryRect(0);
    EXPECT_LT(withRuby.top, own.top);
    // Released and activated again: entry 0 and RUBY000 once more; the
    // bounds keep the old union.
    const CIntRect before = decor->GetBounds();
    // A second entry far from the first stretches the bounds past 500. The release drops the
    // entry, yet the bounds must still reach there afterwards.
    decor->AddTextEntry(500, 500, "x", nullptr, 0, 0, 0, 0);
    decor->Release();
    EXPECT_EQ(decor->GetEntryCount(), 0u);
    decor->Activate();
    ASSERT_EQ(decor->GetEntryCount(), 1u);
    EXPECT_NE(decor->FindEntry(0), nullptr);
    EXPECT_NE(decor->FindChild("RUBY000"), nullptr);
    // The count starts over after a release; had it gone on, the new readings would be RUBY002 and
    // RUBY003.
    EXPECT_EQ(decor->FindChild("RUBY002"), nullptr);
    EXPECT_GE(decor->GetBounds().right, 501);
    // A union that changes nothing means that the old bounds lie wholly inside the present ones.
    EXPECT_EQ(UnionRect(decor->GetBounds(), before), decor->GetBounds());
}

TEST(StaticLayout, MeasuringLaysOutWithoutChildren) {
    CStaticMeasureRequest request;
    request.style = BaseFont();
    request.markup = "<RUBY text='かな'>仮名</RUBY>";
    request.anchorX = 100;
    request.anchorY = 50;
    // Half of the width lies to the left of the anchor. Two cells of 16 around x 100 run from 84
    // to 116; no vertical origin is given, so the top is the anchor's 50.
    request.originX = MakePercentVariant(50);
    // Called without a decor, so there is nothing that a ruby child could be attached to.
    const CIntRect r = CDecorStaticText::MeasureText(request);
    const int32_t cell = CellOf("仮", BaseFont());
    EXPECT_EQ(r.right - r.left, 2 * cell);
    EXPECT_EQ(r.left, 100 - cell);
    EXPECT_EQ(r.top, 50);
    // A page built from measured rectangles lays entries out when drawn.
    CStaticTestHost host;
    CDecorStaticText* decor = AddStatic(host.Root(), "log", NewStatic());
    CStaticTextEntryParams params;
    params.anchorX = 100;
    params.anchorY = 50;
    params.originX = MakePercentVariant(50);
    params.markup = request.markup;
    // With a rectangle passed in, the entry is recorded under its id but not laid out yet, so
    // neither its reading nor its elements can be expected before the frame is drawn.
    const uint32_t id = decor->AddTextEntry(params, &r);
    EXPECT_FALSE(decor->FindEntry(id)->built);
    EXPECT_EQ(decor->FindChild("RUBY000"), nullptr);
    host.RunFrame(16);
    EXPECT_TRUE(decor->FindEntry(id)->built);
    // The built rectangle must equal the measured one, since the entry was filed under its bands
    // by the latter.
    EXPECT_EQ(decor->FindEntry(id)->rect, r);
    EXPECT_NE(decor->FindChild("RUBY000"), nullptr);
}

TEST(StaticLayout, PreparingBuildsOnlyTheVisibleBands) {
    CStaticTestHost host(200, 100);
    CDecorStaticText* decor = AddStatic(host.Root(), "log", NewStatic());
    decor->SetScale(0.5, 0.5);
    std::vector<uint32_t> ids;
    // With bands of 1024 rows, 0 and 150 lie in band 0, 1500 in band 1 and 5000 in band 4.
    for (int32_t y : {0, 150, 1500, 5000}) {
        CStaticMeasureRequest request;
        request.style = BaseFont();
        request.markup = "漢字(かんじ)";
        request.anchorY = y;
        const CIntRect r = CDecorStaticText::MeasureText(request);
        ids.push_back(decor->AddTextEntry(0, y, request.markup, &r, 0, 0, 0, 0));
    }
    // The screen's 100 rows cover local rows 0..200 at half size: band 0.
    decor->PrepareVisible(CIntRect{0, 0, 200, 100});
    EXPECT_TRUE(decor->FindEntry(ids[0])->built);
    // Row 150 is visible in its own right: at half size it is drawn at row 75 of 100.
    EXPECT_TRUE(decor->FindEntry(ids[1])->built);
    EXPECT_FALSE(decor->FindEntry(ids[2])->built);
    EXPECT_FALSE(decor->FindEntry(ids[3])->built);
    // Building by id does not ask whether the entry is visible. The next call names an id that
    // does not exist and must change nothing.
    decor->BuildEntry(ids[3]);
    decor->BuildEntry(99);
    EXPECT_TRUE(decor->FindEntry(ids[3])->built);
    // Three entries are built by now with one reading each. Names are given as entries are built,
    // so the one at 5000 adds the third, and the one at 1500 has no child yet.
    EXPECT_NE(decor->FindChild("RUBY000"), nullptr);
    EXPECT_NE(decor->FindChild("RUBY001"), nullptr);
    EXPECT_NE(decor->FindChild("RUBY002"), nullptr);
    EXPECT_EQ(decor->FindChild("RUBY003"), nullptr);
}

TEST(StaticLayout, FaultsOfTheLayout) {
    struct Case {
        std::function<void(CDecorStaticText&)> setup;
        const char* markup;
        const char* codes;
    };
    // Each row changes the decor through its setup and then adds the markup. The last one shows
    // that a missing style is a fault even for empty text.
    const Case cases[] = {
        {[](CDecorStaticText&) {}, "<RUBY text='a'>漢(かん)</RUBY>", "20098-858"},
        {[](CDecorStaticText& d) {
             // The width used below holds two characters, so the full stop would head the second
             // line, where this set forbids it; in mode 2 that ends in the fault.
             d.forbidHeadMode = 2;
             d.forbidHead.insert("。");
         },
         "漢漢。", "20098-376"},
        {[](CDecorStaticText& d) { d.rubySize = 0; }, "漢(かん)", "20099-103"},
        {[](CDecorStaticText& d) { d.styles.erase(0); }, "", "20098-51"},
    };
    for (const Case& c : cases) {
        // A new host and decor for each row, so that neither its settings nor an entry cut short
        // by a fault reaches the next.
        CStaticTestHost host;
        CDecorStaticText* decor = AddStatic(host.Root(), "log", NewStatic());
        c.setup(*decor);
        // Two characters and one spare pixel: 33 for a cell of 16.
        const int32_t wrap = 2 * CellOf("漢", BaseFont()) + 1;
        EXPECT_EQ(BoxCodes([&] { decor->AddTextEntry(0, 0, c.markup, nullptr, 0, 0, wrap, 0); }), c.codes)
            << c.markup;
    }
}

// The rightmost column of the picture that is not background, or -1.
int32_t RightmostInk(CSceneTestHost& host, int32_t top, int32_t bottom) {
    int32_t right = -1;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = 0; x < host.Picture().GetWidth(); ++x)
            if (host.Picture().GetRow(y)[x] != 0xFF000000u) right = std::max(right, x);
    return right;
}

TEST(StaticLayout, TheSqueezeDrawsNarrowOnlyWhenAsked) {
    std::string row;
    for (int i = 0; i < 18; ++i) row += "漢";
    for (bool squeeze : {false, true}) {
        CStaticTestHost host(600, 100);
        CDecorStaticText* decor = NewStatic();
        // White, because RightmostInk takes opaque black for background and would not see black
        // text.
        decor->styles[0].color = 0xFFFFFFFFu;
        decor->squeezeLeftColumn = squeeze;
        AddStatic(host.Root(), "log", decor);
        decor->AddTextEntry(150, 0, row, nullptr, 0, 0, 0, 0);
        decor->AddTextEntry(200, 50, row, nullptr, 0, 0, 0, 0);
        const int32_t width = decor->FindEntry(0)->rect.right - decor->FindEntry(0)->rect.left;
        // The row must be wider than 140, or the squeeze would have nothing to narrow; 18 cells of
        // 16 make 288.
        ASSERT_GT(width, 140);
        host.RunFrame(16);
        const int32_t right = RightmostInk(host, 0, 40);
        if (squeeze) {
            EXPECT_LE(right, 150 + 140) << "squeezed to 140 pixels";
            // The lower limit shows that the row was narrowed to about 140 pixels and not cut off
            // well before.
            EXPECT_GT(right, 150 + 120);
        } else {
            EXPECT_GT(right, 150 + 200);
        }
        // The squeeze goes by the entry's x: the one at 150 is narrowed, while the one at 200
        // keeps its width even with the flag set.
        EXPECT_GT(RightmostInk(host, 50, 90), 200 + 200) << "at x 200 it keeps its width";
        // The hit follows what is drawn.
        const CDrawState identity;
        // Tests the rectangle, so a point between the strokes of a glyph counts as well.
        decor->SetHitMode(kHitRect);
        // The point lies 5 pixels inside the full width. With a row of 288 that is x 433, far
        // outside the squeezed row, which ends at 290.
        EXPECT_EQ(decor->HitTestSelf(150 + width - 5, 8, identity, false), !squeeze);
    }
}
} // namespace
