#pragma once
// Word readers shared by the Create readers: each turns a key's word (or an
// int-or-word value) into the code the decor kind stores. They keep no
// state; a word outside the set is a "Sintax Error" (source 20571) at the
// line of the reader that asked, so several readers pass their own lines.
// The controls' "tab" value (an int, or "Invalid") is the compiler's
// ParseKeyTarget (script/compiler/ArgumentReaders.h).
#include "script/value/CVariant.h"

#include <cstdint>
#include <map>
#include <string>

// Which text reader asks: the alignment, ruby and forbid-head words give
// each its own error lines.
enum class ETextReader {
    kText,        // CreateText, and CreateBalloon's child text
    kDynamicText, // CreateDynamicText
    kStaticText,  // CreateStaticText
};

// "ruby_timing": "Sync" 1, "After" 2. CreateStaticText has no such key and
// is read like CreateText.
int32_t ParseRubyTiming(const std::string& word, ETextReader reader = ETextReader::kText);

// "log_bracket": "None" 1, "Space" 2, "Key" 3, "DKey" 4, "Paren" 5,
// "Square" 6, "Quote" 7, "DQuote" 8.
int32_t ParseLogBracket(const std::string& word);

// The four alignment codes of a text: lines across (h, v), characters in a
// line (h, v).
struct CTextAlignment {
    int32_t lineH = 1;
    int32_t lineV = 1;
    int32_t charH = 4;
    int32_t charV = 4;
};

// The newer notation ("line_align_h", "line_align_v", "char_align_h",
// "char_align_v"), read in that order: the codes read before a bad word
// stay stored.
void ParseAlignment(const std::string& lineH, const std::string& lineV, const std::string& charH,
                    const std::string& charV, CTextAlignment& out, ETextReader reader = ETextReader::kText);

// The older notation ("h_align", "v_align"), read by the writing direction:
// the word along the writing direction aligns the lines, the other word the
// characters; "BaseLine" is the default line alignment and "JustFit" the
// middle character alignment. `out` starts at 1, 1, 4, 4.
void ParseLegacyAlignment(const std::string& h, const std::string& v, bool horizontal, CTextAlignment& out,
                          ETextReader reader = ETextReader::kText);

// "direction": exactly "Horizonal" (true) or "Vertical" (false).
bool ParseDirection(const std::string& word);

// A Slider's "direction": "Horizonal" 0, "Vertical" 1.
int32_t ParseSliderDirection(const std::string& word);

// "w" and "h" of the text readers: an int is the size, "Auto" gives 0. The
// fixed-extent flag is set (never cleared) when the size along the writing
// direction was given as an int.
void ParseExtent(const CVariant& w, bool horizontal, const CVariant& h, int32_t& width, int32_t& height,
                 bool& fixedExtent);

// An int, or exactly `word` (which gives 0 and false in `isInt`); another
// string is the error at `wordLine`, another type at `typeLine`. Serves the
// "Auto", "None", "Random" and "Center"/"Middle" keys.
int32_t ParseIntOrWord(const CVariant& value, const char* word, int wordLine, int typeLine, bool& isInt);

// "render" of the 3-D decors: "Default" 1, "Point" 2, "SharpWire" 3,
// "FineWire" 4, "Plane" 5, "Flat" 6, "Glow" 7.
int32_t ParseRenderMode(const std::string& word);

// A comma-separated list of sides ("Left" 1, "Top" 2, "Right" 4, "Bottom" 8,
// "All" 15), blanks trimmed, combined bit by bit; an empty text gives 0.
int32_t ParseSides(const std::string& text);

// "forbid_head_mode": "Hang" 1, "Pack" 2, "Evict" 3 (CreateDynamicText and
// CreateStaticText).
int32_t ParseForbidHeadMode(const std::string& word, ETextReader reader);

// "replace": items "old:new" separated by commas, into a map from the old
// text to the new one (a later pair wins). An item without exactly one ":"
// is refused; an empty text gives an empty map.
std::map<std::string, std::string> ParseReplaceList(const std::string& text);

// CreateBalloon's words: "rim_shape" ("None" 1, "Vivide" 2, "Fade" 3,
// "Shadow" 4) and "text_enter" ("Before" 1, "After" 2, "None" 3).
int32_t ParseRimShape(const std::string& word);
int32_t ParseTextEnter(const std::string& word);
