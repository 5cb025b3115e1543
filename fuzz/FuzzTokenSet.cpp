// Feeds arbitrary bytes to the TOKENSET reader, then replays whatever it
// accepted. Every input must give one of the reader's codes.
#include "core/CTokenStreamLexer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CTokenStreamLexer lexer;
    if (LoadTokenSetFromMemory(lexer, data, size) != TokenSetCode::kOk) return 0;
    std::string text;
    for (size_t i = 0; i < lexer.Records().size() && !lexer.IsEnd(); ++i) (void)lexer.NextToken(text);
    return 0;
}
