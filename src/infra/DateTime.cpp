/*
 * Converts between calendar dates, Unix epoch seconds and a DateTime whose value counts days from
 * 1899-12-30 with the time of day as its fraction. DaysFromCivil and CivilFromDays map a civil
 * date to days since 1970-01-01 and back, and adding or subtracting 25569 moves between that count
 * and the DateTime count. FromCalendar checks every field before building a value, and ToFields
 * reverses it. An invalid or non-finite DateTime gives default Fields.
 */
#include "infra/DateTime.h"

#include <cmath>

namespace {

constexpr long long kDaysFrom1899To1970 = 25569;  // 1899-12-30 .. 1970-01-01

// Month must be 1..12, since it indexes the table directly; FromCalendar checks it before calling.
int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

long long DaysFromCivil(long long year, unsigned month, unsigned day)
{
    // Years are counted from March, so that February 29 falls at the end of a year; January and
    // February belong to the year before.
    year -= month <= 2;
    // Floors to the 400-year era even for negative years, where plain division would round toward
    // zero.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // March 1 gives (153*0+2)/5 = 0, and January 1 gives (153*10+2)/5 = 306.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the day count from 0000-03-01 to 1970-01-01.
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

void CivilFromDays(long long days, int& year, int& month, int& day)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthPart = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthPart + 2) / 5 + 1);
    month = static_cast<int>(monthPart < 10 ? monthPart + 3 : monthPart - 9);
    year = static_cast<int>(static_cast<long long>(yearOfEra) + era * 400 + (month <= 2));
}

DateTime DateTime::FromCalendar(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return {};
    const long long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                           kDaysFrom1899To1970;
    // 12:00:00 gives 0.5.
    const double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before 1899-12-30 the value counts days backwards while the fraction still counts forwards.
    const double value = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
    return {value, Valid};
}

DateTime DateTime::FromTimeT(std::time_t time)
{
    std::tm local{};
    if (!localtime_r(&time, &local))
        return {};
    return FromCalendar(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec);
}

DateTime::Fields DateTime::ToFields() const
{
    Fields fields;
    if (!IsValid() || !std::isfinite(value))
        return fields;
    const double whole = std::trunc(value);
    long long days = static_cast<long long>(whole);
    // The fraction is read unsigned, matching the forward fraction of negative values. Rounding to
    // whole seconds can reach 86400, which carries into the day.
    long long seconds = std::llround(std::fabs(value - whole) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        // A carry moves the day away from zero: -1.999999999 becomes day -2 at 00:00:00.
        days += value >= 0 ? 1 : -1;
    }
    CivilFromDays(days - kDaysFrom1899To1970, fields.year, fields.month, fields.day);
    fields.hour = static_cast<int>(seconds / 3600);
    fields.minute = static_cast<int>(seconds / 60 % 60);
    fields.second = static_cast<int>(seconds % 60);
    return fields;
}

DateTime::Fields FieldsFromEpochSeconds(long long seconds)
{
    // Division truncates toward zero, so -1 second first gives day 0 and second -1. The fix-up
    // turns that into day -1, 1969-12-31 23:59:59.
    long long days = seconds / 86400;
    long long secondOfDay = seconds % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    DateTime::Fields fields;
    CivilFromDays(days, fields.year, fields.month, fields.day);
    fields.hour = static_cast<int>(secondOfDay / 3600);
    fields.minute = static_cast<int>(secondOfDay / 60 % 60);
    fields.second = static_cast<int>(secondOfDay % 60);
    return fields;
}

namespace {
constexpr double kSecondsPerDay = 86400.0;
constexpr double kDaysTo1970 = 25569.0;  // 1899-12-30 to 1970-01-01
}  // namespace

double EpochSeconds(const DateTime& time)
{
    // Rounded to milliseconds; 25569.5 gives 43200.
    return std::round((time.value - kDaysTo1970) * kSecondsPerDay * 1000.0) / 1000.0;
}

DateTime FromEpochSeconds(double seconds)
{
    // The inverse of EpochSeconds, and the result is always marked valid.
    return {seconds / kSecondsPerDay + kDaysTo1970, DateTime::Valid};
}
