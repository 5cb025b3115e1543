#include "core/MainWindowLink.h"

namespace {
CMainWindowLink* s_link = nullptr;
} // namespace

void SetMainWindowLink(CMainWindowLink* link) { s_link = link; }

CMainWindowLink* GetMainWindowLink() { return s_link; }
