// Markup of text entries: elements and the error lines of the reader.
#include "text/static/StaticTextTestSupport.h"

#include "script/defs/CTextStyleTable.h"
#include "graphics/text/CFontTagAttributes.h"

#include <gtest/gtest.h>

namespace {
// Reads `markup` as entry text of a decor of `version`.
std::string Read(const std::string& markup, int32_t version = 604) {
    // The decor is not attached to a host; reading markup works from its fields alone.
    CDecorStaticText decor(0, 0, 0, 0, 0);
    // The version decides what a parenthesis means, so it has to be set before the markup is read.
    decor.SetVersion(version);
    decor.baseFolder = "Script\\Log\\";
    CStaticTextEntry entry;
    entry.markup = markup;
    // A fault leaves through here as an exception, so the error cases get no words back, only
    // boxes.
    ReadStaticMarkup(decor, entry);
    return ElementWords(entry);
}

TEST(StaticMarkup, MarkupBecomesElements) {
    struct Case {
        const char* markup;
        const char* want;
    };
    // In the expected words "c:" is a character, "st:" the size and colour in force from there on,
    // and "ruby:" a reading with its child's name, closed by "/ruby" after its base. Closing a
    // FONT tag is written as the restored style, such as st:16/FF000000. An "&" makes the next
    // character literal: "(a&/b/c&)d)" has the base "a/b" and the reading "c)d".
    const Case cases[] = {
        {"a,b.c", "c:a c:, c:b c:. c:c"},
        {"a<BR>b<BR x=1>", "c:a br c:b br"},
        {"&<&&x", "c:< c:& c:x"},
        {"<FONT size=24 color=red>a</FONT>b", "st:24/FFFF0000 c:a st:16/FF000000 c:b"},
        // Never closed: the rest of the entry only.
        {"<FONT color=red>ab", "st:16/FFFF0000 c:a c:b st:16/FF000000"},
        {"<RUBY text='かな'>仮名</RUBY>", "ruby:かな/RUBY000 c:仮 c:名 /ruby"},
        {"<RUBY text=\"a\">x", "ruby:a/RUBY000 c:x /ruby"},
        {"東京(とうきょう)", "ruby:とうきょう/RUBY000 c:東 c:京 /ruby"},
        {"あ(今日/きょう)", "c:あ ruby:きょう/RUBY000 c:今 c:日 /ruby"},
        {"(a&/b/c&)d)", "ruby:c)d/RUBY000 c:a c:/ c:b /ruby"},
        {"<IMG src=\"icon.png\">", "img"},
        {"<FONT size=20><RUBY text='よ'>読</FONT>x", "st:20/FF000000 ruby:よ/RUBY000 c:読 /ruby st:16/FF000000 c:x"},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.markup), c.want) << c.markup;
    // Before version 600 a parenthesis is a character.
    EXPECT_EQ(Read("東京(とう)", 599), "c:東 c:京 c:( c:と c:う c:)");
}

TEST(StaticMarkup, PicturesResolveAgainstTheBaseFolder) {
    CDecorStaticText decor(0, 0, 0, 0, 0);
    decor.baseFolder = "Script\\Log\\";
    CStaticTextEntry entry;
    entry.markup = "<IMG src='icon.png'>";
    ReadStaticMarkup(decor, entry);
    // Stops here if the count is wrong, since the next check indexes and casts the first element.
    ASSERT_EQ(entry.elements.size(), 1u);
    EXPECT_EQ(static_cast<const CStaticPictureElement&>(*entry.elements[0]).path.GetText(), "Script\\Log\\icon.png");
    // A rooted path lies outside the data folders: the Load Error box that
    // names it, not a quiet picture of nothing.
    CMessageBoxScript boxes;
    // A second entry, as the first already holds its picture.
    CStaticTextEntry outside;
    // After C++ has read the literal, two backslashes stand at each place; the path shown in the
    // box has a single slash there.
    outside.markup = "<IMG src='\\\\Image\\\\a.png'>";
    EXPECT_THROW(ReadStaticMarkup(decor, outside), CException_Abort);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Load Error");
    // A full path is shown with the system's "/".
    EXPECT_NE(boxes.Shown()[0].text.find("/Image/a.png"), std::string::npos);
}

