/*
 * Checks the three lexers, the symbol set they share and the parsers that turn tokens into numbers
 * and booleans. Small helpers run a lexer until it ends or fails and collect codes and texts, so
 * whole inputs can be compared as lists. The symbol set is global: the text lexer tests prepare it
 * with InitDefaultTokenSet first, and symbols added to it stay for later lexers. The token stream
 * tests turn records into a binary image, load it back and expect the same answers as from the
 * text, or an error code when the image is damaged.
 */
#include "core/CException.h"
#include "core/CExtendedLexer.h"
#include "core/CTextLexer.h"
#include "core/CTokenStreamLexer.h"
#include "core/TokenSet.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {
// Equality compares code and text; the stream operator lets gtest print a mismatch as code:text.
struct Token {
    int32_t code;
    std::string text;
    friend bool operator==(const Token&, const Token&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Token& t) {
        return out << t.code << ":" << t.text;
    }
};

// Every token up to the end or the first failure (which ends the list).
std::vector<Token> AllTokens(CLexer& lexer) {
    std::vector<Token> tokens;
    // The bound stops a lexer that fails to advance from hanging the test.
    for (int guard = 0; guard < 100; ++guard) {
        std::string text;
        const int32_t code = lexer.NextToken(text);
        // The end codes count as errors too, so a list closes with kEnd or kLineEnd as well as
        // with a failure. The text is blanked there, so whatever the lexer left in it is not
        // compared.
        tokens.push_back({code, IsLexerError(code) ? "" : text});
        if (IsLexerError(code))
            break;
    }
    return tokens;
}

std::vector<Token> Tokens(const std::string& text, bool comments = true) {
    InitDefaultTokenSet();
    CTextLexer lexer(text, comments);
    return AllTokens(lexer);
}

using namespace LexerCode;
} // namespace

