#include "core/MainWindowLink.h"

namespace {
CMainWindowLink* s_link = nullptr;
CMainWindowInput* s_input = nullptr;
} // namespace

void SetMainWindowLink(CMainWindowLink* link) { s_link = link; }

CMainWindowLink* GetMainWindowLink() { return s_link; }

void SetMainWindowInput(CMainWindowInput* window) { s_input = window; }

CMainWindowInput* GetMainWindowInput() { return s_input; }
