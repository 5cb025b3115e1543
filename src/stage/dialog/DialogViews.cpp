// The painted view and the choice between the two views.
#include "stage/dialog/CDialogInput.h"
#include "stage/dialog/CDialogView.h"
#include "stage/dialog/DialogPainter.h"

#include "engine/CDialogModel.h"

namespace {

DialogViewFactory g_factory = nullptr;

// The dialog drawn by the painter, its input kept beside the model.
class CPaintedDialogView : public CDialogView {
public:
    explicit CPaintedDialogView(CDialogModel& model) : m_model(model), m_input(model) {}

    void Paint(CImage& target, int32_t x, int32_t y) override { PaintDialog(m_model, m_input.GetState(), target, x, y); }
    void OnKey(int32_t key, bool shift, bool ctrl, bool alt) override { m_input.OnKey(key, shift, ctrl, alt); }
    void OnText(const std::string& text) override { m_input.OnText(text); }
    void OnMouseDown(int32_t x, int32_t y) override { m_input.OnMouseDown(x, y); }
    void OnMouseMove(int32_t x, int32_t y) override { m_input.OnMouseMove(x, y); }
    void OnMouseUp(int32_t x, int32_t y) override { m_input.OnMouseUp(x, y); }
    void OnWheel(int32_t notches) override { m_input.OnWheel(notches); }
    bool IsEditing() const override { return m_input.IsEditing(); }
    void FocusInitial() override {
        if (m_model.GetInitialFocusPanel() >= 0) m_input.SetFocus(m_model.GetInitialFocusPanel(), m_model.GetInitialFocusId());
        else m_input.FocusFirst();
    }

private:
    CDialogModel& m_model;
    CDialogInput m_input;
};

} // namespace

std::unique_ptr<CDialogView> MakePaintedDialogView(CDialogModel& model) {
    return std::make_unique<CPaintedDialogView>(model);
}

DialogViewFactory SetDialogViewFactory(DialogViewFactory factory) {
    const DialogViewFactory previous = g_factory;
    g_factory = factory;
    return previous;
}

std::unique_ptr<CDialogView> MakeDialogView(CDialogModel& model) {
    if (g_factory) {
        if (std::unique_ptr<CDialogView> view = g_factory(model)) return view;
    }
    return MakePaintedDialogView(model);
}
