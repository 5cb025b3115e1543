/*
 * Holds compiled script bodies and the classes and programs that own them. While a body compiles,
 * nodes are appended to a CCodeBlock as instructions, which take their file and line from the
 * current instruction source, and slot entries record where its variables live. FinishSlotTable
 * comes after the last append, because it works from the final instruction count. A block is then
 * found by name through its class and read by index. Its flat and compiled tables are built on
 * first use, and appending, replacing or removing an instruction deletes them.
 */
#include "script/runtime/CScriptProgram.h"

#include "core/CException.h"
#include "core/ErrorBox.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/CompiledBody.h"
#include "script/runtime/DecorPaths.h"
#include "script/runtime/FlatRegion.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {
constexpr int kSourceBlock = 20564;
constexpr int kSourceClass = 20558;
} // namespace

// Declared noreturn, so callers go straight on to use the pointer or index they have just checked.
void ThrowRuntimeInternal(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

namespace {
// Mirrors the hosts' dispatch: a non-empty path or a decor-target value
// sends the node to decors.
bool IsPlainOperand(const CVariant& operand) {
    if (operand.GetCode() == kTypeString && !operand.GetString().empty()) return false;
    return !IsDecorTargetType(operand.GetType());
}
} // namespace

namespace {
InstructionSourceFn g_instructionSource = nullptr;
} // namespace

void SetInstructionSource(InstructionSourceFn source) { g_instructionSource = source; }

void CurrentInstructionSource(const std::string*& file, int32_t& line) {
    // Cleared first, so the caller gets defined values even when no source is set.
    file = nullptr;
    line = 0;
    if (g_instructionSource) g_instructionSource(file, line);
}

namespace {
// The operand of every instruction without a label: made once and copied,
// as a compiled story page appends tens of thousands of them.
const CVariant& EmptyOperand() {
    static const CVariant empty = MakeStringVariant(std::string());
    return empty;
}
} // namespace

// The plain flag is worked out from m_operand, which is declared before m_plain and so is already
// built. Moving an instruction does not ask the source again, so it keeps the position it was made
// with.
CInstruction::CInstruction(const std::string& operand, std::unique_ptr<CCodeNode> node)
    : m_operand(operand.empty() ? EmptyOperand() : MakeStringVariant(operand)), m_node(std::move(node)),
      m_plain(IsPlainOperand(m_operand)) {
    if (g_instructionSource) g_instructionSource(m_file, m_line);
}

CInstruction::CInstruction(std::unique_ptr<CCodeNode> node) : m_operand(EmptyOperand()), m_node(std::move(node)) {
    // Every instruction made here has the same operand, so the test runs once and its answer is
    // reused.
    static const bool plain = IsPlainOperand(EmptyOperand());
    m_plain = plain;
    if (g_instructionSource) g_instructionSource(m_file, m_line);
}

CInstruction::CInstruction(const CVariant& operand, std::unique_ptr<CCodeNode> node)
    : m_operand(operand), m_node(std::move(node)), m_plain(IsPlainOperand(m_operand)) {
    if (g_instructionSource) g_instructionSource(m_file, m_line);
}

CCodeBlock::CCodeBlock() : m_resultType(kTypeVoid) {}

// The slot table and parameter entries are copied with their identities, so the two still agree in
// the copy. The built tables are not copied: they belong to one block, and the copy builds its own
// on first use.
CCodeBlock::CCodeBlock(const CCodeBlock& other)
    : m_labels(other.m_labels), m_slotTable(other.m_slotTable), m_parameterEntries(other.m_parameterEntries),
      m_resultType(other.m_resultType) {
    for (const auto& parameter : other.m_parameters) {
        m_parameters.push_back(std::make_unique<CVariableDecl>(*parameter));
    }
    m_instructions.reserve(other.m_instructions.size());
    for (const CInstruction* instruction : other.m_instructions) {
        // The constructor takes whatever source is current now, so the original position is put
        // back on the next line. Each instruction must have a node here, as Clone is called
        // without a null check.
        CInstruction& copy = Emplace(CInstruction(instruction->GetOperand(), instruction->GetNode()->Clone()));
        copy.SetSource(instruction->GetSourceFile(), instruction->GetSourceLine());
    }
}

CInstruction* CCodeBlock::TakeSlot() {
    // The index grows before a slot is handed out, so the caller's push_back cannot fail and leave
    // a constructed instruction that nobody destroys.
    if (m_instructions.size() == m_instructions.capacity()) {
        m_instructions.reserve(std::max<size_t>(8, m_instructions.size() * 2));
    }
    if (m_chunkRoom == 0) {
        constexpr size_t kFirstChunk = 4, kLargestChunk = 256;
        // The chunk size follows the instruction count: with no removals the chunks hold 4, 4, 8,
        // 16 and so on, up to 256. Older chunks stay where they are, so pointers to instructions
        // survive growth.
        const size_t count = std::clamp(m_instructions.size(), kFirstChunk, kLargestChunk);
        m_chunks.push_back(std::make_unique_for_overwrite<std::byte[]>(count * sizeof(CInstruction)));
        m_chunkNext = reinterpret_cast<CInstruction*>(m_chunks.back().get());
        m_chunkRoom = count;
    }
    // A slot whose construction throws stays unused, as a removed one does.
    CInstruction* slot = m_chunkNext;
    ++m_chunkNext;
    --m_chunkRoom;
    return slot;
}

CInstruction& CCodeBlock::Emplace(CInstruction&& instruction) {
    CInstruction* placed = new (TakeSlot()) CInstruction(std::move(instruction));
    m_instructions.push_back(placed);
    return *placed;
}

void CCodeBlock::DestroyInstructions() {
    // Chunks are raw bytes, and freeing them runs no destructors, so each live instruction is
    // destroyed by hand before the chunks go. Removed ones have already left the index and are not
    // destroyed twice.
    for (CInstruction* instruction : m_instructions) instruction->~CInstruction();
    m_instructions.clear();
    m_chunks.clear();
    m_chunkNext = nullptr;
    m_chunkRoom = 0;
}

void CCodeBlock::Clear() {
    DropFlatTable();
    DestroyInstructions();
    m_parameters.clear();
    m_labels.clear();
    m_slotTable.clear();
    m_parameterEntries.clear();
}

void CCodeBlock::AppendNode(std::unique_ptr<CCodeNode> node) {
    DropFlatTable();
    CInstruction* placed = new (TakeSlot()) CInstruction(std::move(node));
    m_instructions.push_back(placed);
}

void CCodeBlock::AppendLabeledNode(const std::string& label, std::unique_ptr<CCodeNode> node) {
    DropFlatTable();
    Emplace(CInstruction(label, std::move(node)));
}

void CCodeBlock::AppendValue(const CVariant& value, std::unique_ptr<CCodeNode> node) {
    DropFlatTable();
    Emplace(CInstruction(value, std::move(node)));
}

void CCodeBlock::AppendInstruction(std::unique_ptr<CInstruction> instruction) {
    DropFlatTable();
    Emplace(std::move(*instruction));
}

void CCodeBlock::AppendBlock(CCodeBlock& other) {
    // Appending a block to itself would add to the list being walked and then destroy the result.
    if (&other == this) return;
    DropFlatTable();
    other.DropFlatTable();
    // Taken before the move, while the count is still the position of the first appended
    // instruction. With 10 instructions here, an entry living from 2 to 5 in the other block
    // becomes 12 to 15, and an open end of -1 stays open.
    const int32_t offset = GetInstructionCount();
    for (CInstruction* instruction : other.m_instructions) Emplace(std::move(*instruction));
    // The moved-from instructions are still objects in the other block's chunks and need their
    // destructors run.
    other.DestroyInstructions();
    for (CSlotEntry& entry : other.m_slotTable) {
        entry.begin += offset;
        if (entry.end >= 0) entry.end += offset;
        m_slotTable.push_back(std::move(entry));
    }
    other.m_slotTable.clear();
}

void CCodeBlock::CloseSlotEntries(size_t first, int32_t end) {
    for (size_t i = first; i < m_slotTable.size(); ++i) {
        // Entries of inner blocks that closed earlier keep their own end: one ended at 7 stays at
        // 7 when the outer block closes at 12.
        if (m_slotTable[i].end < 0) m_slotTable[i].end = end;
    }
}

void CCodeBlock::FinishSlotTable() {
    const int32_t count = GetInstructionCount();
    for (CSlotEntry& entry : m_slotTable) {
        // The body's last instruction may have been dropped after a block
        // closed at the end.
        if (entry.end < 0 || entry.end > count) entry.end = count;
    }
    // Parameters compare equal, so the stable sort leaves them in the order they were added.
    // Locals follow by first instruction, and ties also keep their order.
    std::stable_sort(m_slotTable.begin(), m_slotTable.end(), [](const CSlotEntry& a, const CSlotEntry& b) {
        if (a.parameter != b.parameter) return a.parameter;
        return !a.parameter && a.begin < b.begin;
    });
    // Positions by identity: a body may hold tens of thousands of entries.
    std::unordered_map<uint64_t, int32_t> positions;
    // Built after the sort, because `hides` is a position in the ordered table. An entry that
    // hides nothing, or whose hidden entry is not in this table, gets -1.
    positions.reserve(m_slotTable.size());
    for (size_t i = 0; i < m_slotTable.size(); ++i) positions.emplace(m_slotTable[i].id, static_cast<int32_t>(i));
    for (CSlotEntry& entry : m_slotTable) {
        const auto found = entry.hidesId != 0 ? positions.find(entry.hidesId) : positions.end();
        entry.hides = found != positions.end() ? found->second : -1;
    }
    FindParameterEntries();
}

// All or nothing: one duplicate name or mismatched entry leaves the list empty, and arguments are
// bound by name for the whole call.
void CCodeBlock::FindParameterEntries() {
    m_parameterEntries.clear();
    const size_t count = m_parameters.size();
    // Also keeps the lookup by parameter position below inside the table.
    if (count > m_slotTable.size()) return;
    std::vector<uint64_t> entries(count, 0);
    for (size_t p = 0; p < count; ++p) {
        for (size_t q = 0; q < p; ++q) {
            if (m_parameters[q]->name == m_parameters[p]->name) return;
        }
        // The table is ordered parameters first, each at its own index.
        const CSlotEntry& entry = m_slotTable[p];
        if (!entry.parameter || entry.id == 0 || entry.index != static_cast<int32_t>(p) ||
            entry.name != m_parameters[p]->name) {
            return;
        }
        entries[p] = entry.id;
    }
    m_parameterEntries = std::move(entries);
}

// Does nothing on an empty block. Slot entries are left alone, so one may end past the new count
// until FinishSlotTable cuts it back: an end of 10 with 9 instructions becomes 9.
void CCodeBlock::RemoveLast() {
    DropFlatTable();
    if (m_instructions.empty()) return;
    m_instructions.back()->~CInstruction();
    m_instructions.pop_back();
}

void CCodeBlock::SetSourceAt(int32_t index, const std::string* file, int32_t line) {
    if (index < 0) ThrowRuntimeInternal(kSourceBlock, 105);
    if (index >= GetInstructionCount()) ThrowRuntimeInternal(kSourceBlock, 108);
    m_instructions[static_cast<size_t>(index)]->SetSource(file, line);
}

void CCodeBlock::ReplaceInstruction(int32_t index, std::unique_ptr<CCodeNode> node) {
    if (index < 0) ThrowRuntimeInternal(kSourceBlock, 105);
    if (index >= GetInstructionCount()) ThrowRuntimeInternal(kSourceBlock, 108);
    DropFlatTable();
    CInstruction& old = *m_instructions[static_cast<size_t>(index)];
    CInstruction replacement(std::string(), std::move(node));
    // Keeps the position of the replaced placeholder, not that of the line being compiled now.
    replacement.SetSource(old.GetSourceFile(), old.GetSourceLine());
    // Assigned in place, so the address and every index and label stay valid, while the old node
    // is destroyed.
    old = std::move(replacement);
}

CCodeBlock::~CCodeBlock() {
    DropFlatTable();
    DestroyInstructions();
}

namespace {
// Guards the building of every block's flat regions (rare: once per block).
std::mutex g_flatBuild;
} // namespace

const CFlatTable& CCodeBlock::BuildFlatTable() const {
    const std::lock_guard<std::mutex> lock(g_flatBuild);
    // Another thread may have built the table while this one waited for the lock, so it is looked
    // up again. The release store below pairs with the acquire load in GetFlatTable, so a reader
    // that sees the pointer sees a complete table.
    if (const CFlatTable* table = m_flat.load(std::memory_order_acquire)) return *table;
    const CFlatTable* table = new CFlatTable(*this);
    m_flat.store(table, std::memory_order_release);
    return *table;
}

const CCompiledBody& CCodeBlock::BuildCompiledBody() const {
    // The same mutex serves both kinds of table and is not recursive, so building one must not ask
    // for another that is not built yet.
    const std::lock_guard<std::mutex> lock(g_flatBuild);
    if (const CCompiledBody* body = m_body.load(std::memory_order_acquire)) return *body;
    const CCompiledBody* body = new CCompiledBody(*this);
    m_body.store(body, std::memory_order_release);
    return *body;
}

// References handed out by GetFlatTable and GetCompiledBody end here, so a block must not be
// changed while one is in use.
void CCodeBlock::DropBuiltTables() {
    if (m_flat.load(std::memory_order_relaxed)) delete m_flat.exchange(nullptr, std::memory_order_acq_rel);
    if (m_body.load(std::memory_order_relaxed)) delete m_body.exchange(nullptr, std::memory_order_acq_rel);
}

void CCodeBlock::FailNegativeIndex() { ThrowRuntimeInternal(kSourceBlock, 159); }

void CCodeBlock::AddParameter(const std::string& name, const CTypeInfo& type) {
    m_parameters.push_back(std::make_unique<CVariableDecl>(name, type));
    // The list no longer matches the parameters, so binding falls back to names until the slot
    // table is finished again.
    m_parameterEntries.clear();
}

int32_t CCodeBlock::FindLabel(const std::string& name) const {
    auto it = m_labels.find(name);
    // Index 0 is a valid target, so an unknown label gives -1.
    return it == m_labels.end() ? -1 : it->second;
}

void CCodeBlock::CheckCallArgs(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes) const {
    if (argumentTypes.size() != m_parameters.size()) throw CException_Operate();
    for (size_t i = 0; i < argumentTypes.size(); ++i) {
        const CTypeInfo& declared = m_parameters[i]->variable.GetType();
        if (declared.GetCode() != kTypeVariant && !CTypeInfo::IsSame(declared, argumentTypes[i])) {
            throw CException_Operate();
        }
    }
    // Written only after every argument has passed; on a throw the caller's result is untouched.
    result = m_resultType;
}

namespace {
// An entry without a block is copied as one, so its name still exists in the target.
void CopyBlockMap(CBlockMap& target, const CBlockMap& source) {
    for (const auto& [name, block] : source) {
        target[name] = block ? std::make_unique<CCodeBlock>(*block) : nullptr;
    }
}

const CCodeBlock* FindBlock(const CBlockMap& map, const std::string& name) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second.get();
}
} // namespace

