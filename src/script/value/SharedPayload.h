#pragma once
#include "script/value/CVariant.h"

#include <utility>

// The holder of one command, struct, path or container object that copies
// of a value share. Only the value code makes or opens one.
template <class T>
class CSharedBox final : public CSharedPayload {
public:
    template <class... A>
    explicit CSharedBox(A&&... args) : value(std::forward<A>(args)...) {
        object = &value;
    }
    CSharedBox(const CSharedBox&) = delete;
    CSharedBox& operator=(const CSharedBox&) = delete;

    T value;
};
