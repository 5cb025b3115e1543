// The built-in methods scripts call on vectors, lists, sets and maps.
#include "core/CException.h"
#include "core/ErrorBox.h"
#include "script/value/CCommand.h"
#include "script/value/CFunctionRef.h"
#include "script/value/ScriptContainers.h"

// Steps over values that lie side by side: at 16 bytes a value, index 2 is 32 bytes past the
// first. The index is not checked here, so it must be below the view's size.
const CVariant* CArgumentView::Element(size_t index) const { return m_values + index; }

namespace {
// One source number per container, passed with each fatal error so that the same kind of failure
// in a list and in a vector can be told apart.
constexpr int kSourceList = 20756;
constexpr int kSourceMap = 20758;
constexpr int kSourceSet = 20760;
constexpr int kSourceVector = 20762;

[[noreturn]] void ThrowInternal(int source, int line) {
    ThrowFatalError(source, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// Unchecked casts: T must be the container class whose table the method was found in. The
// templates below rely on their registration naming the right class.
template <class T>
T& Self(CBuiltinContext* context) {
    return *static_cast<T*>(static_cast<CMethodTarget*>(context));
}

// Element types of the receiving container's static type: T is the element
// (or key) type, V the value type of a map.
const CTypeInfo& ElementT(const CTypeInfo* receiver) {
    // Static because the function returns a reference; without a receiver the caller gets this
    // empty type, which must outlive the call.
    static const CTypeInfo kEmpty;
    return receiver ? receiver->GetElement(0) : kEmpty;
}
const CTypeInfo& ElementV(const CTypeInfo* receiver) {
    static const CTypeInfo kEmpty;
    return receiver ? receiver->GetElement(1) : kEmpty;
}

// Argument shapes of the container methods and their result types.
enum class CArgs { kNone, kT, kInt, kTV };
// kT and kV are placeholders filled in from the receiver at check time. For a map from string to
// int, kT stands for string and kV for int, so "at" takes a string and gives an int.
enum class CResult { kInt, kVoid, kBool, kT, kV };

// Args and Result are fixed at compile time, so an instance follows one case of each switch. The
// arguments are checked first and the result type is set after that.
template <CArgs Args, CResult Result>
void Check(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo* receiver) {
    const CTypeInfo& t = ElementT(receiver);
    const CTypeInfo& v = ElementV(receiver);
    switch (Args) {
    case CArgs::kNone: CheckBuiltinArgs(argumentTypes, {}); break;
    // Element types are passed whole, by pointer, and not as a code: a code alone could not tell a
    // vector of ints from a vector of strings when the element is itself a container.
    case CArgs::kT: CheckMethodArgs(argumentTypes, {&t}); break;
    case CArgs::kInt: CheckBuiltinArgs(argumentTypes, {kTypeInt}); break;
    case CArgs::kTV: CheckMethodArgs(argumentTypes, {&t, &v}); break;
    }
    switch (Result) {
    case CResult::kInt: result = CTypeInfo(kTypeInt); break;
    case CResult::kVoid: result = CTypeInfo(kTypeVoid); break;
    case CResult::kBool: result = CTypeInfo(kTypeBool); break;
    case CResult::kT: result = t; break;
    case CResult::kV: result = v; break;
    }
}

using Args = CArgumentView;

// A container method: the check of the plain built-ins and a call that
// reads its arguments wherever they lie.
class CContainerMethod : public CBuiltinFunction {
public:
    CContainerMethod(CPlainBuiltin::CheckFn check, CDirectMethod call) : m_check(check), m_call(call) {}
    void CheckArgs(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes,
                   const CTypeInfo* receiver) const override {
        m_check(result, argumentTypes, receiver);
    }
    bool IsSideEffecting() const override { return false; }
    // Wraps the vector's own storage without copying the values, so the view is good only while
    // the vector lives unchanged, which holds for the length of this call.
    void Call(CVariant& result, CBuiltinContext* context, const std::vector<CVariant>& arguments) const override {
        m_call(result, context, CArgumentView(arguments.data(), arguments.size()));
    }
    // Lets a caller that already has its arguments side by side skip building a vector and pass a
    // view of them.
    CDirectMethod Direct() const { return m_call; }

private:
    CPlainBuiltin::CheckFn m_check;
    CDirectMethod m_call;
};

// Shared by the four containers; the class is named at registration and needs a GetCount that fits
// an int value.
template <class T>
void Size(CVariant& r, CBuiltinContext* c, Args) { r = MakeIntVariant(Self<T>(c).GetCount()); }
template <class T>
void Clear(CVariant& r, CBuiltinContext* c, Args) {
    Self<T>(c).Clear();
    r = MakeVoidVariant();
}
// Serves the list and the vector, the two containers with an end to append to. The argument was
// matched against the element type by the kT check, not here.
template <class T>
void PushBack(CVariant& r, CBuiltinContext* c, Args a) {
    Self<T>(c).PushBack(a.at(0));
    r = MakeVoidVariant();
}

// ---- list
void ListPushFront(CVariant& r, CBuiltinContext* c, Args a) {
    Self<CScriptList>(c).PushFront(a.at(0));
    r = MakeVoidVariant();
}
// Unlike front and back, the pops make no count check of their own; an empty list is left to the
// container to handle.
void ListPopFront(CVariant& r, CBuiltinContext* c, Args) {
    Self<CScriptList>(c).PopFront();
    r = MakeVoidVariant();
}
void ListPopBack(CVariant& r, CBuiltinContext* c, Args) {
    Self<CScriptList>(c).PopBack();
    r = MakeVoidVariant();
}
void ListAt(CVariant& r, CBuiltinContext* c, Args a) {
    // A null answer means there is no element at that index, which is fatal. A found element is
    // copied into the result, so changing the result later leaves the list as it was.
    const CVariant* element = Self<CScriptList>(c).GetAt(a.at(0).GetInt());
    if (!element) ThrowInternal(kSourceList, 122);
    r = *element;
}
void ListFront(CVariant& r, CBuiltinContext* c, Args) {
    const CScriptList& list = Self<CScriptList>(c);
    // The count is tested first because front() on an empty standard container is undefined.
    if (list.GetCount() == 0) ThrowInternal(kSourceList, 141);
    r = list.GetElements().front();
}
void ListBack(CVariant& r, CBuiltinContext* c, Args) {
    const CScriptList& list = Self<CScriptList>(c);
    if (list.GetCount() == 0) ThrowInternal(kSourceList, 160);
    r = list.GetElements().back();
}
// Erases by position, whereas the map and set methods of the same name take a key or an element.
void ListErase(CVariant& r, CBuiltinContext* c, Args a) {
    Self<CScriptList>(c).EraseAt(a.at(0).GetInt());
    r = MakeVoidVariant();
}
// Walks the list from the front and stops at the first match, so the cost grows with the length:
// finding 5 in 3, 5, 7 takes two comparisons. Equals wants the same type as well, so int 1 does
// not match float 1.0.
void ListIsExist(CVariant& r, CBuiltinContext* c, Args a) {
    bool found = false;
    for (const CVariant& element : Self<CScriptList>(c).GetElements()) {
        if (element.Equals(a.at(0))) {
            found = true;
            break;
        }
    }
    r = MakeBoolVariant(found);
}

// ---- map
void MapInsert(CVariant& r, CBuiltinContext* c, Args a) {
    // Assigns through the reference to the key's place, so inserting a key again replaces its
    // value: after 1 and then 2 under one key, that key holds 2.
    Self<CScriptMap>(c).At(a.at(0)) = a.at(1);
    r = MakeVoidVariant();
}
void MapAt(CVariant& r, CBuiltinContext* c, Args a) {
    // Looks up with Find, not At, so that a missing key can be told by null and ends in the fatal
    // error; IsExist makes the same lookup without failing.
    const CVariant* value = Self<CScriptMap>(c).Find(a.at(0));
    if (!value) ThrowInternal(kSourceMap, 70);
    r = *value;
}
void MapKey(CVariant& r, CBuiltinContext* c, Args a) {
    // Here the argument is a position, not a key, so a script can walk the map from 0 to size
    // minus one. Inserting or erasing may shift the positions.
    const auto* entry = Self<CScriptMap>(c).GetEntryAt(a.at(0).GetInt());
    if (!entry) ThrowInternal(kSourceMap, 91);
    r = entry->first;
}
// Uses the same lookup as MapKey, so one index gives a key and its value as long as the map is not
// changed between the two calls.
void MapValue(CVariant& r, CBuiltinContext* c, Args a) {
    const auto* entry = Self<CScriptMap>(c).GetEntryAt(a.at(0).GetInt());
    if (!entry) ThrowInternal(kSourceMap, 112);
    r = entry->second;
}
void MapErase(CVariant& r, CBuiltinContext* c, Args a) {
    Self<CScriptMap>(c).Erase(a.at(0));
    r = MakeVoidVariant();
}
void MapIsExist(CVariant& r, CBuiltinContext* c, Args a) {
    r = MakeBoolVariant(Self<CScriptMap>(c).Find(a.at(0)) != nullptr);
}

// ---- set
void SetInsert(CVariant& r, CBuiltinContext* c, Args a) {
    Self<CScriptSet>(c).Insert(a.at(0));
    r = MakeVoidVariant();
}
// Reads by position while erase takes the element itself: to remove what lies at a position, a
// script reads it with at and passes the result to erase.
void SetAt(CVariant& r, CBuiltinContext* c, Args a) {
    const CVariant* element = Self<CScriptSet>(c).GetAt(a.at(0).GetInt());
    if (!element) ThrowInternal(kSourceSet, 69);
    r = *element;
}
void SetErase(CVariant& r, CBuiltinContext* c, Args a) {
    Self<CScriptSet>(c).Erase(a.at(0));
    r = MakeVoidVariant();
}
void SetIsExist(CVariant& r, CBuiltinContext* c, Args a) {
    r = MakeBoolVariant(Self<CScriptSet>(c).Find(a.at(0)) != nullptr);
}

// ---- vector
void VectorResize(CVariant& r, CBuiltinContext* c, Args a) {
    CScriptVector& vector = Self<CScriptVector>(c);
    const int32_t count = a.at(0).GetInt();
    // Zero is allowed and asks for an empty vector; a negative count stops here, before it can
    // reach Resize as a size.
    if (count < 0) ThrowInternal(kSourceVector, 64);
    // New elements start as a variable of the element type would: variant
    // as int 0, so that every element can be stored and compared.
    const CTypedVariable fresh(vector.GetElementType());
    // The second argument is what added places are filled with: a vector of strings grown from 2
    // to 5 gets three empty strings.
    vector.Resize(count, fresh.GetValue());
    r = MakeVoidVariant();
}
void VectorAt(CVariant& r, CBuiltinContext* c, Args a) {
    const CVariant* element = Self<CScriptVector>(c).GetAt(a.at(0).GetInt());
    if (!element) ThrowInternal(kSourceVector, 110);
    r = *element;
}

// Ties a call to its signature. Nothing compares the two, so they must be kept in step by hand: a
// call that reads a.at(1) needs kTV, and one that reads an index with GetInt needs kInt, since
// GetInt gives 0 for other types.
template <CArgs A, CResult R>
std::unique_ptr<CBuiltinFunction> Method(CDirectMethod call) {
    return std::make_unique<CContainerMethod>(Check<A, R>, call);
}

// The containers need a table each because they share names with different meanings: "at" takes a
// key for a map but a position for a list, set or vector.
CBuiltinMap& ListMap() {
    static CBuiltinMap m;
    return m;
}
CBuiltinMap& MapMap() {
    static CBuiltinMap m;
    return m;
}
CBuiltinMap& SetMap() {
    static CBuiltinMap m;
    return m;
}
CBuiltinMap& VectorMap() {
    static CBuiltinMap m;
    return m;
}
} // namespace

// The flag guards more than time: filling the table again would replace its method objects and
// leave pointers from FindContainerMethod dangling. The other three registrations work the same
// way.
void RegisterListMethods() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    CBuiltinMap& m = ListMap();
    m["size"] = Method<CArgs::kNone, CResult::kInt>(Size<CScriptList>);
    m["push_front"] = Method<CArgs::kT, CResult::kVoid>(ListPushFront);
    m["push_back"] = Method<CArgs::kT, CResult::kVoid>(PushBack<CScriptList>);
    m["pop_front"] = Method<CArgs::kNone, CResult::kVoid>(ListPopFront);
    m["pop_back"] = Method<CArgs::kNone, CResult::kVoid>(ListPopBack);
    m["at"] = Method<CArgs::kInt, CResult::kT>(ListAt);
    m["front"] = Method<CArgs::kNone, CResult::kT>(ListFront);
    m["back"] = Method<CArgs::kNone, CResult::kT>(ListBack);
    m["erase"] = Method<CArgs::kInt, CResult::kVoid>(ListErase);
    m["clear"] = Method<CArgs::kNone, CResult::kVoid>(Clear<CScriptList>);
    m["IsExist"] = Method<CArgs::kT, CResult::kBool>(ListIsExist);
}

void RegisterMapMethods() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    CBuiltinMap& m = MapMap();
    m["size"] = Method<CArgs::kNone, CResult::kInt>(Size<CScriptMap>);
    m["insert"] = Method<CArgs::kTV, CResult::kVoid>(MapInsert);
    // The one "at" that takes kT and gives kV; key and value below take a position instead.
    m["at"] = Method<CArgs::kT, CResult::kV>(MapAt);
    m["key"] = Method<CArgs::kInt, CResult::kT>(MapKey);
    m["value"] = Method<CArgs::kInt, CResult::kV>(MapValue);
    m["erase"] = Method<CArgs::kT, CResult::kVoid>(MapErase);
    m["clear"] = Method<CArgs::kNone, CResult::kVoid>(Clear<CScriptMap>);
    m["IsExist"] = Method<CArgs::kT, CResult::kBool>(MapIsExist);
}

