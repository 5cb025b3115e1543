#pragma once

#include "text/flow/FlowTypes.h"

#include <set>
#include <string>

// The usual rules of Japanese line setting: closing brackets, punctuation,
// small kana, iteration and prolonged sound marks never begin a line, nor
// do the signs written after a number (％ ℃ °), which stay with it;
// opening brackets never end one. Splitting between two kana or kanji is
// ordinary setting and stays allowed. A text decor that names no
// line-break classes of its own is set by these rules; one that names its
// own is set by exactly those.
const std::set<std::string>& StandardNoLineHead();
const std::set<std::string>& StandardNoLineEnd();

// How many characters a break may move back to keep a rule; a run of
// forbidden characters longer than that breaks where the line is full.
constexpr int32_t kStandardBreakReach = 8;

// True when a line may end after `before` and the next begin with `after`
// by the standard rules (null: no character, a picture or the line's edge).
bool StandardBreakAllowed(const std::string* before, const std::string* after);

// Puts the standard classes, and moving back to a legal break, into flow
// settings whose decor named no class of its own.
void ApplyStandardLineBreaks(CFlowSettings& settings);
