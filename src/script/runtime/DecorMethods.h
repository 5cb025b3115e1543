#pragma once
#include "script/value/CBuiltinFunction.h"

#include <cstdint>
#include <string>

class CDecor;

// What the decor methods read of a decor. The decor library installs one
// reader when it starts; a handle whose decor is gone never reaches it.
class CDecorReader {
public:
    virtual ~CDecorReader() = default;
    virtual void GetPosition(const CDecor* decor, double& x, double& y) const = 0;
    virtual int32_t GetDepth(const CDecor* decor) const = 0;
    // Factors, 1 = unscaled.
    virtual void GetScale(const CDecor* decor, double& x, double& y) const = 0;
    virtual double GetAngle(const CDecor* decor) const = 0;
    // Opacity 0..1.
    virtual double GetAlpha(const CDecor* decor) const = 0;
    // The offsets of the origin transform; the origin is their negation.
    virtual void GetOriginOffset(const CDecor* decor, double& x, double& y) const = 0;
    // 1 = normal speed.
    virtual double GetTempo(const CDecor* decor) const = 0;
    // Whole pixels; 0, 0 for a plain node.
    virtual void GetSize(const CDecor* decor, int32_t& width, int32_t& height) const = 0;
    // The name under which the parent holds the decor; empty for a root.
    virtual std::string GetName(const CDecor* decor) const = 0;
    // The longest remaining action time of the decor and its descendants.
    virtual int32_t GetRestActionTimeTree(const CDecor* decor, int32_t channel) const = 0;
};
void SetDecorReader(const CDecorReader* reader);

// Fills the decor method map with the fifteen methods of decor values; the
// decor library passes it as the link's method registration. Every method
// takes no argument and answers a neutral default on a cleared handle.
void RegisterDecorMethods(CBuiltinMap& map);