TEST(StaticMarkup, ErrorsNameTheirLines) {
    struct Case {
        const char* markup;
        const char* codes;
    };
    // Tags that entries do not know, from B to SPACE, share code 527, and unknown FONT attributes
    // share 458. The parenthesis rows tell similar faults apart: "あ(かな)" fails for its base with
    // 313, while "漢()" has a base and fails for its empty reading with 315.
    const Case cases[] = {
        {"<B>a</B>", "20097-527"},
        {"<WAIT time=10>", "20097-527"},
        {"<SOUND src='a'>", "20097-527"},
        {"</>", "20097-576"},
        {"<=>", "20097-583"},
        {"<FONT size=1", "20097-592"},
        {"<FONT size 1>", "20097-602"},
        {"<FONT 5>", "20097-611"},
        {"<FONT size=150%>", "20097-145"},
        {"<FONT color=5>", "20097-138"},
        {"<FONT bold=1>", "20097-166"},
        {"<FONT face=5>", "20097-124"},
        {"<FONT style=''>", "20097-452"},
        {"<FONT style='NoSuchStyle'>", "20097-455"},
        {"<FONT speed=1>", "20097-458"},
        {"</FONT x=1>", "20097-469"},
        {"<RUBY text='a' size=1>", "20097-486"},
        {"<RUBY text='a'>b</RUBY x=1>", "20097-498"},
        {"<IMG size=1>", "20097-515"},
        {"<IMG src=1>", "20097-131"},
        {"(a/b/c)", "20097-222"},
        {"漢(かん", "20097-271"},
        {"あ(かな)", "20097-313"},
        {"漢()", "20097-315"},
        {"(/かな)", "20097-393"},
        {"(漢/)", "20097-395"},
        {"<FONT effect='Jump'>", "20097-458"},
        {"<TYPE>", "20097-527"},
        {"<SPACE size=1>", "20097-527"},
    };
    for (const Case& c : cases) EXPECT_EQ(BoxCodes([&] { Read(c.markup); }), c.codes) << c.markup;
    // A style key without a style.
    EXPECT_EQ(BoxCodes([] {
                  CDecorStaticText decor(0, 0, 0, 0, 0);
                  CStaticTextEntry entry;
                  entry.markup = "a";
                  // The decor has no style under key 3, so even plain text without a tag is a
                  // fault.
                  entry.styleKey = 3;
                  ReadStaticMarkup(decor, entry);
              }),
              "20097-35");
}

TEST(StaticMarkup, UnderWinsOverANamedStyle) {
    auto named = std::make_unique<CFontTagAttributes>();
    named->size = 40;
    named->SetGiven(EStyleField::Size);
    named->under = true;
    named->SetGiven(EStyleField::Under);
    named->bold = true;
    named->SetGiven(EStyleField::Bold);
    // The table takes over the style, so "named" is empty after this line.
    GetGlobalTextStyles().Add("LogTestStyle", std::move(named));
    CDecorStaticText decor(0, 0, 0, 0, 0);
    CStaticTextEntry entry;
    // "bold" and "size" sort before "style": the style overrides them;
    // "under" sorts after it and wins.
    entry.markup = "<FONT under=false bold=false size=30 style='LogTestStyle'>a";
    ReadStaticMarkup(decor, entry);
    // The table is global, so the test's style is removed before other tests run. Clear drops
    // every style in it, not just this one.
    GetGlobalTextStyles().Clear();
    // The opening FONT tag makes the first element, and its style is the result of all four
    // attributes. The tag names "under" first, so the order in which they are written plays no
    // part.
    const CFontStyle& s = static_cast<const CStaticStyleElement&>(*entry.elements[0]).style;
    EXPECT_FALSE(s.under);
    EXPECT_TRUE(s.bold);
    EXPECT_EQ(s.size, 40);
}
} // namespace
