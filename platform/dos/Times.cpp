// Packed DOS dates and times (local time, 2-second steps, 1980 to 2107) and host times.
#include <time.h>

#include "dos/Dos.h"
#include "dos/DosState.h"

namespace pc::dosl {

std::int32_t PackHostTime(const timespec& t) {
    time_t s = t.tv_sec;
    struct tm tm;
    if (!localtime_r(&s, &tm)) return PackTime(DateTime());
    DateTime dt{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return PackTime(dt);
}

namespace {

bool Shows(const struct tm& tm, const DateTime& d) {
    return tm.tm_year + 1900 == d.Year && tm.tm_mon + 1 == d.Month && tm.tm_mday == d.Day && tm.tm_hour == d.Hour &&
           tm.tm_min == d.Min && tm.tm_sec == d.Sec;
}

// The zone's offset from UTC at t (false when the host cannot say).
bool OffsetAt(time_t t, long& offset) {
    struct tm tm;
    if (!localtime_r(&t, &tm)) return false;
    offset = tm.tm_gmtoff;
    return true;
}

}  // namespace

// mktime reads the host's zone again at every call (a look at /etc/localtime for each file a
// copy dates); localtime_r takes it once per run. Where the zone's offset is the same from two
// days before to two days after, the local time names exactly one moment, the one mktime
// gives; near a change of the offset, and for fields out of range, mktime decides as before.
time_t HostTimeOf(std::int32_t packed) {
    DateTime d = UnpackTime(packed);
    struct tm tm{};
    tm.tm_year = d.Year - 1900;
    tm.tm_mon = d.Month - 1;
    tm.tm_mday = d.Day;
    tm.tm_hour = d.Hour;
    tm.tm_min = d.Min;
    tm.tm_sec = d.Sec;
    tm.tm_isdst = -1;
    struct tm asUtc = tm;
    const time_t wall = timegm(&asUtc);
    long offset = 0;
    if (wall != -1 && OffsetAt(wall, offset)) {
        const time_t t = wall - offset;
        struct tm shown;
        bool steady = localtime_r(&t, &shown) && Shows(shown, d) && shown.tm_gmtoff == offset;
        constexpr time_t Day = 86400;
        for (time_t away : {-2 * Day, -Day, Day, 2 * Day}) {
            long there = 0;
            steady = steady && OffsetAt(t + away, there) && there == offset;
        }
        if (steady) return t;
    }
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