void RegisterSetMethods() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    CBuiltinMap& m = SetMap();
    m["size"] = Method<CArgs::kNone, CResult::kInt>(Size<CScriptSet>);
    m["insert"] = Method<CArgs::kT, CResult::kVoid>(SetInsert);
    m["at"] = Method<CArgs::kInt, CResult::kT>(SetAt);
    m["erase"] = Method<CArgs::kT, CResult::kVoid>(SetErase);
    m["clear"] = Method<CArgs::kNone, CResult::kVoid>(Clear<CScriptSet>);
    m["IsExist"] = Method<CArgs::kT, CResult::kBool>(SetIsExist);
}

// The vector offers fewer methods than the list: with no erase, front, back or IsExist here,
// looking up those names for a vector finds nothing.
void RegisterVectorMethods() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    CBuiltinMap& m = VectorMap();
    m["size"] = Method<CArgs::kNone, CResult::kInt>(Size<CScriptVector>);
    m["resize"] = Method<CArgs::kInt, CResult::kVoid>(VectorResize);
    m["push_back"] = Method<CArgs::kT, CResult::kVoid>(PushBack<CScriptVector>);
    m["clear"] = Method<CArgs::kNone, CResult::kVoid>(Clear<CScriptVector>);
    m["at"] = Method<CArgs::kInt, CResult::kT>(VectorAt);
}

