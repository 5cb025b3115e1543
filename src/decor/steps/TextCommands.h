#pragma once
#include "script/runtime/CCodeNode.h"

#include <string>

// What the text commands ask of a text decor that grows by marked-up
// additions. A decor of that kind derives from this interface besides
// CDecor and, when a kind-16 command is applied to it, hands the command to
// ExecuteOnDecor; other decors leave kind-16 commands alone.
class CDynamicTextTarget {
public:
    virtual ~CDynamicTextTarget() = default;
    virtual void AppendMarkup(const std::string& markup, const std::string& recordId) = 0;
    virtual void ClearText() = 0;
};

// "TextAdd": the markup (and its record id) appended to each target decor.
class CTextAddCommand final : public CCodeNode {
public:
    static constexpr int32_t kClassId = 50021;
    CTextAddCommand(std::string text, std::string id) : m_text(std::move(text)), m_id(std::move(id)) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CTextAddCommand>(m_text, m_id); }
    ENodeKind Kind() const override { return ENodeKind::kDecorText; }
    int32_t ClassId() const override { return kClassId; }
    bool ExecuteOnDecor(CDecor& decor) const override;
    const std::string& GetText() const { return m_text; }
    const std::string& GetId() const { return m_id; }

private:
    std::string m_text;
    std::string m_id;
};

// "TextClear": each target decor's text emptied.
class CTextClearCommand final : public CCodeNode {
public:
    static constexpr int32_t kClassId = 50022;
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CTextClearCommand>(); }
    ENodeKind Kind() const override { return ENodeKind::kDecorText; }
    int32_t ClassId() const override { return kClassId; }
    bool ExecuteOnDecor(CDecor& decor) const override;
};
