/*
 * Moves a local time between the platform's tm structure, nine stored integers and one count of
 * seconds used for comparing.
 */
#include "core/CDateTime.h"

#include "core/CBinaryStream.h"
#include "platform/PlatformTime.h"

#include <ctime>

void CDateTime::SetNow() {
    std::tm local{};
    PlatformGetLocalTime(local);
    second = local.tm_sec;
    minute = local.tm_min;
    hour = local.tm_hour;
    dayOfMonth = local.tm_mday;
    month = local.tm_mon;
    year = local.tm_year;
    dayOfWeek = local.tm_wday;
    dayOfYear = local.tm_yday;
    isDst = local.tm_isdst;
}

void CDateTime::Serialize(CBinaryStream& stream) {
    int32_t* fields[] = {&second, &minute, &hour, &dayOfMonth, &month,
                         &year, &dayOfWeek, &dayOfYear, &isDst};
    // The array order is the stored order; the stream's direction decides whether the fields are
    // written or filled.
    for (int32_t* field : fields) stream.Transfer(*field);
}

int64_t CDateTime::ToCalendarSeconds() const {
    std::tm t{};
    t.tm_sec = second;
    t.tm_min = minute;
    t.tm_hour = hour;
    t.tm_mday = dayOfMonth;
    t.tm_mon = month;
    t.tm_year = year;
    t.tm_isdst = isDst;
    // mktime brings fields that are out of range into range, so with equal isDst values January 32
    // and February 1 give the same second.
    return static_cast<int64_t>(std::mktime(&t));
}

bool CDateTime::Equals(const CDateTime& a, const CDateTime& b) {
    return &a == &b || a.ToCalendarSeconds() == b.ToCalendarSeconds();
}
