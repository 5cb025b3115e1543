/*
 * Measures two ways of getting a script's tokens, on one generated text of about 1 MB: lexing the
 * text, and loading a token set image already built from it. The text is made once, on first use,
 * and shared by both benchmarks. The second one tokenizes it and builds the image before its timed
 * loop, so only the load is measured. Both report tokens per second, which makes the rates
 * comparable.
 */
#include "core/CTextLexer.h"
#include "core/CTokenStreamLexer.h"
#include "core/TokenSet.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {
// About 1 MB of script text in CP932: declarations, calls with named
// arguments, Japanese strings and identifiers, comments and CR LF line ends.
const std::string& ScriptText() {
    static const std::string text = [] {
        const std::string block =
            "// 会話シーンの初期化\r\n"
            "function Scene_表示(int count, string name) {\r\n"
            "    CreateText(\"Main/文章\", x = 120, y = 480, text = \"ソフトウェア表示「テスト」\\\"\");\r\n"
            "    for (int i = 0; i < count; i++) { total += i * 0x1F - 3; }\r\n"
            "    /* 待機 */ Wait(time = 500); if (name != \"\" && count >= 2) return 'x';\r\n"
            "}\r\n";
        std::string out;
        // Whole blocks are appended, so the text ends at a block's end, at or just past 1,048,576
        // bytes, and no token is cut.
        while (out.size() < (1u << 20))
            out += block;
        return out;
    }();
    return text;
}
} // namespace

static void BM_TextLexerTokens(benchmark::State& state) {
    InitDefaultTokenSet();
    const std::string& text = ScriptText();
    int64_t tokens = 0;
    for (auto _ : state) {
        CTextLexer lexer(text, true);
        std::string token;
        // A return value of 100 or less ends the pass; larger ones are counted as tokens.
        while (lexer.NextToken(token) > 100)
            ++tokens;
        benchmark::DoNotOptimize(token);
    }
    state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TextLexerTokens)->Unit(benchmark::kMillisecond);

static void BM_TokenSetLoad(benchmark::State& state) {
    std::vector<CTokenRecord> records;
    int32_t errorLine = 0;
    if (TokenizeText(ScriptText(), true, records, errorLine) != 0) {
        state.SkipWithError("tokenizer error");
        return;
    }
    const std::vector<uint8_t> image = BuildTokenSetImage(records);
    for (auto _ : state) {
        CTokenStreamLexer stream;
        benchmark::DoNotOptimize(LoadTokenSetFromMemory(stream, image.data(), image.size()));
    }
    state.counters["tokens/s"] = benchmark::Counter(
        static_cast<double>(records.size()) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TokenSetLoad)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
