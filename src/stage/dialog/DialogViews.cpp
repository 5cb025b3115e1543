// The choice of the view a dialog is shown in.
#include "stage/dialog/CDialogView.h"

namespace {

DialogViewFactory g_factory = nullptr;

} // namespace

DialogViewFactory SetDialogViewFactory(DialogViewFactory factory) {
    const DialogViewFactory previous = g_factory;
    g_factory = factory;
    return previous;
}

std::unique_ptr<CDialogView> MakeDialogView(CDialogModel& model) {
    return g_factory ? g_factory(model) : nullptr;
}