TEST(CTextLexer, TokenKindsAndFailures) {
    struct Case { const char* text; std::vector<Token> want; };
    // Digits followed by letters form one kNumber, so 12ab and 0x1F differ from the kInteger 12.
    // Signs and decimal points are symbols of their own, which leaves signed and real values to
    // ParseSignedNumber and ParseReal. A failure is the last entry, after the tokens read before
    // it.
    const Case cases[] = {
        {"abc 12 12ab 0x1F \"a\\\"b\" 'c' += ==",
         {{kIdentifier, "abc"}, {kInteger, "12"}, {kNumber, "12ab"}, {kNumber, "0x1F"},
          {kString, "a\"b"}, {kCharacter, "c"}, {kSymbol, "+="}, {kSymbol, "=="}, {kEnd, ""}}},
        {"a=-5", {{kIdentifier, "a"}, {kSymbol, "="}, {kSymbol, "-"}, {kInteger, "5"}, {kEnd, ""}}},
        {"1.5", {{kInteger, "1"}, {kSymbol, "."}, {kInteger, "5"}, {kEnd, ""}}},
        {"_x9::y", {{kIdentifier, "_x9"}, {kSymbol, "::"}, {kIdentifier, "y"}, {kEnd, ""}}},
        {"'ab\\n'", {{kCharacter, "abn"}, {kEnd, ""}}}, // no escape translation
        // Double-byte characters: trail bytes 0x5C (表, ソ) neither escape nor end.
        {"表示=\"表\" 'ソ' \"\\表\"", {{kIdentifier, "表示"}, {kSymbol, "="}, {kString, "表"},
                                      {kCharacter, "ソ"}, {kString, "表"}, {kEnd, ""}}},
        {"12表", {{kNumber, "12表"}, {kEnd, ""}}},
        {"x表1_", {{kIdentifier, "x表1_"}, {kEnd, ""}}},
        {"\"a\rb\"", {{kString, "a\rb"}, {kEnd, ""}}}, // a lone CR is copied
        // Failures.
        {"\"a\tb\"", {{kBadLiteral, ""}}},
        {"\"a\r\nb\"", {{kBadLiteral, ""}}},
        {"\"a\\\tb\"", {{kBadLiteral, ""}}},
        {"'a\\\r\n'", {{kBadLiteral, ""}}},
        {"\"abc", {{kNoMatch, ""}}},
        {"\"ab\\", {{kNoMatch, ""}}},
        {"\"表\x95", {{kNoMatch, ""}}}, // lead byte at the very end
        {"a\nb", {{kIdentifier, "a"}, {kNoMatch, ""}}}, // LF alone is no blank
        {"a ^ b", {{kIdentifier, "a"}, {kNoMatch, ""}}},
        {"  \r\n\t ", {{kEnd, ""}}},
        {"x // c\r\ny /* 表\r\n */ z", {{kIdentifier, "x"}, {kIdentifier, "y"}, {kIdentifier, "z"}, {kEnd, ""}}},
        {"x /* never closed", {{kIdentifier, "x"}, {kEnd, ""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text), c.want) << c.text;

    // With comment skipping off, // comes out as an ordinary symbol and the word after it as a
    // token.
    EXPECT_EQ(Tokens("x // c", false),
              (std::vector<Token>{{kIdentifier, "x"}, {kSymbol, "//"}, {kIdentifier, "c"}, {kEnd, ""}}));
}

TEST(CTextLexer, SpecificReadersLinesAndPeeking) {
    InitDefaultTokenSet();
    const std::string text = "x // c\r\n  y /* a\r\nb */ 12ab ==";
    CTextLexer lexer(text, true);
    std::string token;
    // A reader of the wrong kind does not consume the token: x is still there for ReadIdentifier.
    EXPECT_EQ(lexer.ReadInteger(token), kNoMatch);
    EXPECT_EQ(lexer.ReadIdentifier(token), kOk);
    EXPECT_EQ(token, "x");
    EXPECT_EQ(lexer.GetLine(), 1);
    EXPECT_EQ(lexer.PeekToken(token), kIdentifier);
    EXPECT_EQ(token, "y");
    EXPECT_EQ(lexer.GetLine(), 1); // peeking moves nothing
    lexer.SkipToken();
    EXPECT_EQ(lexer.GetLine(), 2);
    CLexerPosition mark;
    lexer.GetPosition(mark);
    EXPECT_EQ(lexer.ReadInteger(token), kNoMatch); // 12 followed by letters
    // The failed read still moved past the blanks and the block comment, whose line break takes
    // the line from 2 to 3; 12ab itself was left in place.
    EXPECT_EQ(lexer.GetLine(), 3);
    EXPECT_EQ(lexer.ReadString(token), kNoMatch);
    EXPECT_EQ(lexer.ReadNumber(token), kOk);
    EXPECT_EQ(token, "12ab");
    EXPECT_EQ(lexer.ExpectSymbol("="), kNoMatch); // "==" is the longest match
    EXPECT_EQ(lexer.ExpectSymbol("=="), kOk);
    EXPECT_TRUE(lexer.IsEnd());
    EXPECT_EQ(lexer.ReadSymbol(token), kEnd);
    // The mark holds the line as well as the place, so the line goes back from 3 to 2 and the
    // block comment is passed a second time.
    lexer.SetPosition(mark);
    EXPECT_EQ(lexer.GetLine(), 2);
    EXPECT_EQ(lexer.NextToken(token), kNumber);

    // 10 is the full byte length: five for "a b c", two for CR LF, one for d and two for the last
    // CR LF.
    CTextLexer lines = MakeTextLexer("a b c\r\nd\r\n", 10, false);
    lines.SkipLine();
    EXPECT_EQ(lines.GetLine(), 2);
    EXPECT_EQ(lines.NextToken(token), kIdentifier);
    EXPECT_EQ(token, "d");
    EXPECT_TRUE(lines.IsEnd());

    CMessageBoxScript boxes;
    CTextLexer bad;
    // A negative length aborts through a message box. The two classes use different message texts,
    // so the boxes below are checked in the order of these calls.
    EXPECT_THROW(bad.SetText("x", -1, false), CException_Abort);
    CExtendedLexer badExtended;
    EXPECT_THROW(badExtended.SetText("x", -1, false), CException_Abort);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_NE(boxes.Shown()[0].text.find("10348-465"), std::string::npos);
    EXPECT_NE(boxes.Shown()[1].text.find("10338-438"), std::string::npos);
}

TEST(TokenSet, LongestMatchAndAddedSymbols) {
    InitDefaultTokenSet();
    const char* const marks[] = {"●", "○", "->>", "->", ""};
    AddSymbols(marks);
    std::string symbol;
    const std::string text = "->>x";
    // The second pointer ends what may be read: with four bytes "->>" wins, with two "->", with
    // one "-".
    EXPECT_EQ(MatchLongestSymbol(text.data(), text.data() + 4, symbol), 3);
    EXPECT_EQ(symbol, "->>");
    EXPECT_EQ(MatchLongestSymbol(text.data(), text.data() + 2, symbol), 2); // only "->" fits
    EXPECT_EQ(MatchLongestSymbol(text.data(), text.data() + 1, symbol), 1);
    // A symbol matches only if it is the longest one at that place, so "-" is refused where "->>"
    // stands.
    EXPECT_EQ(MatchSymbol(text.data(), text.data() + 4, "-"), 0);
    EXPECT_EQ(MatchSymbol(text.data(), text.data() + 4, "->>"), 3);
    // A lead byte starts an identifier for NextToken; double-byte marks are
    // read where a reader asks for a symbol.
    EXPECT_EQ(Tokens("●1○"), (std::vector<Token>{{kIdentifier, "●1○"}, {kEnd, ""}}));
    const std::string marksText = "● ○";
    CTextLexer lexer(marksText, true);
    EXPECT_EQ(lexer.ReadSymbol(symbol), kOk);
    EXPECT_EQ(symbol, "●");
    EXPECT_EQ(lexer.ExpectSymbol("○"), kOk);
}

TEST(LexerParsing, ValuesFromTokens) {
    InitDefaultTokenSet();
    struct RealCase { const char* text; double want; };
    // The sign must survive an integer part of 0, as in -0.5. Leading zeros count in a fraction
    // (4.05), but an integer part with them is refused (007 gives 0).
    for (const RealCase& c : std::initializer_list<RealCase>{
             {"3.25", 3.25}, {"-1.5", -1.5}, {"-0.5", -0.5}, {"7", 7.0}, {"2.x", 0.0},
             {"+4.05", 4.05}, {"x", 0.0}, {"007", 0.0}}) {
        const std::string source = c.text;
        CTextLexer lexer(source, true);
        EXPECT_DOUBLE_EQ(ParseReal(lexer), c.want) << c.text;
    }
    struct IntCase { const char* text; int32_t want; };
    // A value too large for 32 bits is no error: 4294967297 is 2^32 + 1 and leaves 1. The digits
    // of -2147483648 exceed INT32_MAX by one and still give INT32_MIN.
    for (const IntCase& c : std::initializer_list<IntCase>{
             {"-5", -5}, {"+7", 7}, {"42", 42}, {"0", 0}, {"07", 0}, {"- x", 0}, {"abc", 0},
             {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
             {"4294967297", 1}}) { // wraps modulo 2^32
        const std::string source = c.text;
        CTextLexer lexer(source, true);
        EXPECT_EQ(ParseSignedNumber(lexer), c.want) << c.text;
    }
    // Six words for six calls: ParseBool uses up a token even when it is no boolean, or IsEnd
    // would fail below. Case matters, so True gives false, while a quoted "true" counts.
    const std::string wordsText = "false 0 yes true \"true\" True";
    CTextLexer words(wordsText, true);
    std::vector<bool> got;
    for (int i = 0; i < 6; ++i)
        got.push_back(ParseBool(words));
    EXPECT_EQ(got, (std::vector<bool>{false, false, false, true, true, false}));
    EXPECT_TRUE(words.IsEnd());
}

TEST(CExtendedLexer, LineEndsAndLineOperations) {
    InitDefaultTokenSet();
    const std::string text = "a b\r\nc /* x\r\n y */ d // tail\r\n  e 表f\r\nxyz";
    CExtendedLexer lexer;
    lexer.SetText(text.data(), static_cast<int64_t>(text.size()), true);
    EXPECT_TRUE(lexer.IsLineStart());
    // kLineEnd stops the collection without moving on; reads keep reporting it until NextLine is
    // called.
    EXPECT_EQ(AllTokens(lexer), (std::vector<Token>{{kIdentifier, "a"}, {kIdentifier, "b"}, {kLineEnd, ""}}));
    std::string token;
    EXPECT_EQ(lexer.ReadIdentifier(token), kLineEnd);
    EXPECT_TRUE(lexer.IsLineEnd());
    lexer.NextLine();
    EXPECT_EQ(lexer.GetLine(), 2);
    EXPECT_TRUE(lexer.IsLineStart());
    // The block comment opened after c runs past the line break, so no further token is found on
    // this line.
    EXPECT_EQ(AllTokens(lexer), (std::vector<Token>{{kIdentifier, "c"}, {kLineEnd, ""}}));
    lexer.NextLine(); // finishes the block comment on line 3
    EXPECT_EQ(lexer.GetLine(), 3);
    EXPECT_FALSE(lexer.IsLineStart());
    EXPECT_EQ(AllTokens(lexer), (std::vector<Token>{{kIdentifier, "d"}, {kLineEnd, ""}}));
    lexer.NextLine();
    EXPECT_TRUE(lexer.StartsWith("e 表"));
    EXPECT_FALSE(lexer.StartsWith("e x"));
    EXPECT_EQ(lexer.ReadLine(token), kOk);
    EXPECT_EQ(token, "e 表f");
    EXPECT_EQ(lexer.GetLine(), 5);
    EXPECT_TRUE(lexer.StartsWith("xyz and more")); // the input ends first
    EXPECT_FALSE(lexer.IsEnd());
    EXPECT_EQ(lexer.ReadLine(token), kOk);
    // A last line without a line break is still a full line; kEnd comes with the read after it.
    EXPECT_EQ(token, "xyz");
    EXPECT_TRUE(lexer.IsEnd());
    EXPECT_EQ(lexer.ReadLine(token), kEnd);
    EXPECT_EQ(lexer.NextToken(token), kEnd);
    lexer.NextLine(); // nothing at the end

    // A block comment that never closes across lines ends at the text's end.
    const std::string open = "a /*\r\n\r\nstill";
    lexer.SetText(open.data(), static_cast<int64_t>(open.size()), true);
    EXPECT_EQ(AllTokens(lexer), (std::vector<Token>{{kIdentifier, "a"}, {kLineEnd, ""}}));
    // One call crosses both line breaks, because they belong to the open comment.
    lexer.NextLine();
    EXPECT_TRUE(lexer.IsEnd());
    EXPECT_TRUE(lexer.IsStatementEnd());
}

TEST(CTokenStreamLexer, TokenSetRoundTripAndReplay) {
    const std::string text = "func(\"表\\\"\", 'c', 0x1F) {\r\n  a += -12; // note\r\n}\r\n";
    std::vector<CTokenRecord> records;
    int32_t errorLine = 0;
    ASSERT_EQ(TokenizeText(text, true, records, errorLine), 0);
    ASSERT_EQ(records.size(), 15u);
    EXPECT_EQ(records[2], (CTokenRecord{1, kString, "表\""}));
    EXPECT_EQ(records[9], (CTokenRecord{2, kIdentifier, "a"}));
    EXPECT_EQ(records.back(), (CTokenRecord{3, kSymbol, "}"}));

    const std::vector<uint8_t> image = BuildTokenSetImage(records);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 8), "TOKENSET");
    EXPECT_EQ(image[8], 100);
    CTokenStreamLexer stream;
    ASSERT_EQ(LoadTokenSetFromMemory(stream, image.data(), image.size()), 0);
    EXPECT_EQ(stream.Records(), records);

    // The replay answers as the text tokenizer does.
    CTextLexer reference(text, true);
    EXPECT_EQ(AllTokens(stream), AllTokens(reference));
    // No record is left to take a line from, which is reported as -1.
    EXPECT_EQ(stream.GetLine(), -1);
    CLexerPosition start;
    start.index = 0;
    stream.SetPosition(start);
    std::string token;
    EXPECT_EQ(stream.GetLine(), 1);
    // A refused reader leaves the index alone, so the peek still sees func.
    EXPECT_EQ(stream.ReadInteger(token), kNoMatch);
    EXPECT_EQ(stream.PeekToken(token), kIdentifier);
    EXPECT_EQ(stream.ReadIdentifier(token), kOk);
    EXPECT_EQ(stream.ExpectSymbol("{"), kNoMatch);
    EXPECT_EQ(stream.ExpectSymbol("("), kOk);
    EXPECT_EQ(stream.ReadString(token), kOk);
    EXPECT_EQ(token, "表\"");
    stream.SkipToken();
    EXPECT_EQ(stream.ReadCharacter(token), kOk);
    start.index = -5; // out of range positions never index outside the list
    stream.SetPosition(start);
    // A negative index acts as the first record, func, while 1000 below acts as the end.
    EXPECT_EQ(stream.ReadIdentifier(token), kOk);
    start.index = 1000;
    stream.SetPosition(start);
    EXPECT_TRUE(stream.IsEnd());
    EXPECT_EQ(stream.ReadSymbol(token), kEnd);
    EXPECT_EQ(stream.ExpectSymbol("}"), kEnd);

    // The tab makes the literal on the second line bad, and errorLine has to name that line.
    EXPECT_EQ(TokenizeText("a\r\n\"b\tc\"", true, records, errorLine), kBadLiteral);
    EXPECT_EQ(errorLine, 2);
}

TEST(CTokenStreamLexer, DamagedTokenFiles) {
    const std::vector<CTokenRecord> records = {{1, kIdentifier, "abc"}, {2, kSymbol, "="}, {2, kInteger, "5"}};
    const std::vector<uint8_t> good = BuildTokenSetImage(records);
    // A record that the good image does not hold, so a failed load that touched the list would
    // show.
    const std::vector<CTokenRecord> before = {{9, kString, "kept"}};
    // Takes the bytes by value and loads them into a stream that is already filled. A failure must
    // leave that list as it was, however far the reading got.
    auto load = [&](std::vector<uint8_t> bytes) {
        CTokenStreamLexer stream;
        stream.Records() = before;
        const int code = LoadTokenSetFromMemory(stream, bytes.data(), bytes.size());
        if (code != 0) {
            EXPECT_EQ(stream.Records(), before) << "a failed read changed the list";
        }
        return code;
    };
    EXPECT_EQ(load(good), 0);

    std::vector<uint8_t> version = good;
    version[8] = 101;
    EXPECT_EQ(load(version), TokenSetCode::kBadVersion);
    std::vector<uint8_t> magic = good;
    magic[7] = 'X';
    EXPECT_EQ(load(magic), TokenSetCode::kBadMagic);
    std::vector<uint8_t> kind = good;
    // Records start at offset 16, after the mark, version and count, and the token kind sits four
    // bytes into a record.
    kind[16 + 4] = 127;
    EXPECT_EQ(load(kind), TokenSetCode::kDamaged);
    std::vector<uint8_t> huge = good;
    // Sets the bits of the record count in bytes 12 to 15, a count that has to be refused rather
    // than trusted for a size or a loop.
    huge[12] = huge[13] = huge[14] = huge[15] = 0xFF;
    EXPECT_EQ(load(huge), TokenSetCode::kDamaged);
    std::vector<uint8_t> more = good;
    // The count is stored low byte first, so this turns 3 into 4 while three records follow.
    more[12] = 4; // one record more than stored
    EXPECT_EQ(load(more), TokenSetCode::kDamaged);
    // Every cut short of the whole file fails cleanly.
    for (size_t size = 0; size < good.size(); ++size) {
        // Cuts inside the header, down to no bytes at all, are included. The code may depend on
        // the place of the cut, so the check is just for non-zero.
        const int code = load(std::vector<uint8_t>(good.begin(), good.begin() + size));
        EXPECT_NE(code, 0) << size;
    }
    // Extra bytes after the records are ignored.
    std::vector<uint8_t> trailing = good;
    trailing.push_back(7);
    EXPECT_EQ(load(trailing), 0);
}
