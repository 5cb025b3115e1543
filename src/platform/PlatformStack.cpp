#include "platform/PlatformStack.h"

#include <pthread.h>

#include <cstdint>

namespace {
// The lowest usable address of this thread's stack, 0 when unknown. The
// stack grows down on every target we build for.
uintptr_t FindStackLimit() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
    void* address = nullptr;
    size_t size = 0;
    size_t guard = 0;
    const bool found = pthread_attr_getstack(&attributes, &address, &size) == 0;
    // The guard pages lie inside the reported range of a created thread.
    if (pthread_attr_getguardsize(&attributes, &guard) != 0) guard = 0;
    pthread_attr_destroy(&attributes);
    if (!found || !address || size == 0) return 0;
    return reinterpret_cast<uintptr_t>(address) + guard;
}
} // namespace

size_t PlatformGetStackLeft() {
    thread_local const uintptr_t limit = FindStackLimit();
    if (limit == 0) return SIZE_MAX;
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return here > limit ? here - limit : 0;
}
