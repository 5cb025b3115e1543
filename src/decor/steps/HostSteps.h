#pragma once
#include "core/CPath.h"
#include "script/runtime/ControlFlowNodes.h"
#include "script/value/CCommand.h"
#include "script/value/CVariant.h"

#include <string>

// "Draw": the rest of the frame is drawn and the script goes on in the next.
class CDrawStep final : public CHostStep {
public:
    static constexpr int32_t kClassId = 30002;
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CDrawStep>(); }
    int32_t ClassId() const override { return kClassId; }
    void Execute(CScriptHost& host) const override;
};

// "Request": the order is sent to the decors of the target (a path below
// the root decor, the root itself when empty, or decor handles).
class CRequestStep final : public CHostStep {
public:
    static constexpr int32_t kClassId = 30020;
    CRequestStep(CVariant target, CCommand order) : m_target(std::move(target)), m_order(std::move(order)) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CRequestStep>(m_target, m_order); }
    int32_t ClassId() const override { return kClassId; }
    void Execute(CScriptHost& host) const override;
    const CVariant& GetTarget() const { return m_target; }
    const CCommand& GetOrder() const { return m_order; }

private:
    CVariant m_target;
    CCommand m_order;
};

// "System": the order goes to the host's system handler.
class CSystemStep final : public CHostStep {
public:
    static constexpr int32_t kClassId = 30021;
    explicit CSystemStep(CCommand order) : m_order(std::move(order)) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CSystemStep>(m_order); }
    int32_t ClassId() const override { return kClassId; }
    void Execute(CScriptHost& host) const override;
    const CCommand& GetOrder() const { return m_order; }

private:
    CCommand m_order;
};

// "SetControlGroup", "PushControlGroup", "PopControlGroup": the active set
// of control groups of the host's focus manager.
class CControlGroupStep final : public CHostStep {
public:
    enum class EOperation { kSet, kPush, kPop };
    CControlGroupStep(EOperation operation, std::string groups)
        : m_operation(operation), m_groups(std::move(groups)) {}
    std::unique_ptr<CCodeNode> Clone() const override {
        return std::make_unique<CControlGroupStep>(m_operation, m_groups);
    }
    int32_t ClassId() const override;
    void Execute(CScriptHost& host) const override;
    const std::string& GetGroups() const { return m_groups; }

private:
    EOperation m_operation;
    std::string m_groups;
};

// "Focus": a comma-separated list of focus targets below the root decor,
// or a decor handle.
class CFocusStep final : public CHostStep {
public:
    static constexpr int32_t kClassId = 30035;
    explicit CFocusStep(CVariant target) : m_target(std::move(target)) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CFocusStep>(m_target); }
    int32_t ClassId() const override { return kClassId; }
    void Execute(CScriptHost& host) const override;

private:
    CVariant m_target;
};

// "ThreadCreate": a script thread calls the command's method in the program
// of the script path (the host's own class with an empty path). A named
// thread replaces the thread of that name.
class CThreadCreateStep final : public CHostStep {
public:
    static constexpr int32_t kClassId = 30042;
    CThreadCreateStep(std::string name, CPath script, CCommand call)
        : m_name(std::move(name)), m_script(std::move(script)), m_call(std::move(call)) {}
    std::unique_ptr<CCodeNode> Clone() const override {
        return std::make_unique<CThreadCreateStep>(m_name, m_script, m_call);
    }
    int32_t ClassId() const override { return kClassId; }
    void Execute(CScriptHost& host) const override;
    const std::string& GetName() const { return m_name; }
    const CPath& GetScript() const { return m_script; }
    const CCommand& GetCall() const { return m_call; }

private:
    std::string m_name;
    CPath m_script;
    CCommand m_call;
};

// "ThreadDelete" and "ThreadUpdate": every named thread matching one of the
// comma-separated "*" patterns is ended, or advanced at once by the time
// (and removed when that ends it).
class CThreadDeleteStep final : public CHostStep {
public:
    static constexpr int32_t kClassId = 30043;
    explicit CThreadDeleteStep(std::string patterns) : m_patterns(std::move(patterns)) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CThreadDeleteStep>(m_patterns); }
    int32_t ClassId() const override { return kClassId; }
    void Execute(CScriptHost& host) const override;

private:
    std::string m_patterns;
};

class CThreadUpdateStep final : public CHostStep {
public:
    static constexpr int32_t kClassId = 30044;
    CThreadUpdateStep(std::string patterns, int32_t time) : m_patterns(std::move(patterns)), m_time(time) {}
    std::unique_ptr<CCodeNode> Clone() const override {
        return std::make_unique<CThreadUpdateStep>(m_patterns, m_time);
    }
    int32_t ClassId() const override { return kClassId; }
    void Execute(CScriptHost& host) const override;
    int32_t GetTime() const { return m_time; }

private:
    std::string m_patterns;
    int32_t m_time;
};
