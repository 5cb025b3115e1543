/*
 * Checks how decorated text markup becomes tokens, which error codes bad markup raises, and how
 * tokens are written back as markup. The two table tests push markup through Parse, which runs the
 * decor's parser inside BoxCodes and yields either the dumped tokens or the codes, so one string
 * comparison covers both outcomes. The remaining tests call Layout, WriteMarkup and
 * EscapePunctuation directly. A decor's version has to be set before it parses, because the
 * version decides which syntax is accepted.
 */
#include "text/decor/TextDecorTestSupport.h"
#include "script/runtime/CoreBuiltins.h"
#include "text/decor/TextHost.h"

#include <gtest/gtest.h>

namespace {
// The tokens as a compact line: glyphs as their characters, "{b}" a style
// (with its flags), "W500" a wait, "|" a line break, "[r:...]" and "[/r]"
// ruby, "_4" a space, "#img" a picture, "!snd" a sound.
std::string Dump(const CDecorText& decor) {
    std::string out;
    for (const auto& token : decor.GetTokens()) {
        switch (token->Kind()) {
        case ETextToken::Glyph: out += static_cast<const CGlyphToken&>(*token).character; break;
        case ETextToken::Style: {
            const CTextStyle& s = static_cast<const CStyleToken&>(*token).style;
            out += "{";
            if (s.bold) out += "b";
            if (s.italic) out += "i";
            if (s.under) out += "u";
            if (s.strike) out += "s";
            // Size 16 and effect 1 are left out as the plain values. An empty "{}" can therefore
            // also be a style that changed something not printed, such as the colour.
            if (s.size != 16) out += std::to_string(s.size);
            if (s.effect != 1) out += "e" + std::to_string(s.effect);
            out += "}";
            break;
        }
        case ETextToken::Wait: out += "W" + std::to_string(static_cast<const CWaitToken&>(*token).milliseconds); break;
        case ETextToken::LineBreak: out += "|"; break;
        case ETextToken::RubyBegin: out += "[r:" + static_cast<const CRubyBeginToken&>(*token).reading + "]"; break;
        case ETextToken::RubyEnd: out += "[/r]"; break;
        case ETextToken::Space: out += "_" + std::to_string(static_cast<const CSpaceToken&>(*token).size); break;
        case ETextToken::Picture: out += "#img"; break;
        case ETextToken::Sound: out += "!snd"; break;
        }
    }
    return out;
}

// Returns the dump when BoxCodes answers "ok" and the codes otherwise. Markup that wrongly parses
// thus shows its tokens in the error table's failure message.
std::string Parse(const std::string& markup, int32_t version = 604) {
    auto decor = MakeText(markup);
    decor->SetVersion(version);
    std::string result;
    const std::string codes = BoxCodes([&] {
        decor->Parse();
        result = Dump(*decor);
    });
    return codes == "ok" ? result : codes;
}
} // namespace

TEST(TextMarkup, TokensOfTheMarkup) {
    struct Case {
        const char* markup;
        const char* tokens;
    };
    // The leading "{}" is the base style. 150% of the base size 16 gives 24, and a negative or
    // absent wait time gives 0. Tags still open at the end are closed one by one: in the last row
    // the first closing "{}" ends B and the second ends FONT.
    const Case cases[] = {
        {"ab", "{}ab"},
        {"a,b.c", "{}aW500bW100c"},
        {"a&,b&&c&.", "{}a,b&c."},
        {"<B>x</I>y", "{}{b}x{}y"}, // a closing tag of another kind closes everything
        {"<FONT size=150%>x", "{}{24}x{}"},
        {"<FONT size=20 bold=true>x</FONT>y", "{}{b20}x{}y"},
        {"<B><I>x</I>y</B>", "{}{b}{bi}x{b}y{}"},
        {"<WAIT time=250><WAIT time=-40><WAIT>", "{}W250W0W0"},
        {"<SPACE size=4><BR>", "{}_4|"},
        {"漢字(かんじ)", "{}[r:かんじ]漢字[/r]"},
        {"あ漢々(よみ)", "{}あ[r:よみ]漢々[/r]"},
        {"(あ/か)い", "{}[r:か]あ[/r]い"},
        {"(a&/b/c)", "{}[r:c]a/b[/r]"},
        {"<RUBY text='よ'>字</RUBY>", "{}[r:よ]字[/r]"},
        {"<RUBY text=\"x'y\">字", "{}[r:x'y]字[/r]"},
        {"<FONT effect='Jump'>x", "{}{e4}x{}"},
        {"<FONT color=red>x<B>y", "{}{}x{b}y{}{}"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.markup), c.tokens) << c.markup;
    // Before version 400 a parenthesis is a character.
    EXPECT_EQ(Parse("字(じ)", 399), "{}字(じ)");
    // TYPE is an accepted tag at version 499; at the default 604 it answers 20110-629.
    EXPECT_EQ(Parse("<TYPE style='Fade'>x</TYPE>y", 499), "{}{e5}x{}y");
}

