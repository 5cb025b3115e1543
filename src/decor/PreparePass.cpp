/*
 * Nested scopes share one serial; only the outermost advances it, skipping 0 on wrap.
 */
#include "decor/PreparePass.h"

namespace {
int g_depth = 0;
uint32_t g_serial = 0;
} // namespace

CPreparePass::CPreparePass() {
    if (g_depth++ == 0 && ++g_serial == 0) g_serial = 1;
}

CPreparePass::~CPreparePass() { --g_depth; }

uint32_t CPreparePass::GetSerial() const { return g_serial; }
