/*
 * Registers a handle as observer of the decor it takes and unregisters it on letting go, so the
 * decor's destruction can clear it. Decors are reached only through the installed link table, and
 * a missing entry skips that step.
 */
#include "script/value/CDecorRef.h"

#include "script/value/CFunctionRef.h"

namespace {
CDecorLink g_link;
} // namespace

void SetDecorLink(const CDecorLink& link) { g_link = link; }

CDecorRef::CDecorRef(CDecor* decor) { Attach(decor); }

CDecorRef::CDecorRef(const CDecorRef& other) : CMethodTarget(), CDecorObserver() { Attach(other.m_decor); }

CDecorRef& CDecorRef::operator=(const CDecorRef& other) {
    // Detach would null the very pointer Attach reads next.
    if (this == &other) return *this;
    Detach();
    Attach(other.m_decor);
    return *this;
}

CDecorRef::~CDecorRef() { Detach(); }

// Overwrites the pointer without unregistering, so a held decor needs Detach first.
void CDecorRef::Attach(CDecor* decor) {
    m_decor = decor;
    if (m_decor && g_link.addObserver) g_link.addObserver(m_decor, this);
}

void CDecorRef::Detach() {
    if (m_decor && g_link.removeObserver) g_link.removeObserver(m_decor, this);
    m_decor = nullptr;
}

std::string CDecorRef::GetFullName() const {
    if (!m_decor || !g_link.getFullName) return std::string();
    return g_link.getFullName(m_decor);
}

void CDecorRef::OnDecorDestroyed(CDecor* decor) {
    if (decor == m_decor) Detach();
}

void CDecorRef::CallMethod(CVariant& result, const CFunctionRef& call) {
    CallBuiltinByName(GetDecorMethods(), result, this, call);
}

const CBuiltinMap& GetDecorMethods() {
    static CBuiltinMap methods;
    static bool filled = false;
    // Before a link is installed the map returns empty but unmarked, so a later call still fills
    // it.
    if (!filled && g_link.registerMethods) {
        filled = true;
        g_link.registerMethods(methods);
    }
    return methods;
}
