// Date and time texts in the user's regional
// format, tick counts and waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The user's regional date and time conventions.
struct RegionalDate {
    // Short date pattern in the letters D, M and Y ("DD.MM.YY",
    // "M/D/YYYY" ...).
    std::string pattern = "DD.MM.YY";
};

struct RegionalTime {
    char separator = ':';
    bool clock24 = true;    // 24-hour clock
    bool lead_zero = true;  // hours below 10 with a leading zero
    std::string morning;    // suffix before noon on the 12-hour clock
    std::string afternoon;  // suffix from noon on, and of the 24-hour clock
};

// The conventions of a locale's LC_TIME category (the name as for
// newlocale; "" is the user's environment). False, with the defaults
// left in place, when the locale is not available.
bool sys_regional_from_locale(const char* locale_name, RegionalDate* date, RegionalTime* time);

// A strftime date format ("%d.%m.%Y", "%m/%d/%y", "%F" ...) as a D/M/Y
// pattern.
std::string sys_date_pattern_from_strftime(const std::string& fmt);

// A date as the pattern asks: the year always with its four digits, day
// and month with two digits when the pattern doubles their letter, the
// parts in the pattern's order joined by its first separator.
std::string sys_format_date(const RegionalDate& date, int year, int month, int day);
// A time of day: hour, separator, minutes, separator, seconds, suffix.
std::string sys_format_time(const RegionalTime& time, int hour, int minute, int second);

// Today's date and the time of day in the user's regional format, as
// text into buf (cut to fit, always terminated).
void sys_date_text(char* buf, size_t size);
void sys_time_text(char* buf, size_t size);

// Today's date as "DD-MM-YYYY": exactly 10 characters, no terminator.
void sys_date_dmy19(char* buf);
// The same for a given date (the year with its century).
void sys_format_dmy(char* buf, int year, int month, int day);

// Milliseconds since an arbitrary fixed point (system start).
uint32_t sys_ticks();
// Blocks the calling thread for n × 10 ms; returns the milliseconds waited.
int sys_delay_10ms(int n);
// Blocks the calling thread for n ms.
void sys_delay_ms(int n);

// Start-up hook of the module's process-wide state; returns 0.
int sys_set_instance();
