// A DynamicText keeps a bounded number of bytes whatever text it is given:
// a megabyte of text used to keep a gigabyte of tokens and glyph pictures.
#include "support/BoundedCost.h"
#include "support/CSceneTestHost.h"
#include "text/dynamic/CDecorDynamicText.h"

#include <gtest/gtest.h>

#include <string>

using namespace DynamicTokens;

namespace {

CDecorDynamicText* MakeText(CSceneTestHost& host) {
    auto* decor = new CDecorDynamicText(0, 0, 0, 300, 0);
    decor->wrap = true;
    decor->glyphQuality = 1;
    decor->baseStyle.face = "G";
    decor->baseStyle.size = 16;
    host.Root().AddChild("text", decor);
    decor->Activate();
    decor->Show();
    return decor;
}

size_t CountChars(const CDecorDynamicText& decor) {
    size_t n = 0;
    for (const auto& token : decor.GetTokens()) n += token->Kind() == EDynamicToken::Char;
    return n;
}

// A mebibyte of markup: words, pauses after commas, line breaks and kanji.
std::string Megabyte() {
    const std::string piece = "The quick fox, jumps\n\x8A\xBF\x8E\x9A over; ";
    std::string text;
    while (text.size() < (size_t{1} << 20)) text += piece;
    return text;
}

TEST(DynamicTextBound, AMegabyteOfTextIsCutAtTheBound) {
    CSceneTestHost host(320, 160);
    CDecorDynamicText* decor = MakeText(host);
    const std::string text = Megabyte();
    ExpectBoundedCost("a mebibyte appended and drawn", [&] {
        decor->AppendMarkup(text, "");
        host.RunFrameSlices({16});
        const size_t kept = CountChars(*decor);
        // The text is kept from its start, up to the bound.
        if (kept == 0 || kept >= text.size() / 4) return 1;
        const auto& tokens = decor->GetTokens();
        for (const auto& token : tokens) {
            if (token->Kind() != EDynamicToken::Char) continue;
            if (static_cast<const CharToken&>(*token).character != "T") return 2;
            break;
        }
        // Full: a further append adds nothing; clearing makes room again.
        decor->AppendMarkup("more", "");
        if (decor->GetTokens().size() != tokens.size()) return 3;
        decor->Clear();
        decor->AppendMarkup("more", "");
        return CountChars(*decor) == 4 ? 0 : 4;
    });
}

} // namespace
