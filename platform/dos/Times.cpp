// Packed DOS dates and times (local time, 2-second steps, 1980 to 2107) and host times.
#include <time.h>

#include <climits>
#include <cstdint>

#include "dos/Dos.h"
#include "dos/DosState.h"

namespace pc::dosl {

namespace {

constexpr std::int64_t Day = 86400;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Days since 1 January 1970 of a date of the proleptic Gregorian calendar, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = FloorDiv(y, 400);
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
DateTime CivilFromSeconds(std::int64_t s) {
    std::int64_t z = FloorDiv(s, Day);
    const std::int64_t secs = s - z * Day;
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const auto y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
    return DateTime{y, static_cast<int>(m), static_cast<int>(d), static_cast<int>(secs / 3600),
                    static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60)};
}

// The zone's offset from UTC at t (false when the host cannot say).
bool OffsetAt(time_t t, long& offset) {
    struct tm tm;
    if (!localtime_r(&t, &tm)) return false;
    offset = tm.tm_gmtoff;
    return true;
}

// The zone's offset on a UTC day where it is the same from the start of the day before to the
// start of the second day after (false elsewhere: near a change of the offset the C library
// decides). Days are kept in a small table, so that a run's files, which come from few days,
// ask the C library's zone four times per day, not once or more per file. The table is
// emptied when the C library takes another zone (tzset).
bool SteadyOffset(std::int64_t day, long& offset) {
    struct Slot {
        std::int64_t day = INT64_MIN;
        long offset = 0;
        bool steady = false;
    };
    static Slot slots[64];
    static const char* zoneNames[2] = {nullptr, nullptr};
    static long zoneSeconds = 0;
    static bool started = false;
    if (!started) {
        tzset();
        started = true;
    }
    if (zoneNames[0] != tzname[0] || zoneNames[1] != tzname[1] || zoneSeconds != timezone) {
        for (Slot& s : slots) s = Slot{};
        zoneNames[0] = tzname[0];
        zoneNames[1] = tzname[1];
        zoneSeconds = timezone;
    }
    Slot& s = slots[static_cast<std::uint64_t>(day) % 64];
    if (s.day != day) {
        s = Slot{day, 0, false};
        long first = 0;
        s.steady = OffsetAt(static_cast<time_t>((day - 1) * Day), first);
        for (std::int64_t probe = day; s.steady && probe <= day + 2; ++probe) {
            long there = 0;
            s.steady = OffsetAt(static_cast<time_t>(probe * Day), there) && there == first;
        }
        s.offset = first;
    }
    offset = s.offset;
    return s.steady;
}

}  // namespace

std::int32_t PackHostTime(const timespec& t) {
    long offset = 0;
    if (SteadyOffset(FloorDiv(t.tv_sec, Day), offset)) return PackTime(CivilFromSeconds(t.tv_sec + offset));
    time_t s = t.tv_sec;
    struct tm tm;
    if (!localtime_r(&s, &tm)) return PackTime(DateTime());
    DateTime dt{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return PackTime(dt);
}

// mktime reads the host's zone again at every call (a look at /etc/localtime for each file a
// copy dates). Where the zone's offset is steady around the day (SteadyOffset), the local time
// names exactly one moment, the one mktime gives; near a change of the offset, and for fields
// out of range, mktime decides.
time_t HostTimeOf(std::int32_t packed) {
    DateTime d = UnpackTime(packed);
    static constexpr int MonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool inRange = d.Month >= 1 && d.Month <= 12 && d.Day >= 1 && d.Day <= MonthDays[d.Month - 1] &&
                         d.Hour < 24 && d.Min < 60 && d.Sec < 60;
    if (inRange) {
        const std::int64_t days = DaysFromCivil(d.Year, static_cast<unsigned>(d.Month), static_cast<unsigned>(d.Day));
        const std::int64_t wall = days * Day + d.Hour * 3600 + d.Min * 60 + d.Sec;
        long offset = 0;
        // 29 February of a year without one is out of range too: the date comes back another.
        if (CivilFromSeconds(wall).Day == d.Day && SteadyOffset(days, offset)) return static_cast<time_t>(wall - offset);
    }
    struct tm tm{};
    tm.tm_year = d.Year - 1900;
    tm.tm_mon = d.Month - 1;
    tm.tm_mday = d.Day;
    tm.tm_hour = d.Hour;
    tm.tm_min = d.Min;
    tm.tm_sec = d.Sec;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

}  // namespace pc::dosl

namespace pc {

std::int32_t PackTime(const DateTime& t) {
    if (t.Year < 1980) return (1 << 5 | 1) << 16;
    if (t.Year > 2107) return static_cast<std::int32_t>(((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u));
    std::uint32_t date = static_cast<std::uint32_t>((t.Year - 1980) << 9 | t.Month << 5 | t.Day);
    std::uint32_t time = static_cast<std::uint32_t>(t.Hour << 11 | t.Min << 5 | t.Sec / 2);
    return static_cast<std::int32_t>(date << 16 | time);
}

DateTime UnpackTime(std::int32_t packed) {
    std::uint32_t p = static_cast<std::uint32_t>(packed);
    DateTime t;
    t.Year = static_cast<int>((p >> 25) & 0x7F) + 1980;
    t.Month = static_cast<int>((p >> 21) & 0x0F);
    t.Day = static_cast<int>((p >> 16) & 0x1F);
    t.Hour = static_cast<int>((p >> 11) & 0x1F);
    t.Min = static_cast<int>((p >> 5) & 0x3F);
    t.Sec = static_cast<int>(p & 0x1F) * 2;
    return t;
}

}  // namespace pc
