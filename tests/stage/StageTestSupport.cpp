#include "StageTestSupport.h"

CFakeMainWindow::CFakeMainWindow() { SetMainWindowLink(this); }
CFakeMainWindow::~CFakeMainWindow() { SetMainWindowLink(nullptr); }

intptr_t CFakeMainWindow::SendMessage(uint32_t id, uintptr_t w, intptr_t l) {
    messages.push_back({id, w, l});
    return 0;
}

void CFakeMainWindow::PostMessage(uint32_t id, uintptr_t w, intptr_t l) { messages.push_back({id, w, l}); }

// The client area shows the 1280 x 720 frame at twice its size.
void CFakeMainWindow::GetMouseScale(double& sx, double& sy, double& ox, double& oy) const {
    sx = sy = 2.0;
    ox = oy = 0.0;
}
