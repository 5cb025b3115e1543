#pragma once
#include "core/CPath.h"
#include "core/Easing.h"
#include "script/runtime/CCodeNode.h"
#include "script/value/CCommand.h"
#include "script/value/CVariant.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CAdvScriptNode;
class CExpression;

// The node kind of every story executor.
constexpr ENodeKind kAdvExecutorKind = ENodeKind::kAdvExecutor;

// The identity of a story executor class: the high bit marks the family, so
// no engine node shares one.
constexpr int32_t AdvClassId(int32_t number) { return static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(number)); }

enum : int32_t {
    kAdvSelectItem = AdvClassId(2),
    kAdvPageStart = AdvClassId(3),
    kAdvPageEnd = AdvClassId(4),
    kAdvCallHook = AdvClassId(8),
    kAdvSelect = AdvClassId(9),
    kAdvSoundPlay = AdvClassId(11),
    kAdvFlipBegin = AdvClassId(12),
    kAdvFlipStart = AdvClassId(13),
    kAdvFlipSkip = AdvClassId(14),
    kAdvBackSet = AdvClassId(15),
    kAdvCharSet = AdvClassId(16),
    kAdvSpriteSet = AdvClassId(17),
    kAdvBackAction = AdvClassId(18),
    kAdvCharAction = AdvClassId(19),
    kAdvSpriteAction = AdvClassId(20),
    kAdvNodeEffect = AdvClassId(21),
    kAdvClearField = AdvClassId(22),
    kAdvText = AdvClassId(23),
    kAdvMessage = AdvClassId(24),
    kAdvFace = AdvClassId(26),
    kAdvBalloon = AdvClassId(27),
    kAdvLogBorder = AdvClassId(28),
    kAdvLogText = AdvClassId(29),
    kAdvLogTitle = AdvClassId(30),
    kAdvClearHook = AdvClassId(31),
    kAdvActionBegin = AdvClassId(34),
    kAdvActionSkip = AdvClassId(35),
    kAdvLabel = AdvClassId(37),
    kAdvLogClear = AdvClassId(38),
};

// The support script every hook, select item and page marker call lives in.
constexpr const char* kAdvSupportScript = "ZELSysMain\\Script\\AdventureSub.txt";
// The support script as one path for every call and hook: the program
// table knows a path body again without working out its key, so sharing
// it spares each call that work (made anew when the base folder changes).
const CPath& AdvSupportPath();
// The same for any path: `kept` holds the body and the base folder it was
// made under.
struct CAdvKeptPath {
    std::string base;
    CPath path;
};
const CPath& AdvKeptPath(CAdvKeptPath& kept, const char* text);

// A named effect of the directives: the function (the command's name) in
// `script`, with the command's parameters as its default arguments.
struct CAdvEffect {
    CPath script;
    CCommand call;
};
using CAdvEffectTable = std::map<std::string, CAdvEffect>;

// One line of a page dump: the fields of an executor, in order, as
// name=value separated by blanks. Texts are quoted as written (CP932).
class CAdvFieldWriter {
public:
    void Text(const char* name, const std::string& value);
    void Int(const char* name, int64_t value);
    void Float(const char* name, double value);
    void Color(const char* name, uint32_t argb);
    void Value(const char* name, const CVariant& value);
    void Command(const char* name, const CCommand& value);
    void Path(const char* name, const CPath& value);
    void List(const char* name, const std::vector<std::string>& values);
    void Easing(const char* name, EasingFunction easing);
    void Expression(const char* name, const CExpression& value);
    const std::string& GetText() const { return m_text; }

private:
    void Begin(const char* name);
    std::string m_text;
};

// The base of the story executors: compiled nodes of kind 47 that sit in a
// page like any instruction. The script node runs a fresh clone of each
// that keeps anything of a run (the node in the page never changes, so a
// page runs any number of times): Execute once, Update every frame while it
// is the node's current executor, Finish before the node drops it.
class CAdvInstruction : public CCodeNode {
public:
    // Executors come from a pool of their own (AdvExecutorPool.cpp): pages
    // hold them by the hundred thousand and a replay clones one for every
    // instruction it passes.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    std::unique_ptr<CCodeNode> Clone() const final { return CloneExecutor(); }
    ENodeKind Kind() const final { return kAdvExecutorKind; }

    using CCodeNode::Execute;
    virtual void Execute(CAdvScriptNode& node) = 0;
    virtual void Update(CAdvScriptNode& node, uint32_t milliseconds) { (void)node, (void)milliseconds; }
    // Whether Update has nothing to do from frame to frame, so the node may
    // rest while this executor is its current one.
    virtual bool IsAtRest() const { return true; }
    virtual void Finish(CAdvScriptNode& node) { (void)node; }
    // Builds what a set or a message recorded while a loaded play was
    // fast-forwarded (see CAdvScriptNode::DeferFigureSet and DeferLine);
    // nothing for other executors.
    virtual void ApplyDeferred(CAdvScriptNode& node) { (void)node; }
    // While a loaded play is fast-forwarded, an executor that only records
    // itself does so from the page's own copy, without a clone of its own:
    // true when it did (the node then runs no clone).
    virtual bool RecordWhileFastForwarding(CAdvScriptNode& node) const {
        (void)node;
        return false;
    }

    // An executor whose run keeps nothing in it (no Update, rest or Finish
    // of its own, no field it changes) runs as the page's own copy: the node
    // keeps no current executor for it and spends no clone. True when it ran.
    virtual bool RunInPlace(CAdvScriptNode& node) const {
        (void)node;
        return false;
    }

    // A deep copy (paths share their body).
    virtual std::unique_ptr<CAdvInstruction> CloneExecutor() const = 0;
    // The class's name and fields, for page dumps.
    virtual const char* GetClassName() const = 0;
    virtual void DescribeFields(CAdvFieldWriter& writer) const = 0;
};

// The class id, name and clone of an executor class.
template <class T, int32_t Id>
class CAdvExecutorOf : public CAdvInstruction {
public:
    static constexpr int32_t kClassId = Id;
    int32_t ClassId() const override { return Id; }
    std::unique_ptr<CAdvInstruction> CloneExecutor() const override {
        static_assert(alignof(T) <= 16, "the executor pool aligns blocks to 16 bytes");
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

// An executor class `T` (on `Base`) whose run keeps nothing: `T::Run`, a
// const member, is both its Execute and its run in place.
template <class T, class Base>
class CAdvRunInPlace : public Base {
public:
    using Base::Base;
    void Execute(CAdvScriptNode& node) final { static_cast<const T&>(*this).Run(node); }
    bool RunInPlace(CAdvScriptNode& node) const final {
        static_cast<const T&>(*this).Run(node);
        return true;
    }
};
