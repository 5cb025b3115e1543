#include "script/value/CLocalScopes.h"

#include "core/CBinaryStream.h"
#include "core/ErrorBox.h"
#include "script/value/StoredForm.h"

#include <atomic>

namespace {
constexpr int kSourceScopes = 20750;

// Names are short: a plain loop beats a call to memcmp.
bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

[[noreturn]] void ThrowInternal(int line) {
    ThrowFatalError(kSourceScopes, line, 0, "Internal Error", "内部で不正な処理を行いました");
}
} // namespace

void CBlockScope::Serialize(CBinaryStream& stream) {
    stream.Transfer(m_tag);
    CScriptStruct::SerializeMembers(stream, m_variables);
}

void CFunctionScope::Serialize(CBinaryStream& stream) {
    // A block takes at least its tag and its variable count.
    const int32_t count = TransferCount(stream, static_cast<int32_t>(m_blocks.size()), 8);
    if (stream.IsReading()) {
        m_blocks.clear();
        for (int32_t i = 0; i < count; ++i) {
            auto block = std::make_unique<CBlockScope>();
            block->Serialize(stream);
            m_blocks.push_back(std::move(block));
        }
        return;
    }
    for (auto& block : m_blocks) block->Serialize(stream);
}

uint64_t CLocalScopes::NextGeneration() {
    // Scripts run on one thread; the counter is atomic only so that scopes
    // made elsewhere (a compile on another thread) never share a number.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

CLocalScopes::CLocalScopes(const CLocalScopes& other) { *this = other; }

CLocalScopes& CLocalScopes::operator=(const CLocalScopes& other) {
    if (this == &other) return *this;
    std::vector<std::unique_ptr<CFunctionScope>> copy;
    for (const auto& function : other.m_functions) {
        auto scope = std::make_unique<CFunctionScope>();
        for (const auto& block : function->Blocks()) {
            scope->Blocks().push_back(std::make_unique<CBlockScope>(*block));
        }
        copy.push_back(std::move(scope));
    }
    m_functions = std::move(copy);
    m_opened = other.m_opened;
    ForgetFound();
    return *this;
}

void CLocalScopes::PushFunction() {
    ForgetFound();
    if (m_opened) {
        m_opened = false;
        return;
    }
    if (m_spareFunctions.empty()) {
        m_functions.push_back(std::make_unique<CFunctionScope>());
    } else {
        m_functions.push_back(std::move(m_spareFunctions.back()));
        m_spareFunctions.pop_back();
    }
    PushBlock(-1);
}

void CLocalScopes::MarkFunctionScopeOpened() {
    if (m_opened) ThrowInternal(221);
    m_opened = true;
}

void CLocalScopes::PopFunction() {
    if (m_functions.empty()) ThrowInternal(153);
    ForgetFound();
    PopBlock(-1);
    std::unique_ptr<CFunctionScope> closed = std::move(m_functions.back());
    m_functions.pop_back();
    // A block tagged below -1 never comes from PushFunction; such a scope is
    // dropped instead of reused.
    if (closed->Blocks().empty()) m_spareFunctions.push_back(std::move(closed));
}

void CLocalScopes::PushBlock(int32_t tag) {
    if (m_functions.empty()) ThrowInternal(168);
    if (m_spareBlocks.empty()) {
        Innermost()->Blocks().push_back(std::make_unique<CBlockScope>(tag));
        return;
    }
    std::unique_ptr<CBlockScope> block = std::move(m_spareBlocks.back());
    m_spareBlocks.pop_back();
    block->Reopen(tag);
    Innermost()->Blocks().push_back(std::move(block));
}

void CLocalScopes::PopBlock(int32_t tag) {
    if (m_functions.empty()) ThrowInternal(183);
    auto& blocks = Innermost()->Blocks();
    if (blocks.empty()) ThrowInternal(190);
    while (!blocks.empty() && blocks.back()->GetTag() >= tag) {
        std::unique_ptr<CBlockScope> closed = std::move(blocks.back());
        blocks.pop_back();
        // A new empty block shadows nothing, but a closed one takes its
        // variables with it.
        if (!closed->Variables().empty()) ForgetFound();
        CloseVariables(closed->Variables());
        m_spareBlocks.push_back(std::move(closed));
    }
}

void CLocalScopes::CloseVariables(CScriptStruct::Members& variables) {
    while (!variables.empty()) {
        CScriptStruct::Members::node_type entry = variables.extract(variables.begin());
        if (m_spareEntries.size() >= kSpareEntries) continue; // the entry goes with its value
        // An object the value holds ends now, as it would with the entry; a
        // plain value stays, so the next declaration of that kind overwrites
        // it in place. Whoever takes the entry again sets type and value.
        CVariant& value = entry.mapped().Value();
        if (value.GetCode() >= kTypeCommand) value.Clear();
        m_spareEntries.push_back(std::move(entry));
    }
}

CTypedVariable* CLocalScopes::SlotInTop(const std::string& name) {
    if (m_functions.empty()) ThrowInternal(62);
    auto& blocks = Innermost()->Blocks();
    if (blocks.empty()) return nullptr;
    ForgetFound();
    CScriptStruct::Members& variables = blocks.back()->Variables();
    auto place = variables.lower_bound(name);
    if (place != variables.end() && !variables.key_comp()(name, place->first)) return &place->second;
    if (m_spareEntries.empty()) return &variables.emplace_hint(place, name, CTypedVariable())->second;
    CScriptStruct::Members::node_type entry = std::move(m_spareEntries.back());
    m_spareEntries.pop_back();
    entry.key() = name;
    return &variables.insert(place, std::move(entry))->second;
}

void CLocalScopes::Declare(const std::string& name, const CTypedVariable& variable) {
    if (CTypedVariable* slot = SlotInTop(name)) slot->Assign(variable);
}

void CLocalScopes::Declare(const std::string& name, CTypedVariable&& variable) {
    CTypedVariable* slot = SlotInTop(name);
    if (!slot) return;
    slot->Type() = std::move(variable.Type());
    slot->Value() = std::move(variable.Value());
}

void CLocalScopes::DeclareArgument(const std::string& name, const CTypeInfo& declared, const CVariant& value) {
    CTypedVariable* slot = SlotInTop(name);
    if (!slot) return;
    // A variant parameter stays variant: the body may store any value in it.
    slot->Type() = declared.GetCode() == kTypeVariant ? declared : value.GetType();
    slot->Value().Assign(value);
}

bool CLocalScopes::IsDeclaredInTop(const std::string& name) const {
    const CFunctionScope* function = Innermost();
    if (!function || function->Blocks().empty()) return false;
    return function->Blocks().back()->Variables().count(name) != 0;
}

CTypedVariable* CLocalScopes::Find(const std::string& name) {
    for (const CFound& found : m_found) {
        if (found.variable && SameText(found.name, name)) return found.variable;
    }
    CFunctionScope* function = Innermost();
    if (!function) return nullptr;
    auto& blocks = function->Blocks();
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        auto found = (*it)->Variables().find(name);
        if (found != (*it)->Variables().end()) {
            CFound& slot = m_found[m_nextFound];
            m_nextFound = (m_nextFound + 1) % kFoundSlots;
            slot.name = name;
            slot.variable = &found->second;
            return slot.variable;
        }
    }
    return nullptr;
}

int32_t CLocalScopes::CountInnermostBlock() const {
    const CFunctionScope* function = Innermost();
    if (!function || function->Blocks().empty()) return 0;
    return static_cast<int32_t>(function->Blocks().back()->Variables().size());
}

void CLocalScopes::SerializeFunctionScopes(CBinaryStream& stream) {
    ForgetFound();
    // A function scope takes at least its block count.
    const int32_t count = TransferCount(stream, GetFunctionCount(), 4);
    if (stream.IsReading()) {
        m_functions.clear();
        for (int32_t i = 0; i < count; ++i) {
            auto function = std::make_unique<CFunctionScope>();
            function->Serialize(stream);
            m_functions.push_back(std::move(function));
        }
        return;
    }
    for (auto& function : m_functions) function->Serialize(stream);
}
