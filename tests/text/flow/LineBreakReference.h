#pragma once
// A brute-force reference of the standard line-break rules, and random
// texts to lay out against it: the reference breaks each line at the last
// position the rules allow among those where the line still fits.

#include <random>
#include <set>
#include <string>
#include <vector>

namespace LineBreakReference {

// Kanji, kana, closing and opening brackets, stops, small kana, the long
// mark, a digit and the percent signs: every class the rules know and the
// ones they leave alone.
inline const std::vector<std::string>& Alphabet() {
    static const std::vector<std::string> alphabet = {"漢", "字", "あ", "さ", "ア", "。", "、", "」", "』", "）",
                                                      "「", "『", "（", "っ", "ャ", "ー", "！", "・", "３", "％",
                                                      "%"};
    return alphabet;
}

// Which characters the rules name, written out apart from the rules' own
// sets so that a class dropped from them is caught.
inline bool NoHead(const std::string& c) {
    static const std::set<std::string> head = {"。", "、", "」", "』", "）", "っ", "ャ", "ー", "！", "・", "％", "%"};
    return head.count(c) != 0;
}
inline bool NoEnd(const std::string& c) {
    static const std::set<std::string> end = {"「", "『", "（"};
    return end.count(c) != 0;
}

// A random text of `length` characters; runs of characters that may not be
// parted stay short (three at most), so that a legal break lies within
// reach of the end of any line of five characters or more.
inline std::vector<std::string> RandomText(std::mt19937& random, int length) {
    const auto& alphabet = Alphabet();
    std::vector<std::string> text;
    int bound = 0; // characters in a row joined to the one before them
    while (static_cast<int>(text.size()) < length) {
        const std::string& c = alphabet[random() % alphabet.size()];
        const bool joined = !text.empty() && (NoHead(c) || NoEnd(text.back()));
        const int next = joined ? bound + 1 : 0;
        // An opening bracket joins the character after it too: it may only
        // come where that one can still join.
        if (next > 2 || (NoEnd(c) && next > 1)) continue;
        bound = next;
        text.push_back(c);
    }
    return text;
}

// The index of each line's first character, by brute force: each line is
// the longest run from its start whose advances fit in `width` and that
// ends at a legal break (or, with none, where the line is full).
inline std::vector<int> ReferenceLineStarts(const std::vector<std::string>& text, const std::vector<int>& advances,
                                            int width) {
    std::vector<int> starts;
    const int n = static_cast<int>(text.size());
    int start = 0;
    while (start < n) {
        starts.push_back(start);
        int full = start + 1; // a line holds at least one character
        int used = advances[start];
        while (full < n && used + advances[full] <= width) used += advances[full++];
        if (full == n) break;
        int next = full;
        for (int end = full; end > start; --end) {
            if (!NoHead(text[end]) && !NoEnd(text[end - 1])) {
                next = end;
                break;
            }
        }
        start = next;
    }
    return starts;
}

// How many of the reference's breaks a rule moved back (the character
// after the break would still have fitted on the line): a random set of
// texts must make the rules work.
inline int MovedBreaks(const std::vector<int>& starts, const std::vector<int>& advances, int width) {
    int moved = 0;
    for (size_t k = 1; k < starts.size(); ++k) {
        int used = 0;
        for (int i = starts[k - 1]; i <= starts[k]; ++i) used += advances[i];
        moved += used <= width ? 1 : 0;
    }
    return moved;
}

inline std::string Join(const std::vector<std::string>& text) {
    std::string out;
    for (const auto& c : text) out += c;
    return out;
}

} // namespace LineBreakReference
