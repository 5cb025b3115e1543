#pragma once
// The executors around the pages: segment markers, labels and the plain
// calls of support-script hooks.
#include "game/adventure/player/CAdvInstruction.h"

// What both segment markers carry: the four values that key the read-text
// record, the skip of unread text and the saved position; both markers of
// a segment carry the same ones.
template <class T, int32_t Id>
class CAdvPageMarker : public CAdvExecutorOf<T, Id> {
public:
    CAdvPageMarker(CPath script, int32_t version, std::string page, int32_t segment)
        : m_script(std::move(script)), m_version(version), m_page(std::move(page)), m_segment(segment) {}
    void DescribeFields(CAdvFieldWriter& writer) const override {
        writer.Path("script", m_script);
        writer.Int("version", m_version);
        writer.Text("page", m_page);
        writer.Int("segment", m_segment);
    }
    const CPath& GetScript() const { return m_script; }
    int32_t GetVersion() const { return m_version; }
    const std::string& GetPage() const { return m_page; }
    int32_t GetSegment() const { return m_segment; }

protected:
    CPath m_script;
    int32_t m_version;
    std::string m_page;
    int32_t m_segment;
};

// The start of a segment (the stretch up to the next page end).
class CAdvPageStart final : public CAdvRunInPlace<CAdvPageStart, CAdvPageMarker<CAdvPageStart, kAdvPageStart>> {
public:
    using CAdvRunInPlace::CAdvRunInPlace;
    // Checks the text read, stores the segment in the node, then tells the
    // owner the position.
    void Run(CAdvScriptNode& node) const;
    const char* GetClassName() const override { return "CAdvPageStart"; }
};

class CAdvPageEnd final : public CAdvRunInPlace<CAdvPageEnd, CAdvPageMarker<CAdvPageEnd, kAdvPageEnd>> {
public:
    using CAdvRunInPlace::CAdvRunInPlace;
    // Marks the segment's text read.
    void Run(CAdvScriptNode& node) const;
    const char* GetClassName() const override { return "CAdvPageEnd"; }
};

// A label passed: recorded in the play's story record, or checked against
// it while a saved position is replayed. Numbers count from 1 per page.
class CAdvLabel final : public CAdvRunInPlace<CAdvLabel, CAdvExecutorOf<CAdvLabel, kAdvLabel>> {
public:
    explicit CAdvLabel(int32_t number) : m_number(number) {}
    void Run(CAdvScriptNode& node) const;
    const char* GetClassName() const override { return "CAdvLabel"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;
    int32_t GetNumber() const { return m_number; }

private:
    int32_t m_number;
};

// Pushes a function of the support script with the command's arguments.
class CAdvCallHook final : public CAdvExecutorOf<CAdvCallHook, kAdvCallHook> {
public:
    CAdvCallHook(CPath script, CCommand call) : m_script(std::move(script)), m_call(std::move(call)) {}
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvCallHook"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;
    const CPath& GetScript() const { return m_script; }
    const CCommand& GetCall() const { return m_call; }

private:
    CPath m_script;
    CCommand m_call;
};

// Pushes the support script's `Clear`.
class CAdvClearHook final : public CAdvExecutorOf<CAdvClearHook, kAdvClearHook> {
public:
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvClearHook"; }
    void DescribeFields(CAdvFieldWriter& writer) const override { (void)writer; }
};

// The start of an action block: pushes `ActionBegin`.
class CAdvActionBegin final : public CAdvExecutorOf<CAdvActionBegin, kAdvActionBegin> {
public:
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvActionBegin"; }
    void DescribeFields(CAdvFieldWriter& writer) const override { (void)writer; }
};

// The start of a flip: pushes `FlipBegin` unless skipping or with the
// story effects off.
class CAdvFlipBegin final : public CAdvRunInPlace<CAdvFlipBegin, CAdvExecutorOf<CAdvFlipBegin, kAdvFlipBegin>> {
public:
    void Run(CAdvScriptNode& node) const;
    const char* GetClassName() const override { return "CAdvFlipBegin"; }
    void DescribeFields(CAdvFieldWriter& writer) const override { (void)writer; }
};