TEST(TextMarkup, ErrorsGiveTheirLine) {
    struct Case {
        const char* markup;
        const char* codes;
    };
    // Size has a code for each kind of bad value: 475 for a negative number, 489 for a negative
    // percentage, 505 for a wrong type. Ruby in parentheses needs a kanji before it or a slash
    // with text on both sides.
    const Case cases[] = {
        {"<123>", "20110-887"},           {"</>", "20110-880"},
        {"<B", "20110-906"},              {"<FONT size>", "20110-916"},
        {"<FONT ,>", "20110-955"},        {"<NOPE>", "20110-830"},
        {"<PR>", "20110-830"},            {"<WAIT x=1>", "20110-530"},
        {"<WAIT time='a'>", "20110-411"}, {"<SPACE x=1>", "20110-549"},
        {"<BR x=1>", "20110-560"},        {"<FONT size=-1>", "20110-475"},
        {"<FONT size=-5%>", "20110-489"}, {"<FONT size=true>", "20110-505"},
        {"<FONT style=''>", "20110-596"},
        {"<FONT style='Nope'>", "20110-599"}, {"<FONT x=1>", "20110-606"},
        {"<FONT color=1>", "20110-393"},  {"<FONT bold=1>", "20110-465"},
        {"</FONT x=1>", "20110-617"},     {"<TYPE>", "20110-629"},
        {"</TYPE>", "20110-661"},         {"<B x=1>", "20110-671"},
        {"</S x=1>", "20110-748"},        {"<RUBY x=1>", "20110-765"},
        {"<RUBY text=1>", "20110-368"},   {"</RUBY x=1>", "20110-776"},
        {"<IMG x=1>", "20110-794"},       {"<IMG src=1>", "20110-375"},
        {"<SOUND x=1>", "20110-818"},     {"(a/b/c)", "20110-179"},
        {"字(じ", "20110-231"},           {"あ(か)", "20110-273"},
        {"字()", "20110-275"},            {"(/か)", "20110-354"},
        {"(あ/)", "20110-356"},           {"</B x=1>", "20110-685"},
        // Attributes are taken in name order: the bad value before the stray name.
        {"<WAIT zzz=1 time='a'>", "20110-411"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.markup), c.codes) << c.markup;
    // At 499 the tag itself passes, so the complaint is about the stray attribute.
    EXPECT_EQ(Parse("<TYPE x=1>", 499), "20110-645");
    EXPECT_EQ(Parse("</TYPE x=1>", 499), "20110-664");
}

TEST(TextMarkup, LayoutReportsAMarkupErrorOnce) {
    auto decor = MakeText("<NOPE>");
    // Layout is called without Parse, so it has to parse by itself; a second report would lengthen
    // the code string.
    EXPECT_EQ(BoxCodes([&] { decor->Layout(); }), "20110-830");
}

TEST(TextMarkup, WriteMarkupReadsBackTheSame) {
    auto decor = MakeText("漢字(かんじ)です,<BR>a&<b <RUBY text=\"it's\">x</RUBY> 　y");
    decor->Parse();
    CTextRecordOptions options;
    options.writeLineBreaks = true;
    options.applyBracket = false;
    const std::string written = decor->WriteMarkup(options);
    // The comma's wait is not written, and both ruby notations come out as RUBY tags. A reading
    // that contains a single quote is put in double quotes.
    EXPECT_EQ(written, "<RUBY text='かんじ'>漢字</RUBY>です<BR>a&<b <RUBY text=\"it's\">x</RUBY> 　y");
    auto again = MakeText(written);
    again->Parse();
    EXPECT_EQ(again->WriteMarkup(options), written);
    EXPECT_EQ(again->GetGlyphCount(), decor->GetGlyphCount());

    options.keepBlanks = false;
    options.writeLineBreaks = false;
    decor->logBracket = 3;
    options.applyBracket = true;
    // Without keepBlanks both the ordinary and the full-width space go.
    EXPECT_EQ(decor->WriteMarkup(options), "「<RUBY text='かんじ'>漢字</RUBY>ですa&<b<RUBY text=\"it's\">x</RUBY>y」");
    decor->logBracket = 7;
    // The bracket's own leading space survives although keepBlanks is off, and its quote is
    // escaped.
    EXPECT_EQ(decor->WriteMarkup(options).substr(0, 3), " &'");
}

TEST(TextMarkup, EscapePunctuationKeepsDoubleByteCharacters) {
    EXPECT_EQ(EscapePunctuation("a,b.(c)<d>&"), "a&,b&.&(c&)&<d&>&&");
    // 0x5C and 0x7C as trail bytes of a double-byte character stay alone.
    EXPECT_EQ(EscapePunctuation("\x95\x5C|\x83\x7C"), "\x95\x5C&|\x83\x7C");
    EXPECT_EQ(EscapePunctuation("\xA0\xFD\x80"), "\xA0\xFD\x80");
}
