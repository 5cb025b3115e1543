#include "app/CGameApplication.h"

#include "app/CProductInfo.h"
#include "platform/PlatformWindow.h"

int CGameApplication::GetWindowParams(CWindowParams& params) {
    CApplication::GetWindowParams(params);
    params.title = GetProductInfo().GetWindowTitle();
    params.className = GetProductInfo().GetWindowClassName();
    return 0;
}

void CGameApplication::MainLoop() {
    while (PumpMessages()) WaitPlatformMessage();
}
