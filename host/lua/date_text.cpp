/*
 * Turns a date text into seconds counted from 1970-01-01 on the clock the text shows, with a zone
 * offset when the text names one. ParseDateText walks the text once through Reader, checks the
 * ranges as it goes and gives none at the first mismatch; DaysFromCivil converts the checked date
 * into days. The offset is reported beside the seconds and not applied to them.
 */
#include "host/lua/date_text.h"

namespace orlith {

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last. For
  // 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 gives 0.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are shifted first to round down: -1 gives
  // era -1 and yoe 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}
  bool AtEnd() const { return i_ == s_.size(); }
  char Peek() const { return AtEnd() ? '\0' : s_[i_]; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++i_;
    return true;
  }
  // minDigits..maxDigits decimal digits.
  std::optional<int64_t> Number(size_t minDigits, size_t maxDigits, size_t* count = nullptr) {
    int64_t v = 0;
    size_t n = 0;
    while (n < maxDigits && !AtEnd() && s_[i_] >= '0' && s_[i_] <= '9') {
      v = v * 10 + (s_[i_++] - '0');
      ++n;
    }
    if (n < minDigits) return std::nullopt;
    if (count) *count = n;
    return v;
  }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(int64_t y, int64_t m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

std::optional<DateText> ParseDateText(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  Reader r(text);
  auto year = r.Number(4, 4);
  if (!year) return std::nullopt;
  const char sep = r.Peek();
  if (sep != '-' && sep != '/') return std::nullopt;
  r.Take(sep);
  auto month = r.Number(1, 2);
  if (!month || !r.Take(sep)) return std::nullopt;
  auto day = r.Number(1, 2);
  // The month is tested before DaysInMonth runs, because that indexes its table with month - 1.
  if (!day || *year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month))
    return std::nullopt;
  DateText out;
  double seconds = static_cast<double>(DaysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day))) * 86400;
  if (r.AtEnd()) {
    out.civilSeconds = seconds;
    return out;
  }
  if (!r.Take(' ') && !r.Take('T')) return std::nullopt;
  auto hour = r.Number(1, 2);
  if (!hour || !r.Take(':')) return std::nullopt;
  auto minute = r.Number(1, 2);
  if (!minute || *hour > 23 || *minute > 59) return std::nullopt;
  int64_t second = 0;
  double fraction = 0;
  if (r.Take(':')) {
    auto s = r.Number(1, 2);
    if (!s || *s > 59) return std::nullopt;
    second = *s;
    if (r.Take('.')) {
      size_t digits = 0;
      auto f = r.Number(1, 7, &digits);
      if (!f) return std::nullopt;
      fraction = static_cast<double>(*f);
      // Dividing once per digit read keeps leading zeros: ".05" reads as 5 with two digits, so
      // 0.05.
      for (size_t i = 0; i < digits; ++i) fraction /= 10;
    }
  }
  seconds += static_cast<double>(*hour * 3600 + *minute * 60 + second) + fraction;
  if (r.Take('Z')) {
    out.zoneOffset = 0;
  } else if (r.Peek() == '+' || r.Peek() == '-') {
    const int sign = r.Peek() == '-' ? -1 : 1;
    r.Take(r.Peek());
    auto zh = r.Number(2, 2);
    if (!zh) return std::nullopt;
    r.Take(':');
    auto zm = r.Number(2, 2);
    if (!zm || *zh > 14 || *zm > 59) return std::nullopt;
    // "+05:30" gives 19800 and "-0530" gives -19800, the colon being optional.
    out.zoneOffset = static_cast<int32_t>(sign * (*zh * 3600 + *zm * 60));
  }
  if (!r.AtEnd()) return std::nullopt;
  out.civilSeconds = seconds;
  return out;
}

}  // namespace orlith
