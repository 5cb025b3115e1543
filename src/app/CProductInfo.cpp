/*
 * Holds one process-wide record of constant texts, which the first install call fills and later
 * calls leave as it is.
 */
#include "app/CProductInfo.h"

namespace {
CProductInfo g_productInfo;
bool g_installed = false;
} // namespace

CProductInfo::CProductInfo()
    : m_windowTitle("Quenmarch"), m_productTitle("Quenmarch"), m_windowClassName("QuenmarchMainWindow") {}

void InstallProductInfo() {
    if (!g_installed) {
        g_productInfo = CProductInfo();
        g_installed = true;
    }
}

const CProductInfo& GetProductInfo() { return g_productInfo; }
