#pragma once
#include "core/CSerializable.h"

#include <cstdint>

// A calendar time as nine broken-down local-time fields, stored as 36 bytes
// in this order. Compared by the calendar second they denote.
class CDateTime : public CSerializable {
public:
    int32_t second = 0;
    int32_t minute = 0;
    int32_t hour = 0;
    int32_t dayOfMonth = 1; // 1..31
    int32_t month = 0;      // 0..11
    int32_t year = 70;      // years since 1900
    int32_t dayOfWeek = 0;  // 0 Sunday..6
    int32_t dayOfYear = 0;  // 0..365
    int32_t isDst = 0;

    // Fills the fields from the current local time.
    void SetNow();

    void Serialize(CBinaryStream& stream) override;

    // True when both denote the same calendar second; the weekday and
    // day-of-year fields play no part.
    static bool Equals(const CDateTime& a, const CDateTime& b);

    // Calendar seconds of the local time the fields denote.
    int64_t ToCalendarSeconds() const;
};
