/*
 * Gives scripts read-only methods on a decor handle, such as its position, scale, size and name.
 * RegisterDecorMethods fills a caller's map with parameterless built-ins; when one runs, Live
 * turns its context into a decor, and a small functor reads one number through the reader
 * installed by SetDecorReader. A maker function then wraps that number as a float, int or percent.
 * Without a live decor or a reader, the getters answer with zero or an empty string instead of
 * failing.
 */
#include "script/runtime/DecorMethods.h"

#include "script/runtime/BuiltinSignature.h"
#include "script/value/CDecorRef.h"
#include "script/value/CVariant.h"

namespace {
using Args = std::vector<CVariant>;

// Held but not owned: the installed reader must outlive every script call that may use it.
const CDecorReader* g_reader = nullptr;

// The handle's decor when it still has one and a reader is installed.
const CDecor* Live(CBuiltinContext* context) {
    // The casts are unchecked and go down through CMethodTarget step by step, so these methods may
    // only be called with a decor handle as context.
    const CDecorRef* handle = static_cast<CDecorRef*>(static_cast<CMethodTarget*>(context));
    return g_reader ? handle->GetDecor() : nullptr;
}

void CallIsValid(CVariant& result, CBuiltinContext* context, const Args&) {
    // Does not consult the reader, so a handle can be valid while the getters still return zero
    // because no reader is installed.
    result = MakeBoolVariant(static_cast<CDecorRef*>(static_cast<CMethodTarget*>(context))->IsValid());
}

// One method per readable field: `Read` gives the number from a live decor,
// `Make` builds the value (a float, an int, or a percent from a factor).
template <class Read, CVariant (*Make)(double)>
void CallNumber(CVariant& result, CBuiltinContext* context, const Args&) {
    const CDecor* decor = Live(context);
    // Read is a stateless functor created on the spot. It uses g_reader unchecked, which holds
    // because Live returns null when there is no reader.
    result = Make(decor ? Read()(decor) : 0.0);
}

CVariant AsFloat(double v) { return MakeFloatVariant(v); }
// The cast drops the fraction towards zero: 2.9 becomes 2 and −2.9 becomes −2.
CVariant AsInt(double v) { return MakeIntVariant(static_cast<int32_t>(v)); }
// A factor of 1.0 reads as 100 percent.
CVariant AsPercent(double factor) { return MakePercentVariant(factor * 100.0); }

struct CPosX { double operator()(const CDecor* d) const { double x, y; g_reader->GetPosition(d, x, y); return x; } };
struct CPosY { double operator()(const CDecor* d) const { double x, y; g_reader->GetPosition(d, x, y); return y; } };
struct CDepth { double operator()(const CDecor* d) const { return g_reader->GetDepth(d); } };
struct CScaleX { double operator()(const CDecor* d) const { double x, y; g_reader->GetScale(d, x, y); return x; } };
struct CScaleY { double operator()(const CDecor* d) const { double x, y; g_reader->GetScale(d, x, y); return y; } };
struct CAngle { double operator()(const CDecor* d) const { return g_reader->GetAngle(d); } };
struct CAlpha { double operator()(const CDecor* d) const { return g_reader->GetAlpha(d); } };
// 0.0 − offset, so an unmoved origin reads 0.0 rather than −0.0.
struct COriginX {
    double operator()(const CDecor* d) const { double x, y; g_reader->GetOriginOffset(d, x, y); return 0.0 - x; }
};
struct COriginY {
    double operator()(const CDecor* d) const { double x, y; g_reader->GetOriginOffset(d, x, y); return 0.0 - y; }
};
struct CTempo { double operator()(const CDecor* d) const { return g_reader->GetTempo(d); } };
struct CWidth { double operator()(const CDecor* d) const { int32_t w, h; g_reader->GetSize(d, w, h); return w; } };
struct CHeight { double operator()(const CDecor* d) const { int32_t w, h; g_reader->GetSize(d, w, h); return h; } };
struct CRestTime { double operator()(const CDecor* d) const { return g_reader->GetRestActionTimeTree(d, 1); } };

void CallGetName(CVariant& result, CBuiltinContext* context, const Args&) {
    const CDecor* decor = Live(context);
    result = MakeStringVariant(decor ? g_reader->GetName(decor) : std::string());
}

template <int32_t Result>
void Add(CBuiltinMap& map, const char* name, CPlainBuiltin::CallFn call) {
    // Result must match the type the call's maker builds, since the check announces it separately
    // from the call.
    map[name] = std::make_unique<CPlainBuiltin>(CheckCodes<Result>, call);
}
} // namespace

void SetDecorReader(const CDecorReader* reader) { g_reader = reader; }

// The reader may be installed after this, as it is looked up at each call.
void RegisterDecorMethods(CBuiltinMap& map) {
    constexpr int32_t F = kTypeFloat, I = kTypeInt, P = kTypePercent;
    Add<kTypeBool>(map, "IsValid", CallIsValid);
    Add<F>(map, "GetPosX", CallNumber<CPosX, AsFloat>);
    Add<F>(map, "GetPosY", CallNumber<CPosY, AsFloat>);
    Add<I>(map, "GetDepth", CallNumber<CDepth, AsInt>);
    Add<P>(map, "GetScaleX", CallNumber<CScaleX, AsPercent>);
    Add<P>(map, "GetScaleY", CallNumber<CScaleY, AsPercent>);
    Add<F>(map, "GetAngle", CallNumber<CAngle, AsFloat>);
    Add<P>(map, "GetAlpha", CallNumber<CAlpha, AsPercent>);
    Add<F>(map, "GetOriginX", CallNumber<COriginX, AsFloat>);
    Add<F>(map, "GetOriginY", CallNumber<COriginY, AsFloat>);
    Add<P>(map, "GetTempo", CallNumber<CTempo, AsPercent>);
    Add<F>(map, "GetWidth", CallNumber<CWidth, AsFloat>);
    Add<F>(map, "GetHeight", CallNumber<CHeight, AsFloat>);
    Add<kTypeString>(map, "GetName", CallGetName);
    Add<I>(map, "GetRestActionTime", CallNumber<CRestTime, AsInt>);
}