// Registers before answering, so the table is filled whichever lookup comes first; the other three
// getters do the same.
const CBuiltinMap& GetListMethods() {
    RegisterListMethods();
    return ListMap();
}
const CBuiltinMap& GetMapMethods() {
    RegisterMapMethods();
    return MapMap();
}
const CBuiltinMap& GetSetMethods() {
    RegisterSetMethods();
    return SetMap();
}
const CBuiltinMap& GetVectorMethods() {
    RegisterVectorMethods();
    return VectorMap();
}

// Null for a code that is not a container and for an unknown name. The table owns the method
// found, so the caller must not delete it.
const CBuiltinFunction* FindContainerMethod(int32_t containerCode, const std::string& name) {
    const CBuiltinMap* methods = nullptr;
    switch (containerCode) {
    case kTypeVector: methods = &GetVectorMethods(); break;
    case kTypeList: methods = &GetListMethods(); break;
    case kTypeSet: methods = &GetSetMethods(); break;
    case kTypeMap: methods = &GetMapMethods(); break;
    default: return nullptr;
    }
    auto it = methods->find(name);
    return it == methods->end() ? nullptr : it->second.get();
}

// Gives the bare call for use with a CArgumentView. Neither this nor Call checks argument types,
// so CheckArgs has to be run beforehand.
CDirectMethod FindContainerDirectMethod(int32_t containerCode, const std::string& name) {
    // Every entry of the container tables is a CContainerMethod.
    const auto* method = static_cast<const CContainerMethod*>(FindContainerMethod(containerCode, name));
    // A null method stays null through the cast, so testing it afterwards still catches an unknown
    // name or code.
    return method ? method->Direct() : nullptr;
}

