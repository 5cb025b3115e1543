/*
 * Stands in for the user at message boxes: the script object installs a responder that records
 * each request and answers it from a queue, and puts the former responder back when it goes.
 */
#include "support/MessageBoxScript.h"

#include "core/CException.h"

CMessageBoxScript::CMessageBoxScript(std::deque<int> answers) : m_answers(std::move(answers)) {
    // The responder captures this object, so the object must outlive its use; nested scripts have
    // to end in reverse order.
    m_previous = SetMessageBoxResponder([this](const CMessageBoxRequest& request) {
        m_shown.push_back(request);
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        const bool question = request.style == MessageBoxStyle::kYesNoError ||
                              request.style == MessageBoxStyle::kYesNoWarning;
        return question ? static_cast<int>(kAnswerNo) : static_cast<int>(kAnswerOk);
    });
}

std::string BoxCode(const std::string& text) {
    const size_t at = text.find("Code: ");
    const size_t first = at == std::string::npos ? at : text.find('-', at);
    const size_t end = first == std::string::npos ? first : text.find(' ', first);
    // "Code: ?-20570-803 [" has its dash at 7 and the next blank at 17, so nine characters from 8
    // are taken.
    return end == std::string::npos ? "?" : text.substr(first + 1, end - first - 1);
}

CMessageBoxScript::~CMessageBoxScript() { SetMessageBoxResponder(std::move(m_previous)); }

std::string CMessageBoxScript::TakeCodes() {
    std::string joined;
    for (const CMessageBoxRequest& request : m_shown) joined += (joined.empty() ? "" : " ") + BoxCode(request.text);
    m_shown.clear();
    return joined.empty() ? "ok" : joined;
}

std::string BoxCodes(const std::function<void()>& step) {
    CMessageBoxScript boxes;
    try {
        // An abort ends the step only; boxes recorded before it are still reported.
        step();
    } catch (const CException_Abort&) {
    }
    return boxes.TakeCodes();
}
