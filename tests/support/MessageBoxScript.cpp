#include "support/MessageBoxScript.h"

CMessageBoxScript::CMessageBoxScript(std::deque<int> answers) : m_answers(std::move(answers)) {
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

CMessageBoxScript::~CMessageBoxScript() { SetMessageBoxResponder(std::move(m_previous)); }

std::string CMessageBoxScript::TakeCodes() {
    std::string joined;
    for (const CMessageBoxRequest& request : m_shown) {
        // "Code: ?-20570-803 [00000000]" gives "20570-803".
        std::string code = "?";
        const size_t at = request.text.find("Code: ");
        const size_t first = at == std::string::npos ? at : request.text.find('-', at);
        const size_t end = first == std::string::npos ? first : request.text.find(' ', first);
        if (end != std::string::npos) code = request.text.substr(first + 1, end - first - 1);
        joined += (joined.empty() ? "" : " ") + code;
    }
    m_shown.clear();
    return joined.empty() ? "ok" : joined;
}
