#pragma once
// Runs the shell's dialogs without a window: each dialog gets a script of
// steps on its input (keys, text, clicks), then Escape when still open.
#include "engine/CDialogModel.h"
#include "stage/dialog/CDialogInput.h"

#include <functional>
#include <vector>

// Runs dialogs by a script of steps on their input, then Escape.
class CScriptedRunner {
public:
    using Step = std::function<void(CDialogModel&, CDialogInput&)>;
    explicit CScriptedRunner(std::vector<Step> steps) : m_steps(std::move(steps)) {
        m_previous = SetDialogRunner([this](CDialogModel& dialog) {
            CDialogInput input(dialog);
            if (dialog.GetInitialFocusPanel() >= 0) input.SetFocus(dialog.GetInitialFocusPanel(), dialog.GetInitialFocusId());
            for (const Step& step : m_steps) {
                if (dialog.IsEnded()) break;
                step(dialog, input);
            }
            if (!dialog.IsEnded()) input.OnKey(DialogKey::kEscape, false, false, false);
            return dialog.IsEnded() ? dialog.GetResult() : IDCANCEL;
        });
    }
    ~CScriptedRunner() { (void)SetDialogRunner(m_previous); }

private:
    std::vector<Step> m_steps;
    DialogRunner m_previous;
};

inline CScriptedRunner::Step Keys(std::vector<int32_t> keys) {
    return [keys](CDialogModel&, CDialogInput& input) {
        for (int32_t key : keys) input.OnKey(key, false, false, false);
    };
}