// The container's static type goes along as the receiver, from which Check takes the element
// types: for a list of ints, "front" reports int.
void GetListMethodResultType(CTypeInfo& result, const std::string& name,
                             const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo& container) {
    GetBuiltinResultType(name, GetListMethods(), result, argumentTypes, &container);
}
void GetMapMethodResultType(CTypeInfo& result, const std::string& name,
                            const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo& container) {
    GetBuiltinResultType(name, GetMapMethods(), result, argumentTypes, &container);
}
void GetSetMethodResultType(CTypeInfo& result, const std::string& name,
                            const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo& container) {
    GetBuiltinResultType(name, GetSetMethods(), result, argumentTypes, &container);
}
void GetVectorMethodResultType(CTypeInfo& result, const std::string& name,
                               const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo& container) {
    GetBuiltinResultType(name, GetVectorMethods(), result, argumentTypes, &container);
}

// Passes this as the context that Self casts back to the class, so the table must be the one for
// this very class; with another container's table the casts would be wrong. The same holds for the
// three below.
void CScriptVector::CallMethod(CVariant& result, const CFunctionRef& call) {
    CallBuiltinByName(GetVectorMethods(), result, this, call);
}
void CScriptList::CallMethod(CVariant& result, const CFunctionRef& call) {
    CallBuiltinByName(GetListMethods(), result, this, call);
}
void CScriptSet::CallMethod(CVariant& result, const CFunctionRef& call) {
    CallBuiltinByName(GetSetMethods(), result, this, call);
}
void CScriptMap::CallMethod(CVariant& result, const CFunctionRef& call) {
    CallBuiltinByName(GetMapMethods(), result, this, call);
}
