#include "core/CSystemConfig.h"

CSystemConfig& GetSystemConfig() {
    static CSystemConfig config;
    return config;
}
