/*
 * Turns a locale's strftime formats into a D/M/Y date pattern and a small description of the
 * clock, and writes dates and times from these. The text functions read the user's locale afresh
 * on every call, take the local time, format it and cut the result to the caller's buffer, so no
 * setting is kept between calls. The ticks and waits stand apart from this: they run on the
 * monotonic clock, and both delays share one loop that compares tick differences.
 */
#include "core/systime.h"

#include "platform/os/charset.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <string>

// ---------------------------------------------------------------------------
// Regional conventions

std::string sys_date_pattern_from_strftime(const std::string& fmt)
{
    // Text outside the fields passes through unchanged, as does a lone % at the end: "%d.%m.%Y"
    // gives "DD.MM.YYYY" and "%-d/%-m/%y" gives "D/M/YY".
    std::string out;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%' || i + 1 >= fmt.size()) {
            out += fmt[i];
            continue;
        }
        char c = fmt[++i];
        bool no_pad = false;
        // A flag stands between the % and its letter. Only - and _ drop the zero padding; 0, E and
        // O are skipped, so "%Ey" reads like "%y".
        if ((c == '-' || c == '_' || c == '0' || c == 'E' || c == 'O') && i + 1 < fmt.size()) {
            no_pad = c == '-' || c == '_';
            c = fmt[++i];
        }
        switch (c) {
        case 'd':
            out += no_pad ? "D" : "DD";
            break;
        case 'e':
            out += "D";
            break;
        case 'm':
            out += no_pad ? "M" : "MM";
            break;
        // Month names become numbers, since the pattern knows only digits: "%d %b %Y" gives "DD MM
        // YYYY".
        case 'b':
        case 'B':
        case 'h':
            out += "MM";
            break;
        case 'y':
            out += "YY";
            break;
        case 'Y':
        case 'C':
            out += "YYYY";
            break;
        case 'D':
            out += "MM/DD/YY";
            break;
        case 'F':
            out += "YYYY-MM-DD";
            break;
        case '%':
            out += '%';
            break;
        case 'n':
            out += ' ';
            break;
        case 't':
            out += ' ';
            break;
        default:
            break;  // weekday names and the like have no place in the short date
        }
    }
    return out;
}

// Reads the hour field of a strftime time format: clock and leading zero.
static void time_from_strftime(const std::string& fmt, const std::string& ampm_fmt, RegionalTime* t)
{
    // The composite fields are spelled out first, so that the search below only has to know the
    // plain hour letters.
    std::string f;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '%' && i + 1 < fmt.size()) {
            char c = fmt[i + 1];
            if (c == 'T') {
                f += "%H:%M:%S";
                ++i;
                continue;
            }
            if (c == 'R') {
                f += "%H:%M";
                ++i;
                continue;
            }
            if (c == 'r') {
                f += ampm_fmt.empty() ? "%I:%M:%S %p" : ampm_fmt;
                ++i;
                continue;
            }
        }
        f += fmt[i];
    }
    // The first hour field decides everything; without one the defaults in t stay as they are.
    for (size_t i = 0; i + 1 < f.size(); ++i) {
        if (f[i] != '%') continue;
        char c = f[i + 1];
        size_t after = i + 2;
        if (c == '-' && i + 2 < f.size()) {
            c = f[i + 2];
            after = i + 3;
            // An hour without padding is treated as its space-padded sister, which leaves
            // lead_zero false.
            if (c == 'H') c = 'k';
            if (c == 'I') c = 'l';
        }
        if (c != 'H' && c != 'k' && c != 'I' && c != 'l') continue;
        t->clock24 = c == 'H' || c == 'k';
        t->lead_zero = c == 'H' || c == 'I';
        // The separator is the character right behind the hour. When another field or the end
        // follows instead, the default colon stays.
        if (after < f.size() && f[after] != '%') t->separator = f[after];
        return;
    }
}

bool sys_regional_from_locale(const char* locale_name, RegionalDate* date, RegionalTime* time)
{
    locale_t loc = newlocale(LC_TIME_MASK, locale_name ? locale_name : "", (locale_t)0);
    if (loc == (locale_t)0) return false;
    if (date) {
        std::string p = sys_date_pattern_from_strftime(utf8_to_cp1252(nl_langinfo_l(D_FMT, loc)));
        // A pattern lacking day, month or year is dropped and the caller's own pattern stays in
        // force.
        if (p.find('D') != std::string::npos && p.find('M') != std::string::npos && p.find('Y') != std::string::npos)
            date->pattern = p;
    }
    if (time) {
        // Filled from fresh defaults and assigned as a whole, so nothing from the caller's earlier
        // record survives.
        RegionalTime t;
        time_from_strftime(nl_langinfo_l(T_FMT, loc), nl_langinfo_l(T_FMT_AMPM, loc), &t);
        if (!t.clock24) {
            t.morning = utf8_to_cp1252(nl_langinfo_l(AM_STR, loc));
            t.afternoon = utf8_to_cp1252(nl_langinfo_l(PM_STR, loc));
        }
        // The 24-hour clock of a locale carries no suffix.
        *time = t;
    }
    // The langinfo texts belong to the locale object; they have been copied into strings by now,
    // so it may be freed.
    freelocale(loc);
    return true;
}

// ---------------------------------------------------------------------------
// Formatting

