#pragma once
// Story pages built by hand, laid out as the story compiler lays them out:
// every page cut into segments by start and end markers carrying (script,
// version, page, segment); "PageBegin" called at the head of "Main" and
// "PageEnd" at the end of the last page; a label mapped to its `CAdvLabel`,
// which follows the closing end marker.
#include "core/CPath.h"
#include "script/value/CCommand.h"

#include <cstdint>
#include <memory>
#include <string>

class CCodeBlock;
class CCodeNode;
class CScriptProgram;

class CAdvPageBuilder {
public:
    explicit CAdvPageBuilder(const CPath& script, int32_t version = 100);
    ~CAdvPageBuilder();

    // Closes the page in hand and opens `name` with its first start marker;
    // the first page opened is "Main" unless named otherwise.
    CAdvPageBuilder& Page(const std::string& name);
    // Appends a node to the open segment (with a decor path as operand).
    CAdvPageBuilder& Add(std::unique_ptr<CCodeNode> node);
    CAdvPageBuilder& AddAt(const std::string& path, std::unique_ptr<CCodeNode> node);
    // A far call of a support-script function.
    CAdvPageBuilder& Hook(const CCommand& call);
    // Closes the segment and opens the next.
    CAdvPageBuilder& Segment();
    // Closes the segment, maps the label to a new `CAdvLabel`, opens the next.
    CAdvPageBuilder& Label(const std::string& name);

    // The instruction count of the page in hand (a branch target's index).
    int32_t GetCount() const;
    int32_t GetSegment() const { return m_segment; }

    // Ends the last page ("PageEnd", end marker) and hands the program over.
    std::unique_ptr<CScriptProgram> Build();

private:
    void StartMarker();
    void EndMarker();

    CPath m_script;
    int32_t m_version;
    std::unique_ptr<CScriptProgram> m_program;
    CCodeBlock* m_page = nullptr;
    std::string m_pageName;
    int32_t m_segment = 0;
    int32_t m_label = 0;
};
