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
