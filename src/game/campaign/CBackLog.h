#pragma once
#include "core/CSerializable.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using CBackLogLayout = std::array<int32_t, 4>; // left, top, right, bottom

// What the backlog asks of the scene that shows it: the measures of each
// entry kind (the number of height units; the layout relative to the top of
// the entry) and the episodes' log logos.
class CBackLogMeasure {
public:
    virtual ~CBackLogMeasure() = default;
    virtual int32_t MeasureMessage(const std::string& name, const std::vector<std::string>& voices,
                                   const std::vector<std::string>& ids, const std::string& text, bool continued,
                                   CBackLogLayout& layout, CBackLogLayout& textLayout) = 0;
    virtual int32_t MeasureTitle(const std::string& episode, CBackLogLayout& layout) = 0;
    virtual int32_t MeasureText(const std::string& text, bool continued, CBackLogLayout& layout) = 0;
    virtual int32_t MeasureBorder(CBackLogLayout& layout) = 0;
    // The episode's log logo ("" for none); an undefined episode is the
    // lookup's own fatal box.
    virtual std::string FindEpisodeLogLogo(const std::string& episode) = 0;
};

enum : int32_t {
    kBackLogTitle = 100,
    kBackLogBorder = 101,
    kBackLogText = 102,
    kBackLogMessage = 103,
    kBackLogHiddenBorder = 104, // a border a title replaced: no data, no height
};

struct CBackLogEntry {
    int32_t kind = kBackLogMessage;
    CBackLogLayout layout{};
    int32_t height = 0; // running height of the log after this entry
    std::vector<std::string> ids;
    std::vector<std::string> voices;
    std::string name; // "None", "Default" or a picture file relative to the base folder
    std::string text; // a title's episode id, or the text
    CBackLogLayout textLayout{};
    friend bool operator==(const CBackLogEntry&, const CBackLogEntry&) = default;
};

// The message log of a play, oldest first, each entry measured once when it
// is added.
class CBackLog : public CSerializable {
public:
    void AddEntry(CBackLogMeasure& measure, const std::vector<std::string>& ids, const std::string& name,
                  const std::string& text, const std::vector<std::string>* voices);
    void AddSpeakerEntry(CBackLogMeasure& measure, const std::string& voice, const std::string& id,
                         const std::string& name, const std::string& text);
    void AddOrMergeEntry(CBackLogMeasure& measure, const std::vector<std::string>& ids, const std::string& name,
                         const std::string& text);
    void AddTitle(CBackLogMeasure& measure, const std::string& episode);
    void AddText(CBackLogMeasure& measure, const std::string& text);
    bool AddBorder(CBackLogMeasure& measure);
    // Deletes the newest entries down to `count`; the mark becomes `count`.
    void Trim(int32_t count);
    void Clear() { entries.clear(); }
    void Assign(const CBackLog& source);
    // The height of the last entry that is not a hidden border, or 0.
    int32_t RunningHeight() const;
    // A stored version other than 100 leaves the log empty and reads no
    // further; the caller's block then fails on its own.
    void Serialize(CBinaryStream& stream) override;

    std::vector<CBackLogEntry> entries;
    int32_t mark = 0;
};