std::string sys_format_date(const RegionalDate& date, int year, int month, int day)
{
    std::string fmt = date.pattern;
    // Lower-case patterns work too. The cast keeps characters above 127 from reaching toupper as
    // negative values.
    for (char& c : fmt) c = (char)std::toupper((unsigned char)c);
    // The year always shows its four digits: its run of letters becomes
    // "YYYY" where it stands (a pattern without a year gets it at the end).
    size_t y = fmt.find('Y');
    if (y == std::string::npos) {
        fmt += "YYYY";
    } else {
        size_t end = y;
        while (end < fmt.size() && fmt[end] == 'Y') ++end;
        fmt.replace(y, end - y, "YYYY");
    }

    // One separator serves both gaps: "D. M. YYYY" joins with the dot alone and loses its spaces.
    // A pattern without any separator runs the digits together.
    std::string sep;
    for (char c : fmt)
        if (c != 'D' && c != 'M' && c != 'Y') {
            sep = c;
            break;
        }

    char dd[16], mm[16], yy[16];
    std::snprintf(dd, sizeof dd, fmt.find("DD") != std::string::npos ? "%02d" : "%d", day);
    std::snprintf(mm, sizeof mm, fmt.find("MM") != std::string::npos ? "%02d" : "%d", month);
    std::snprintf(yy, sizeof yy, "%d", year);

    // The parts are ordered by where their letter first stands. For "M/D/YYYY" the positions are D
    // 2, M 0 and Y 4, so 5 March 2024 becomes "3/5/2024". A missing letter has position npos and
    // sorts to the end.
    struct Part {
        size_t at;
        const char* text;
    } parts[3] = {{fmt.find('D'), dd}, {fmt.find('M'), mm}, {fmt.find('Y'), yy}};
    // Three elements: a plain ordering by first position.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2 - i; ++j)
            if (parts[j].at > parts[j + 1].at) std::swap(parts[j], parts[j + 1]);
    return std::string(parts[0].text) + sep + parts[1].text + sep + parts[2].text;
}

std::string sys_format_time(const RegionalTime& time, int hour, int minute, int second)
{
    const std::string* suffix = &time.afternoon;
    int h = hour;
    if (!time.clock24) {
        if (hour < 12) suffix = &time.morning;
        // 15 becomes 3, while 12 stays 12 and keeps the afternoon suffix.
        if (h > 12) h -= 12;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, time.lead_zero ? "%02d%c%02d%c%02d" : "%d%c%02d%c%02d", h, time.separator, minute,
                  time.separator, second);
    // The suffix follows the seconds without a space, as in "3:05:09PM".
    return buf + *suffix;
}

static void copy_out(const std::string& s, char* buf, size_t size)
{
    if (!buf || size == 0) return;
    size_t n = s.size() < size - 1 ? s.size() : size - 1;
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
}

static bool local_now(struct tm* out)
{
    time_t now = std::time(nullptr);
    return localtime_r(&now, out) != nullptr;
}

void sys_date_text(char* buf, size_t size)
{
    RegionalDate d;
    // The result can be ignored: when the locale is not available, d still holds its default
    // pattern.
    sys_regional_from_locale("", &d, nullptr);
    struct tm tm {};
    local_now(&tm);
    copy_out(sys_format_date(d, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), buf, size);
}

void sys_time_text(char* buf, size_t size)
{
    RegionalTime t;
    sys_regional_from_locale("", nullptr, &t);
    struct tm tm {};
    local_now(&tm);
    copy_out(sys_format_time(t, tm.tm_hour, tm.tm_min, tm.tm_sec), buf, size);
}

void sys_format_dmy(char* buf, int year, int month, int day)
{
    char tmp[64];
    // The remainders hold non-negative input to the field widths, so the text is exactly 10
    // characters: 5 March 2024 gives "05-03-2024". The caller's buffer needs room for those 10 and
    // gets no terminator.
    std::snprintf(tmp, sizeof tmp, "%02d-%02d-%04d", day % 100, month % 100, year % 10000);
    std::memcpy(buf, tmp, 10);
}

void sys_date_dmy19(char* buf)
{
    struct tm tm {};
    local_now(&tm);
    sys_format_dmy(buf, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// ---------------------------------------------------------------------------
// Ticks and waits

uint32_t sys_ticks()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The count wraps to 0 after 2^32 ms, about 49.7 days, so compare ticks by unsigned difference
    // and not by size.
    return (uint32_t)((uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u);
}

static void wait_until(uint32_t start, uint32_t ms)
{
    for (;;) {
        // The unsigned difference stays right across a wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. A
        // sleep cut short by a signal just goes round again for the remainder.
        uint32_t passed = sys_ticks() - start;
        if (passed >= ms) return;
        uint32_t left = ms - passed;
        // Split because tv_nsec must stay below one second: 2500 ms becomes 2 s and 500000000 ns.
        timespec ts{(time_t)(left / 1000), (long)(left % 1000) * 1000000L};
        nanosleep(&ts, nullptr);
    }
}

int sys_delay_10ms(int n)
{
    uint32_t start = sys_ticks();
    if (n > 0) wait_until(start, (uint32_t)n * 10u);
    // This is the time measured, which can exceed the time asked for; zero or a negative n does
    // not wait.
    return (int)(sys_ticks() - start);
}

void sys_delay_ms(int n)
{
    if (n > 0) wait_until(sys_ticks(), (uint32_t)n);
}

int sys_set_instance()
{
    return 0;
}
