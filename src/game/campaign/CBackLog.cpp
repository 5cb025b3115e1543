/*
 * Builds, trims and stores the message log as a pile of measured entries. The add methods get a
 * height and a layout relative to the entry's own top from CBackLogMeasure, then shift the layout
 * by the running height, so stored layouts count from the top of the whole log. A height includes
 * what lies above it, so an entry depends on those before it. Serialize stores the measured
 * results, and loading therefore needs no measuring.
 */
#include "game/campaign/CBackLog.h"

#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "core/CPath.h"
#include "game/campaign/CampaignErrors.h"
#include "game/defs/StateArchive.h"
#include "script/value/StoredForm.h"

#include <algorithm>
#include <cstdint>

namespace {
constexpr int32_t kVersion = 100;
constexpr int kBackLogSource = 40033;
constexpr int32_t kReservedEntries = 4096;

// Adds in 64 bits and holds the result at the int32 limits, as signed overflow would be undefined:
// INT32_MAX plus 5 stays INT32_MAX.
int32_t SaturateAdd(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + b;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

// Only top and bottom move: with a top of 120, {10, 5, 300, 45} becomes {10, 125, 300, 165}.
void Offset(CBackLogLayout& layout, int32_t top) {
    layout[1] = SaturateAdd(layout[1], top);
    layout[3] = SaturateAdd(layout[3], top);
}

// A null entry stands for "nothing before" and gives false, so callers need no check of their own
// for an empty log.
bool IsMessageOf(const CBackLogEntry* entry, const std::vector<std::string>& ids, const std::string& name) {
    return entry && entry->kind == kBackLogMessage && entry->ids == ids && entry->name == name;
}

void TransferLayout(CBinaryStream& stream, CBackLogLayout& layout) {
    for (int32_t& value : layout) stream.Transfer(value);
}
} // namespace

// Hidden borders are passed over because their height field is 0, not a running height. After
// entries of 40 and 0 (hidden) the result is 40; taking the last entry blindly would lay the next
// one over the start of the log.
int32_t CBackLog::RunningHeight() const {
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (entry->kind != kBackLogHiddenBorder) return entry->height;
    }
    return 0;
}

void CBackLog::AddEntry(CBackLogMeasure& measure, const std::vector<std::string>& ids, const std::string& name,
                        const std::string& text, const std::vector<std::string>* voices) {
    if (name.empty()) CampaignFault(kBackLogSource, 160);
    CBackLogEntry entry;
    // The two fixed words are kept as they stand and other names become relative paths. This has
    // to come before the comparison below, which matches against names in their stored form.
    entry.name = name == "None" || name == "Default" ? name : CPath(name).GetRelativeString();
    const bool continued = IsMessageOf(entries.empty() ? nullptr : &entries.back(), ids, entry.name);
    const int32_t top = RunningHeight();
    entry.ids = ids;
    if (voices) entry.voices = *voices;
    entry.text = text;
    const int32_t height =
        measure.MeasureMessage(entry.name, entry.voices, ids, text, continued, entry.layout, entry.textLayout);
    Offset(entry.layout, top);
    Offset(entry.textLayout, top);
    entry.height = SaturateAdd(top, height);
    entries.push_back(std::move(entry));
}

void CBackLog::AddSpeakerEntry(CBackLogMeasure& measure, const std::string& voice, const std::string& id,
                               const std::string& name, const std::string& text) {
    // An empty voice gives an empty list, not a list holding one empty string.
    const std::vector<std::string> voices = voice.empty() ? std::vector<std::string>() : std::vector<std::string>{voice};
    AddEntry(measure, {id}, name, text, &voices);
}

void CBackLog::AddOrMergeEntry(CBackLogMeasure& measure, const std::vector<std::string>& ids, const std::string& name,
                               const std::string& text) {
    if (entries.empty() || !IsMessageOf(&entries.back(), ids, name)) {
        AddEntry(measure, ids, name, text, nullptr);
        return;
    }
    CBackLogEntry& last = entries.back();
    // The merged message is measured again as a whole, so its top must come from the entry before
    // it: its own old height already includes itself. With 100 before and 130 on the last entry, a
    // merged text measuring 50 gives 150, not 180.
    const CBackLogEntry* before = entries.size() > 1 ? &entries[entries.size() - 2] : nullptr;
    last.text += text;
    const bool continued = IsMessageOf(before, ids, name);
    const int32_t top = before ? before->height : 0;
    const int32_t height =
        measure.MeasureMessage(last.name, last.voices, last.ids, last.text, continued, last.layout, last.textLayout);
    Offset(last.layout, top);
    Offset(last.textLayout, top);
    last.height = SaturateAdd(top, height);
}

