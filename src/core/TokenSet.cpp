/*
 * Holds one table of symbols for the process and finds the longest one at a text position.
 * AddSymbol files one-byte symbols as flags and longer ones under their first byte; the matchers
 * look at the longer ones first and at the flag last. Nothing is matched until symbols have been
 * added, and access is not locked.
 */
#include "core/TokenSet.h"

#include <array>
#include <cstring>
#include <vector>

namespace {
struct CTokenSet {
    // Longer symbols in insertion order, and for each first byte the indices
    // of the symbols starting with it (still in insertion order), so a match
    // only scans the few candidates.
    std::vector<std::string> longer;
    std::array<std::vector<int>, 256> byFirstByte;
    std::array<bool, 256> single{};
    bool defaultsLoaded = false;
};

CTokenSet& TheSet() {
    static CTokenSet set;
    return set;
}

// The empty text at the end stops AddSymbols, so it must stay last; it makes 42 entries out of 41
// symbols.
const char* const kDefaultSymbols[] = {
    ",", "(", ")", "{", "}", "[", "]", ";", ":", "//", "/*", "*/", "+", "-",
    "*", "/", "=", "-=", "+=", "*=", "/=", "++", "--", ">=", ">", "<=", "<", "==",
    "!=", "&&", "||", "!", "$", "&", "%", ".", "#", "@", "?", "::", "\\", "",
};
static_assert(std::size(kDefaultSymbols) == 42);
} // namespace

void AddSymbol(const std::string& symbol) {
    CTokenSet& set = TheSet();
    if (symbol.empty())
        return;
    if (symbol.size() == 1) {
        set.single[static_cast<unsigned char>(symbol[0])] = true;
        return;
    }
    // A symbol added twice keeps its first place, which decides the order of the candidates.
    for (const std::string& known : set.longer)
        if (known == symbol)
            return;
    // The index is the size before the push, so this line must come before the symbol is appended.
    set.byFirstByte[static_cast<unsigned char>(symbol[0])].push_back(static_cast<int>(set.longer.size()));
    set.longer.push_back(symbol);
}

void AddSymbols(const char* const* symbols) {
    for (; *symbols && **symbols; ++symbols)
        AddSymbol(*symbols);
}

void InitDefaultTokenSet() {
    CTokenSet& set = TheSet();
    if (set.defaultsLoaded)
        return;
    set.defaultsLoaded = true;
    AddSymbols(kDefaultSymbols);
}

int MatchLongestSymbol(const char* position, const char* end, std::string& symbol) {
    if (position >= end)
        return 0;
    const CTokenSet& set = TheSet();
    const size_t available = static_cast<size_t>(end - position);
    const std::string* best = nullptr;
    for (int index : set.byFirstByte[static_cast<unsigned char>(*position)]) {
        const std::string& candidate = set.longer[index];
        // The size is checked first so that memcmp never reads past `end`. With ">" and "=" left,
        // ">=" wins; with only ">" left it is skipped and the one-byte flag decides.
        if (candidate.size() <= available && (!best || candidate.size() > best->size()) &&
            std::memcmp(candidate.data(), position, candidate.size()) == 0)
            best = &candidate;
    }
    if (best) {
        symbol = *best;
        return static_cast<int>(best->size());
    }
    if (set.single[static_cast<unsigned char>(*position)]) {
        symbol.assign(1, *position);
        return 1;
    }
    return 0;
}

bool IsOneByteSymbolAt(const char* position, const char* end) {
    if (position >= end)
        return false;
    const CTokenSet& set = TheSet();
    const size_t available = static_cast<size_t>(end - position);
    for (int index : set.byFirstByte[static_cast<unsigned char>(*position)]) {
        const std::string& candidate = set.longer[index];
        // One longer match of whatever length settles it, as the longest match would then be
        // longer than one byte.
        if (candidate.size() <= available && std::memcmp(candidate.data(), position, candidate.size()) == 0)
            return false;
    }
    return set.single[static_cast<unsigned char>(*position)];
}

int MatchSymbol(const char* position, const char* end, const std::string& expected) {
    std::string found;
    const int length = MatchLongestSymbol(position, end, found);
    return length != 0 && found == expected ? length : 0;
}
