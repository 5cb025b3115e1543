/*
 * Assembles a script program in memory, page by page, for tests that need one without a script
 * file. Nodes go to the end of the current page, and adding one before any page exists opens
 * "Main". Start and end markers enclose every segment, and a new segment, label or page closes the
 * open one first. Build closes the last segment and gives the program away, so it comes last and
 * only once.
 */
#include "support/CAdvPageBuilder.h"

#include "game/adventure/player/AdvMarkerExecutors.h"
#include "game/adventure/player/AdvSteps.h"
#include "script/runtime/CScriptProgram.h"

CAdvPageBuilder::CAdvPageBuilder(const CPath& script, int32_t version)
    : m_script(script), m_version(version), m_program(std::make_unique<CScriptProgram>()) {
    m_program->SetSource(script);
    m_program->SetVersion(version);
}

CAdvPageBuilder::~CAdvPageBuilder() = default;

CAdvPageBuilder& CAdvPageBuilder::Page(const std::string& name) {
    const bool first = m_page == nullptr;
    // Must come before the page and its name change, because the end marker is written into the
    // old page under its old name.
    if (!first) EndMarker();
    std::unique_ptr<CCodeBlock>& block = NameMapAt(m_program->GlobalClass().Methods(), name);
    block = std::make_unique<CCodeBlock>();
    m_page = block.get();
    m_pageName = name;
    m_segment = 0;
    m_label = 0;
    StartMarker();
    if (first) Hook(CCommand("PageBegin"));
    return *this;
}

CAdvPageBuilder& CAdvPageBuilder::Add(std::unique_ptr<CCodeNode> node) {
    if (!m_page) Page("Main");
    m_page->AppendNode(std::move(node));
    return *this;
}

CAdvPageBuilder& CAdvPageBuilder::AddAt(const std::string& path, std::unique_ptr<CCodeNode> node) {
    if (!m_page) Page("Main");
    m_page->AppendLabeledNode(path, std::move(node));
    return *this;
}

CAdvPageBuilder& CAdvPageBuilder::Hook(const CCommand& call) {
    return Add(MakeAdvFarCall(CPath(kAdvSupportScript), call));
}

CAdvPageBuilder& CAdvPageBuilder::Segment() {
    if (!m_page) Page("Main");
    EndMarker();
    StartMarker();
    return *this;
}

CAdvPageBuilder& CAdvPageBuilder::Label(const std::string& name) {
    if (!m_page) Page("Main");
    EndMarker();
    // The label points at its own node, between two segments. Directly after the first Page call,
    // with start marker, PageBegin and end marker at 0 to 2, that is index 3.
    m_page->SetLabel(name, m_page->GetInstructionCount());
    m_page->AppendNode(std::make_unique<CAdvLabel>(++m_label));
    StartMarker();
    return *this;
}

int32_t CAdvPageBuilder::GetCount() const { return m_page ? m_page->GetInstructionCount() : 0; }

std::unique_ptr<CScriptProgram> CAdvPageBuilder::Build() {
    if (!m_page) Page("Main");
    Hook(CCommand("PageEnd"));
    EndMarker();
    m_page = nullptr;
    return std::move(m_program);
}

void CAdvPageBuilder::StartMarker() {
    m_page->AppendNode(std::make_unique<CAdvPageStart>(m_script, m_version, m_pageName, m_segment));
}

void CAdvPageBuilder::EndMarker() {
    m_page->AppendNode(std::make_unique<CAdvPageEnd>(m_script, m_version, m_pageName, m_segment));
    // Counted up only after the end marker is written, so both markers of a segment carry the same
    // number.
    ++m_segment;
}