void CBackLog::AddTitle(CBackLogMeasure& measure, const std::string& episode) {
    // An episode without a log logo adds no title and leaves a border at the end as it is.
    if (measure.FindEpisodeLogLogo(episode).empty()) return;
    if (!entries.empty()) {
        CBackLogEntry& last = entries.back();
        if (last.kind == kBackLogBorder) {
            // The border is blanked in place rather than removed, so the entry count and the
            // indices that Trim works with do not shift.
            last = CBackLogEntry();
            last.kind = kBackLogHiddenBorder;
        } else if (last.kind == kBackLogTitle && last.text == episode) {
            return;
        }
    }
    CBackLogEntry entry;
    entry.kind = kBackLogTitle;
    entry.text = episode;
    // Taken after the border is hidden, so that the title moves up into its place: with a message
    // at 80 and a border at 90, the title starts at 80.
    const int32_t top = RunningHeight();
    const int32_t height = measure.MeasureTitle(episode, entry.layout);
    Offset(entry.layout, top);
    entry.height = SaturateAdd(top, height);
    entries.push_back(std::move(entry));
}

void CBackLog::AddText(CBackLogMeasure& measure, const std::string& text) {
    const bool continued = !entries.empty() && entries.back().kind == kBackLogText;
    CBackLogEntry entry;
    entry.kind = kBackLogText;
    entry.text = text;
    const int32_t top = RunningHeight();
    const int32_t height = measure.MeasureText(text, continued, entry.layout);
    Offset(entry.layout, top);
    entry.height = SaturateAdd(top, height);
    entries.push_back(std::move(entry));
}

// Refuses a border directly after another border or a title and returns false; an empty log does
// take one.
bool CBackLog::AddBorder(CBackLogMeasure& measure) {
    if (!entries.empty() && (entries.back().kind == kBackLogBorder || entries.back().kind == kBackLogTitle)) {
        return false;
    }
    CBackLogEntry entry;
    entry.kind = kBackLogBorder;
    const int32_t top = RunningHeight();
    const int32_t height = measure.MeasureBorder(entry.layout);
    Offset(entry.layout, top);
    entry.height = SaturateAdd(top, height);
    entries.push_back(std::move(entry));
    return true;
}

// With 10 entries, Trim(4) keeps the 4 oldest, while Trim(12) removes nothing but still sets the
// mark to 12. A negative count empties the log and is kept as the mark.
void CBackLog::Trim(int32_t count) {
    if (count >= 0 && static_cast<size_t>(count) < entries.size()) entries.resize(static_cast<size_t>(count));
    else if (count < 0) entries.clear();
    mark = count;
}

// Appends the entries with their heights and layouts unchanged, so these fit only when the target
// was empty before. The self check is needed because a vector must not insert a range of its own.
void CBackLog::Assign(const CBackLog& source) {
    if (&source == this) return;
    entries.insert(entries.end(), source.entries.begin(), source.entries.end());
    mark = source.mark;
}

void CBackLog::Serialize(CBinaryStream& stream) {
    if (stream.IsReading()) {
        mark = 0;
        entries.clear();
    }
    int32_t version = kVersion;
    stream.Transfer(version);
    if (version != kVersion) return;
    stream.Transfer(mark);
    // The smallest stored entry is a border's kind alone.
    const int32_t count = TransferCount(stream, static_cast<int32_t>(entries.size()), 4);
    // Room for the entries at once, up to a bound: the count is only checked
    // against four bytes each, far less than an entry takes in memory.
    if (stream.IsReading()) entries.reserve(static_cast<size_t>(std::min(count, kReservedEntries)));
    // Both directions share this loop. On reading, a blank entry is appended first and the
    // reference taken after it, since growth past the reserved room moves the entries.
    for (int32_t i = 0; i < count; ++i) {
        if (stream.IsReading()) entries.emplace_back();
        CBackLogEntry& entry = entries[static_cast<size_t>(i)];
        stream.Transfer(entry.kind);
        // A kind no backlog writes, or a message without a name, would stop
        // the backlog screen later: the play file is refused now instead.
        if (stream.IsReading() && (entry.kind < kBackLogTitle || entry.kind > kBackLogHiddenBorder)) {
            throw CException_IO("backlog entry of an unknown kind");
        }
        // Nothing follows the kind of a hidden border, so a freshly read one keeps the zero height
        // and layout it was created with.
        if (entry.kind == kBackLogHiddenBorder) continue;
        TransferLayout(stream, entry.layout);
        stream.Transfer(entry.height);
        if (entry.kind == kBackLogTitle || entry.kind == kBackLogText) {
            stream.TransferString(entry.text);
        } else if (entry.kind == kBackLogMessage) {
            TransferStringVector(stream, entry.ids);
            stream.TransferString(entry.name);
            if (stream.IsReading() && entry.name.empty()) throw CException_IO("backlog message without a name");
            stream.TransferString(entry.text);
            TransferStringVector(stream, entry.voices);
            TransferLayout(stream, entry.textLayout);
        }
    }
}
