#pragma once
#include <string>

// The process-wide set of symbols every tokenizer recognises: symbols of two
// bytes or more in the order they were added, and one-byte symbols. Symbols
// stay for the rest of the run once added.

// Fills the set with the 41 standard symbols on the first call.
void InitDefaultTokenSet();
// Adds each text of a list ended by an empty text.
void AddSymbols(const char* const* symbols);
void AddSymbol(const std::string& symbol);

// The length of the longest symbol at `position` whose bytes all lie before
// `end` (earliest added wins a tie), falling back to a one-byte symbol; 0
// when none matches. The symbol's text goes to `symbol`.
int MatchLongestSymbol(const char* position, const char* end, std::string& symbol);
// The length of `expected` when it is what MatchLongestSymbol finds there,
// else 0: "=" is not found in front of "==".
int MatchSymbol(const char* position, const char* end, const std::string& expected);
// Whether the symbol MatchLongestSymbol finds at `position` is the one
// byte there ("," alone, "=" but not "=="), without building its text.
bool IsOneByteSymbolAt(const char* position, const char* end);
