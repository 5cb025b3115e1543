#include "script/value/CLocalScopes.h"

#include "core/CBinaryStream.h"
#include "core/ErrorBox.h"
#include "script/value/StoredForm.h"

namespace {
constexpr int kSourceScopes = 20750;
// Closed slots kept beyond the live ones; deeper recursion frees the rest.
constexpr size_t kSpareSlots = 256;
// The by-name count of a frame read from its stored form: no compiled
// declaration's parameter count reaches it.
constexpr int32_t kRestoredFrame = 1 << 30;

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

uint64_t NewSlotEntryId() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

CLocalScopes::CLocalScopes(const CLocalScopes& other) { *this = other; }

CLocalScopes& CLocalScopes::operator=(const CLocalScopes& other) {
    if (this == &other) return *this;
    CloseSlots(0);
    m_blocks = other.m_blocks;
    m_functions = other.m_functions;
    m_opened = other.m_opened;
    for (int32_t i = 0; i < other.m_live; ++i) {
        if (static_cast<size_t>(i) == m_slots.size()) m_slots.push_back(std::make_unique<CLocalSlot>());
        *m_slots[static_cast<size_t>(i)] = *other.m_slots[static_cast<size_t>(i)];
    }
    m_refs.resize(m_slots.size());
    for (size_t i = 0; i < m_slots.size(); ++i) m_refs[i] = {0, m_slots[i].get()};
    m_live = other.m_live;
    for (int32_t i = 0; i < m_live; ++i) RefreshRef(i);
    m_stats = other.m_stats;
    SyncBase();
    return *this;
}

void CLocalScopes::PushFunction() {
    if (m_opened) {
        m_opened = false;
        return;
    }
    m_functions.push_back({m_live, static_cast<int32_t>(m_blocks.size())});
    SyncBase();
    PushBlockMark(-1);
}

void CLocalScopes::MarkFunctionScopeOpened() {
    if (m_opened) ThrowInternal(221);
    m_opened = true;
}

void CLocalScopes::PopFunction() {
    if (m_functions.empty()) ThrowInternal(153);
    if (!HasOpenBlock()) ThrowInternal(190);
    // Every block of the call ends with it, including any tagged below -1.
    const CFunctionMark function = m_functions.back();
    CloseSlots(function.firstSlot);
    m_blocks.resize(static_cast<size_t>(function.firstBlock));
    m_functions.pop_back();
    SyncBase();
}

void CLocalScopes::PushBlockMark(int32_t tag) { m_blocks.push_back({tag, m_live}); }

void CLocalScopes::PushBlock(int32_t tag) {
    if (m_functions.empty()) ThrowInternal(168);
    PushBlockMark(tag);
}

void CLocalScopes::PopBlock(int32_t tag) {
    if (m_functions.empty()) ThrowInternal(183);
    if (!HasOpenBlock()) ThrowInternal(190);
    const int32_t firstBlock = m_functions.back().firstBlock;
    while (static_cast<int32_t>(m_blocks.size()) > firstBlock && m_blocks.back().tag >= tag) {
        CloseSlots(m_blocks.back().first);
        m_blocks.pop_back();
    }
}

void CLocalScopes::CloseSlots(int32_t first) {
    while (m_live > first) {
        CLocalSlot& slot = *m_slots[static_cast<size_t>(--m_live)];
        m_refs[static_cast<size_t>(m_live)].entry = 0;
        if (slot.hides >= 0 && --m_slots[static_cast<size_t>(slot.hides)]->hiddenBy == 0) RefreshRef(slot.hides);
        slot.hides = -1;
        slot.hiddenBy = 0;
        // An object the value holds ends now, as it would with the variable;
        // a plain value stays, so the next declaration overwrites it in place.
        // Whoever takes the slot again sets name, type and value.
        CVariant& value = slot.variable.Value();
        if (value.GetCode() >= kTypeCommand) value.Clear();
    }
    if (m_slots.size() > static_cast<size_t>(m_live) + kSpareSlots) {
        m_slots.resize(static_cast<size_t>(m_live) + kSpareSlots);
        m_refs.resize(m_slots.size());
    }
}

CLocalSlot& CLocalScopes::TakeNextSlot() {
    if (static_cast<size_t>(m_live) == m_slots.size()) {
        m_slots.push_back(std::make_unique<CLocalSlot>());
        m_refs.push_back({0, m_slots.back().get()});
    }
    return *m_slots[static_cast<size_t>(m_live++)];
}

CLocalSlot* CLocalScopes::SlotInTop(const std::string& name) {
    const int32_t at = SlotIndexInTop(name);
    return at < 0 ? nullptr : m_slots[static_cast<size_t>(at)].get();
}

int32_t CLocalScopes::SlotIndexInTop(const std::string& name) {
    if (m_functions.empty()) ThrowInternal(62);
    if (!HasOpenBlock()) return -1;
    // Declared in this block already: the same slot. Else the variable of
    // that name an outer block of the call shows is hidden from now on.
    const int32_t found = IndexOf(name);
    if (found >= 0 && found >= m_blocks.back().first) return found;
    const int32_t hides = found >= 0 && m_slots[static_cast<size_t>(found)]->hiddenBy == 0 ? found : -1;
    CLocalSlot& slot = TakeNextSlot();
    // A spare keeps its last name: a loop body or a recursive call declares
    // the same names in the same slots again. It keeps its identity too when
    // the name is the same (a slot answers an identity only while it is the
    // visible variable of that identity's name), so the parameters a call
    // declares by name answer by slot from the second call on.
    if (!SameText(slot.name, name)) {
        slot.name = name;
        slot.key = CNameKey(name);
        slot.entry = 0;
    }
    slot.hides = hides;
    slot.hiddenBy = 0;
    if (hides >= 0) Hide(hides);
    RefreshRef(m_live - 1);
    ++m_functions.back().byName;
    return m_live - 1;
}

void CLocalScopes::DeclareAt(const CSlotPlace& place, const std::string& name, CTypedVariable&& variable) {
    CTypedVariable* slot = DeclareSlotAt(place, name);
    if (!slot) return;
    slot->Type() = std::move(variable.Type());
    slot->Value() = std::move(variable.Value());
}

CTypedVariable* CLocalScopes::DeclareSlotAt(const CSlotPlace& place, const std::string& name) {
    if (m_functions.empty()) ThrowInternal(62);
    const CFunctionMark& function = m_functions.back();
    int32_t at = -1;
    if (function.byName == place.parameterSlots && m_live - function.firstSlot == place.index && HasOpenBlock()) {
        // The frame holds exactly what the compiler saw here, so the variable
        // hidden is the one the compiler found, still unhidden.
        int32_t hides = -1;
        bool inStep = true;
        if (place.hides >= 0) {
            hides = function.firstSlot + place.hides;
            inStep = hides < m_live && m_slots[static_cast<size_t>(hides)]->hiddenBy == 0 &&
                     SameText(m_slots[static_cast<size_t>(hides)]->name, name);
        }
        if (inStep) {
            CLocalSlot& slot = TakeNextSlot();
            if (slot.entry != place.entry && !SameText(slot.name, name)) {
                slot.name = name;
                slot.key = CNameKey(name);
            }
            slot.hides = hides;
            slot.hiddenBy = 0;
            if (hides >= 0) Hide(hides);
            at = m_live - 1;
            ++m_stats.slotDeclares;
        }
    }
    if (at < 0) {
        at = SlotIndexInTop(name);
        if (at < 0) return nullptr;
        ++m_stats.nameDeclares;
    }
    CLocalSlot& slot = *m_slots[static_cast<size_t>(at)];
    slot.entry = place.entry;
    RefreshRef(at);
    return &slot.variable;
}

void CLocalScopes::DeclareCompiled(const std::string& name, const CTypedVariable& variable, uint64_t entry,
                                   CSlotPlace& place) {
    const int32_t at = SlotIndexInTop(name);
    if (at < 0) ThrowInternal(93);
    CLocalSlot& slot = *m_slots[static_cast<size_t>(at)];
    slot.variable.Assign(variable);
    slot.entry = entry;
    RefreshRef(at);
    place.entry = entry;
    place.index = at - m_base;
    place.hides = slot.hides >= 0 ? slot.hides - m_base : -1;
    place.hidesEntry = slot.hides >= 0 ? m_slots[static_cast<size_t>(slot.hides)]->entry : 0;
}

const CLocalSlot* CLocalScopes::FindSlotOf(const std::string& name, int32_t& index) const {
    const int32_t at = IndexOf(name);
    if (at < 0) return nullptr;
    index = at - m_base;
    return m_slots[static_cast<size_t>(at)].get();
}

CTypedVariable* CLocalScopes::FindForSlot(const std::string& name, const CNameKey& key, CSlotHint& hint,
                                          uint64_t entry, int32_t index) {
    ++m_stats.nameFinds;
    CTypedVariable* variable = Find(name, key, hint);
    if (!variable) return nullptr;
    const int32_t at = m_base + index;
    if (index >= 0 && at < m_live && &m_slots[static_cast<size_t>(at)]->variable == variable) {
        // Found by name, so unhidden and of that name: the slot answers for
        // the declaration from now on.
        m_slots[static_cast<size_t>(at)]->entry = entry;
        RefreshRef(at);
    }
    return variable;
}

void CLocalScopes::Declare(const std::string& name, const CTypedVariable& variable) {
    if (CLocalSlot* slot = SlotInTop(name)) slot->variable.Assign(variable);
}

void CLocalScopes::Declare(const std::string& name, CTypedVariable&& variable) {
    CLocalSlot* slot = SlotInTop(name);
    if (!slot) return;
    slot->variable.Type() = std::move(variable.Type());
    slot->variable.Value() = std::move(variable.Value());
}

void CLocalScopes::DeclareArgument(const std::string& name, const CTypeInfo& declared, const CVariant& value) {
    CLocalSlot* slot = SlotInTop(name);
    if (!slot) return;
    // A variant parameter stays variant: the body may store any value in it.
    slot->variable.Type() = declared.GetCode() == kTypeVariant ? declared : value.GetType();
    slot->variable.Value().Assign(value);
}

void CLocalScopes::DeclareArgument(const std::string& name, const CTypeInfo& declared, CVariant&& value) {
    CLocalSlot* slot = SlotInTop(name);
    if (!slot) return;
    slot->variable.Type() = declared.GetCode() == kTypeVariant ? declared : value.GetType();
    slot->variable.Value() = std::move(value);
}

bool CLocalScopes::IsDeclaredInTop(const std::string& name) const {
    if (!HasOpenBlock()) return false;
    for (int32_t i = m_live - 1; i >= m_blocks.back().first; --i) {
        if (SameText(m_slots[static_cast<size_t>(i)]->name, name)) return true;
    }
    return false;
}

int32_t CLocalScopes::IndexOf(const std::string& name) const {
    if (m_functions.empty()) return -1;
    for (int32_t i = m_live - 1; i >= m_base; --i) {
        if (SameText(m_slots[static_cast<size_t>(i)]->name, name)) return i;
    }
    return -1;
}

CTypedVariable* CLocalScopes::Find(const std::string& name) {
    const int32_t at = IndexOf(name);
    return at < 0 ? nullptr : &m_slots[static_cast<size_t>(at)]->variable;
}

CTypedVariable* CLocalScopes::FindRemembered(const std::string& name, CSlotHint& hint) {
    if (m_functions.empty()) return nullptr;
    const int32_t remembered = m_base + hint.Get();
    if (remembered >= m_base && remembered < m_live) {
        CLocalSlot& slot = *m_slots[static_cast<size_t>(remembered)];
        if (slot.hiddenBy == 0 && SameText(slot.name, name)) return &slot.variable;
    }
    const int32_t at = IndexOf(name);
    if (at < 0) return nullptr;
    hint.Set(at - m_base);
    return &m_slots[static_cast<size_t>(at)]->variable;
}

int32_t CLocalScopes::CountInnermostBlock() const {
    if (!HasOpenBlock()) return 0;
    return m_live - m_blocks.back().first;
}

void CLocalScopes::SerializeFunctionScopes(CBinaryStream& stream) {
    // Each block is stored as its tag and its variables in the layout of a
    // struct (by name); a function scope as its block count; the whole as
    // the count of function scopes, outermost first.
    // A function scope takes at least its block count.
    const int32_t count = TransferCount(stream, GetFunctionCount(), 4);
    if (stream.IsWriting()) {
        for (size_t f = 0; f < m_functions.size(); ++f) {
            const size_t firstBlock = static_cast<size_t>(m_functions[f].firstBlock);
            const size_t endBlock = f + 1 < m_functions.size() ? static_cast<size_t>(m_functions[f + 1].firstBlock)
                                                                : m_blocks.size();
            TransferCount(stream, static_cast<int32_t>(endBlock - firstBlock), 8);
            for (size_t b = firstBlock; b < endBlock; ++b) {
                int32_t tag = m_blocks[b].tag;
                stream.Transfer(tag);
                const int32_t end = b + 1 < m_blocks.size() ? m_blocks[b + 1].first : m_live;
                CScriptStruct::Members variables;
                for (int32_t i = m_blocks[b].first; i < end; ++i) {
                    const CLocalSlot& slot = *m_slots[static_cast<size_t>(i)];
                    variables[slot.name] = slot.variable;
                }
                CScriptStruct::SerializeMembers(stream, variables);
            }
        }
        return;
    }
    CloseSlots(0);
    m_blocks.clear();
    m_functions.clear();
    for (int32_t f = 0; f < count; ++f) {
        m_functions.push_back({m_live, static_cast<int32_t>(m_blocks.size())});
        SyncBase();
        // A block takes at least its tag and its variable count.
        const int32_t blocks = TransferCount(stream, 0, 8);
        for (int32_t b = 0; b < blocks; ++b) {
            int32_t tag = 0;
            stream.Transfer(tag);
            PushBlockMark(tag);
            CScriptStruct::Members variables;
            CScriptStruct::SerializeMembers(stream, variables);
            for (auto& [name, variable] : variables) {
                if (CLocalSlot* slot = SlotInTop(name)) slot->variable = std::move(variable);
            }
        }
        // Stored by name, so laid out by name: never in step with a body.
        m_functions.back().byName = kRestoredFrame;
    }
    SyncBase();
}

CTypedVariable* CLocalScopes::DeclareInPlace(const std::string& name) {
    CLocalSlot* slot = SlotInTop(name);
    return slot ? &slot->variable : nullptr;
}

CTypedVariable* CLocalScopes::DeclareParameter(const std::string& name, uint64_t entry) {
    const bool fresh = HasOpenBlock() &&
                       static_cast<int32_t>(m_blocks.size()) == m_functions.back().firstBlock + 1 &&
                       m_functions.back().byName == m_live - m_base;
    if (!fresh) return DeclareInPlace(name);
    CLocalSlot& slot = TakeNextSlot();
    if (!SameText(slot.name, name)) {
        slot.name = name;
        slot.key = CNameKey(name);
        slot.entry = 0;
    }
    if (entry != 0) slot.entry = entry;
    slot.hides = -1;
    slot.hiddenBy = 0;
    ++m_functions.back().byName;
    RefreshRef(m_live - 1);
    return &slot.variable;
}
