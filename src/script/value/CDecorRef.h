#pragma once
#include "script/value/CBuiltinFunction.h"
#include "script/value/ValueInterfaces.h"

#include <string>

class CDecor; // a node of the scene graph, owned by the decor library

// Told by a decor when it is taken out of its parent and when it is
// destroyed. Script handles, the kinds that follow another decor and some
// commands watch decors through this one list.
class CDecorObserver {
public:
    virtual ~CDecorObserver() = default;
    virtual void OnDecorDetaching(CDecor* decor) { (void)decor; }
    virtual void OnDecorDestroyed(CDecor* decor) = 0;
};

// How handles reach a decor. The decor library installs these when it
// starts; without them a handle only keeps its pointer and prints no name.
struct CDecorLink {
    void (*addObserver)(CDecor* decor, CDecorObserver* observer) = nullptr;
    // Removes every occurrence of the observer.
    void (*removeObserver)(CDecor* decor, CDecorObserver* observer) = nullptr;
    // The names from below the root down to the decor, joined by "/".
    std::string (*getFullName)(const CDecor* decor) = nullptr;
    // Fills the decor method map on its first use.
    void (*registerMethods)(CBuiltinMap& map) = nullptr;
};
void SetDecorLink(const CDecorLink& link);

// The payload of decor values: a handle that observes its decor and is
// cleared when the decor is destroyed, so a script never holds freed memory.
class CDecorRef : public CMethodTarget, public CDecorObserver {
public:
    explicit CDecorRef(CDecor* decor = nullptr);
    CDecorRef(const CDecorRef& other);
    CDecorRef& operator=(const CDecorRef& other);
    ~CDecorRef() override;

    CDecor* GetDecor() const { return m_decor; }
    bool IsValid() const { return m_decor != nullptr; }
    // The decor's full name, empty for a cleared handle.
    std::string GetFullName() const;

    void CallMethod(CVariant& result, const CFunctionRef& call) override;
    void OnDecorDestroyed(CDecor* decor) override;

private:
    void Attach(CDecor* decor);
    void Detach();

    CDecor* m_decor = nullptr;
};

// The decor method map, filled on first use through the installed link.
const CBuiltinMap& GetDecorMethods();
