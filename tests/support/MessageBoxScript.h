#pragma once
#include "platform/PlatformMessageBox.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// The code in a box's text: "Code: ?-20570-803 [00000000]" gives
// "20570-803" (source file and line); "?" when the text has none.
std::string BoxCode(const std::string& text);

// Answers headless message boxes from a script of answers while in scope and
// records every box shown. When the script runs out, boxes get the default
// answer ("No" for questions, "OK" for statements).
class CMessageBoxScript {
public:
    explicit CMessageBoxScript(std::deque<int> answers = {});
    ~CMessageBoxScript();
    CMessageBoxScript(const CMessageBoxScript&) = delete;
    CMessageBoxScript& operator=(const CMessageBoxScript&) = delete;

    const std::vector<CMessageBoxRequest>& Shown() const { return m_shown; }
    // The codes of the boxes shown so far ("20584-333": source file and
    // line), joined by blanks, or "ok" when none was; forgets them.
    std::string TakeCodes();

private:
    std::deque<int> m_answers;
    std::vector<CMessageBoxRequest> m_shown;
    MessageBoxResponder m_previous;
};

// Runs `step` under a box script of its own: the codes of the boxes it
// showed, joined as TakeCodes joins them, or "ok". A fatal box ends the step.
std::string BoxCodes(const std::function<void()>& step);
