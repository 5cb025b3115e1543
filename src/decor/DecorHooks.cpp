/*
 * Bridges the script runtime to CDecor by filling two callback tables and one reader object, then
 * registering each through its setter. The callbacks capture nothing and forward straight to the
 * decor they are given, so they depend on no state of the installing function. Values pass through
 * unchanged except rest times and one integer flag, which are converted here.
 */
#include "decor/DecorHooks.h"

#include "decor/CDecor.h"
#include "script/runtime/DecorMethods.h"
#include "script/runtime/DecorPaths.h"
#include "script/value/CDecorRef.h"

#include <algorithm>

namespace {
// The runtime speaks signed milliseconds with -1 for "no end".
int32_t ToScriptTime(uint32_t milliseconds) {
    // Tested before the clamp, so the endless mark becomes -1 instead of passing as an ordinary
    // length.
    if (milliseconds == kEndlessActionTime) return -1;
    // A bare cast would turn 3000000000 into -1294967296; the clamp gives 2147483647 instead,
    // keeping finite times non-negative.
    return static_cast<int32_t>(std::min<uint32_t>(milliseconds, INT32_MAX));
}

// Stateless, so one const instance serves every decor. The methods dereference the pointer
// untested: callers must pass a live, non-null decor.
class CTreeReader : public CDecorReader {
public:
    void GetPosition(const CDecor* decor, double& x, double& y) const override {
        x = decor->GetX();
        y = decor->GetY();
    }
    int32_t GetDepth(const CDecor* decor) const override { return decor->GetDepth(); }
    void GetScale(const CDecor* decor, double& x, double& y) const override {
        x = decor->GetScaleX();
        y = decor->GetScaleY();
    }
    double GetAngle(const CDecor* decor) const override { return decor->GetAngle(); }
    double GetAlpha(const CDecor* decor) const override { return decor->GetOpacity(); }
    void GetOriginOffset(const CDecor* decor, double& x, double& y) const override {
        x = decor->GetOriginOffsetX();
        y = decor->GetOriginOffsetY();
    }
    double GetTempo(const CDecor* decor) const override { return decor->GetTempo(); }
    void GetSize(const CDecor* decor, int32_t& width, int32_t& height) const override {
        decor->GetSize(width, height);
    }
    std::string GetName(const CDecor* decor) const override { return decor->GetName(); }
    int32_t GetRestActionTimeTree(const CDecor* decor, int32_t channel) const override {
        // Same conversion as the restActionTime action, so both routes report the same number.
        return ToScriptTime(decor->GetRestActionTimeTree(channel));
    }
};

// At namespace scope because SetDecorReader gets its address, which must outlive the installing
// call.
const CTreeReader g_reader;
} // namespace

void InstallDecorHooks() {
    CDecorActions actions;
    actions.restActionTime = [](CDecor* decor, int32_t channel) {
        return ToScriptTime(decor->GetRestActionTimeTree(channel));
    };
    actions.isActing = [](CDecor* decor, int32_t channel, int32_t respectSilent) {
        // Any nonzero flag counts as true, -1 and 2 included.
        return decor->IsActingTree(channel, respectSilent != 0);
    };
    actions.onChanged = [](CDecor* decor) { decor->OnChanged(); };
    actions.applyCommand = [](CDecor* decor, const CCodeNode& node) { decor->ApplyCommand(node); };
    actions.sendCommand = [](CDecor* decor, const CCommand& command) { decor->Command(command); };
    // Targets are collected before the first command runs, so a command that changes the tree
    // cannot disturb the path walk; a path matching nothing does nothing.
    actions.applyCommandByPath = [](CDecor* base, const std::string& path, const CCodeNode& node) {
        base->ApplyCommandByPath(path, node);
    };
    actions.sendCommandByPath = [](CDecor* base, const std::string& path, const CCommand& command) {
        base->SendCommandByPath(path, command);
    };
    SetDecorActions(actions);
    SetDecorReader(&g_reader);

    CDecorLink link;
    link.addObserver = [](CDecor* decor, CDecorObserver* observer) { decor->AddObserver(observer); };
    link.removeObserver = [](CDecor* decor, CDecorObserver* observer) { decor->RemoveObserver(observer); };
    // The topmost decor's name is left out: "b" under "a" under the top gives "a/b", and the top
    // itself gives an empty string.
    link.getFullName = [](const CDecor* decor) { return decor->GetFullName(); };
    link.registerMethods = RegisterDecorMethods;
    SetDecorLink(link);
}