CScriptClass& CScriptClass::operator=(const CScriptClass& other) {
    // Clear would otherwise destroy the very blocks about to be copied.
    if (this == &other) return *this;
    Clear();
    CopyBlockMap(m_methods, other.m_methods);
    CopyBlockMap(m_functions, other.m_functions);
    m_members.Assign(other.m_members);
    return *this;
}

void CScriptClass::Clear() {
    m_methods.clear();
    m_functions.clear();
    m_members.GetMembers().clear();
}

const CCodeBlock* CScriptClass::FindMethod(const std::string& name) const { return FindBlock(m_methods, name); }

const CCodeBlock* CScriptClass::FindFunction(const std::string& name) const {
    return FindBlock(m_functions, name);
}

// An unknown method is fatal, but an index at or past the end gives null, as GetInstruction does.
const CInstruction* CScriptClass::GetMethodInstruction(const std::string& method, int32_t index) const {
    const CCodeBlock* block = FindMethod(method);
    if (!block) ThrowRuntimeInternal(kSourceClass, 48);
    return block->GetInstruction(index);
}

// The reference stays valid while other names are added, as std::map does not move its entries.
std::unique_ptr<CCodeBlock>& NameMapAt(CBlockMap& map, const std::string& name) { return map[name]; }

CScriptClass* CScriptProgram::FindClassType(const std::string& name) const {
    auto it = m_classTypes.find(name);
    return it == m_classTypes.end() ? nullptr : it->second.get();
}

void CScriptProgram::SetModuleAlias(const CPath& path, const std::string& name) {
    // Setting a name again replaces its path, and a pointer from FindModuleAlias to the old one is
    // then dead.
    m_aliases[name] = std::make_unique<CPath>(path);
}

const CPath* CScriptProgram::FindModuleAlias(const std::string& name) const {
    auto it = m_aliases.find(name);
    return it == m_aliases.end() ? nullptr : it->second.get();
}

// With CScriptHostBase, a path already in its program table returns at once, so two aliases of one
// file compile it only once.
void CScriptProgram::LoadModulePrograms(CScriptHost& host) const {
    for (const auto& [name, path] : m_aliases) {
        if (path) host.LoadProgram(*path);
    }
}
