/*
 * Converts Dates to and from second-precision UTC text using day counts from 1970-01-01 in the
 * proleptic Gregorian calendar. format turns the Date's microseconds into whole seconds since
 * 1970, splits them into days and seconds of the day, and maps the days to a civil date. parse
 * checks the fixed 20-character layout and field ranges, then maps the date back to days. The two
 * calendar helpers are inverses, and parse uses that to reject days past a month's end.
 */
#include "lumora/platform/host/iso8601.hpp"

#include <cstdio>

namespace lumora::host::iso8601 {
namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
  // Years start in March so that the leap day falls last; January and February count in the
  // previous year, so 2024-02-29 is handled as year 2023.
  year -= month <= 2;
  // Floor division for negative years, so era -1 covers years -400 to -1.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  // Months are indexed from March (March 0, February 11), and (153*m+2)/5 gives the days before
  // that month; for April, m=1 gives 31.
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // The constant shifts the count so that 1970-01-01 gives 0.
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

struct Civil {
  int64_t year;
  unsigned month;
  unsigned day;
};

Civil civilFromDays(int64_t days) {
  days += 719468;
  // 146097 is the number of days in a 400-year cycle; negative counts floor into the earlier era.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  // January and February were counted in the previous year, so they add one back.
  return {static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

int64_t floorDiv(int64_t a, int64_t b) {
  // Rounds toward negative infinity: floorDiv(-1, 1000000) is -1, so a moment just before the
  // reference formats as the second it lies in.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool digits(std::string_view text, size_t at, size_t count, unsigned& value) {
  value = 0;
  // Callers keep at+count within text; parse calls this only after its length check.
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return true;
}

}  // namespace

std::string format(Date date) {
  const int64_t seconds =
      floorDiv(date.microsecondsSinceReference(), kMicrosPerSecond) + Date::kReferenceSince1970;
  const int64_t days = floorDiv(seconds, 86400);
  const int64_t inDay = seconds - days * 86400;
  const Civil civil = civilFromDays(days);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                static_cast<long long>(civil.year), civil.month, civil.day,
                static_cast<long long>(inDay / 3600), static_cast<long long>(inDay / 60 % 60),
                static_cast<long long>(inDay % 60));
  return text;
}

std::optional<Date> parse(std::string_view text) {
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return std::nullopt;
  }
  unsigned year, month, day, hour, minute, second;
  if (!digits(text, 0, 4, year) || !digits(text, 5, 2, month) || !digits(text, 8, 2, day) ||
      !digits(text, 11, 2, hour) || !digits(text, 14, 2, minute) || !digits(text, 17, 2, second)) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  // A day past the month's end would roll over into the next month.
  const int64_t days = daysFromCivil(year, month, day);
  // A date such as 2023-02-29 lands on the day of 2023-03-01, whose day 1 differs from 29, so it
  // is rejected.
  if (civilFromDays(days).day != day) return std::nullopt;
  return Date::fromSecondsSince1970(days * 86400 + hour * 3600 + minute * 60 + second);
}

}  // namespace lumora::host::iso8601
