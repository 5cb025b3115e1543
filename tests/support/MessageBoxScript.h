#pragma once
#include "platform/PlatformMessageBox.h"

#include <deque>
#include <string>
#include <vector>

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
