#pragma once
#include "platform/PlatformMessageBox.h"

#include <deque>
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

private:
    std::deque<int> m_answers;
    std::vector<CMessageBoxRequest> m_shown;
    MessageBoxResponder m_previous;
};
