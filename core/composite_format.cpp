#include "core/composite_format.h"

#include <array>
#include <cstdio>
#include <optional>

#include "core/utf16.h"
#include "core/value_format.h"
#include "platform/engine/ticks.h"
#include "util/errors.h"

namespace orlith {

void ThrowFormatError() { throw zorv::util::FormatError("Input string was not in a correct format."); }

namespace {

[[noreturn]] void BadFormat() { ThrowFormatError(); }

struct Parts {
  int64_t year;
  unsigned month, day, weekday;  // weekday 0 = Sunday
  int64_t hour, minute, second, fraction;  // fraction in ticks (0..9999999)
};

Parts Split(engine::DateTime t) {
  constexpr int64_t kTicksPerDay = 864'000'000'000;
  int64_t days = t.ticks / kTicksPerDay;
  int64_t rest = t.ticks % kTicksPerDay;
  if (rest < 0) {
    rest += kTicksPerDay;
    --days;
  }
  // Days from 0001-01-01 to a civil date (proleptic Gregorian), via 1970.
  int64_t z = days - 719'162 + 719'468;
  const int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const unsigned doe = static_cast<unsigned>(z - era * 146'097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  Parts p{};
  p.year = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  p.day = doy - (153 * mp + 2) / 5 + 1;
  p.month = mp < 10 ? mp + 3 : mp - 9;
  if (p.month <= 2) ++p.year;
  p.weekday = static_cast<unsigned>(((days % 7) + 8) % 7);  // 0001-01-01 was a Monday
  p.fraction = rest % 10'000'000;
  int64_t secs = rest / 10'000'000;
  p.hour = secs / 3600;
  p.minute = secs / 60 % 60;
  p.second = secs % 60;
  return p;
}

constexpr std::array<std::string_view, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                      "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};

void Number(std::string& out, int64_t v, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", digits, static_cast<long long>(v));
  out += buf;
}

std::string_view Standard(char c) {
  switch (c) {
    case 'd': return "MM/dd/yyyy";
    case 't': return "HH:mm";
    case 'T': return "HH:mm:ss";
    case 'g': return "MM/dd/yyyy HH:mm";
    case 'G': return "MM/dd/yyyy HH:mm:ss";
    case 's': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
    case 'o':
    case 'O': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffff";
    default: return {};
  }
}

}  // namespace

engine::DateTime LocalNow() { return engine::DateTime{engine::WallTicks()}; }

std::string FormatDateTime(engine::DateTime time, std::string_view format) {
  if (format.empty()) format = "G";
  if (format.size() == 1) {
    format = Standard(format[0]);
    if (format.empty()) BadFormat();
  }
  const Parts p = Split(time);
  std::string out;
  out.reserve(format.size() + 8);
  const size_t n = format.size();
  size_t i = 0;
  while (i < n) {
    char c = format[i];
    if (c == '%' && i + 1 < n) {
      ++i;
      c = format[i];
      if (c == '%') BadFormat();
    }
    size_t run = 1;
    while (i + run < n && format[i + run] == c) ++run;
    switch (c) {
      case 'y':
        if (run == 1) {
          Number(out, p.year % 100, 1);
        } else if (run == 2) {
          Number(out, p.year % 100, 2);
        } else {
          Number(out, p.year, static_cast<int>(run));
        }
        break;
      case 'M':
        if (run <= 2) {
          Number(out, p.month, static_cast<int>(run));
        } else {
          std::string_view name = kMonths[p.month - 1];
          out += run == 3 ? name.substr(0, 3) : name;
        }
        break;
      case 'd':
        if (run <= 2) {
          Number(out, p.day, static_cast<int>(run));
        } else {
          std::string_view name = kDays[p.weekday];
          out += run == 3 ? name.substr(0, 3) : name;
        }
        break;
      case 'H': Number(out, p.hour, run >= 2 ? 2 : 1); break;
      case 'h': Number(out, p.hour % 12 == 0 ? 12 : p.hour % 12, run >= 2 ? 2 : 1); break;
      case 'm': Number(out, p.minute, run >= 2 ? 2 : 1); break;
      case 's': Number(out, p.second, run >= 2 ? 2 : 1); break;
      case 'f':
      case 'F': {
        if (run > 7) BadFormat();
        int64_t scaled = p.fraction;
        for (size_t k = run; k < 7; ++k) scaled /= 10;
        std::string digits;
        Number(digits, scaled, static_cast<int>(run));
        if (c == 'F') {
          while (!digits.empty() && digits.back() == '0') digits.pop_back();
        }
        out += digits;
        break;
      }
      case 't': out += run == 1 ? std::string_view(p.hour < 12 ? "A" : "P") : std::string_view(p.hour < 12 ? "AM" : "PM"); break;
      case '\\':
        if (i + 1 >= n) BadFormat();
        out += format[i + 1];
        run = 2;
        break;
      case '\'':
      case '"': {
        size_t end = format.find(c, i + 1);
        if (end == std::string_view::npos) BadFormat();
        out += format.substr(i + 1, end - i - 1);
        run = end - i + 1;
        break;
      }
      default: out.append(run, c); break;
    }
    i += run;
  }
  return out;
}

// "{index[,alignment][:format]}", with "{{" and "}}" for braces. Alignment pads
// with spaces to that many characters: on the left when positive, on the right
// when negative.
std::string FormatComposite(std::string_view pattern, std::span<const engine::Value> args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  const size_t n = pattern.size();
  size_t i = 0;
  auto skipSpaces = [&] {
    while (i < n && pattern[i] == ' ') ++i;
  };
  auto number = [&](int limit) {
    if (i >= n || pattern[i] < '0' || pattern[i] > '9') BadFormat();
    int64_t v = 0;
    while (i < n && pattern[i] >= '0' && pattern[i] <= '9') {
      v = v * 10 + (pattern[i++] - '0');
      if (v >= limit) BadFormat();
    }
    return static_cast<int>(v);
  };
  while (i < n) {
    const char c = pattern[i];
    if (c == '}') {
      if (i + 1 < n && pattern[i + 1] == '}') {
        out += '}';
        i += 2;
        continue;
      }
      BadFormat();
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < n && pattern[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    ++i;
    const int index = number(1000000);
    skipSpaces();
    int width = 0;
    bool left = false;
    if (i < n && pattern[i] == ',') {
      ++i;
      skipSpaces();
      if (i < n && pattern[i] == '-') {
        left = true;
        ++i;
      }
      width = number(1000000);
      skipSpaces();
    }
    std::string_view format;
    if (i < n && pattern[i] == ':') {
      size_t from = ++i;
      while (i < n && pattern[i] != '}') {
        if (pattern[i] == '{') BadFormat();
        ++i;
      }
      format = pattern.substr(from, i - from);
    }
    if (i >= n || pattern[i] != '}') BadFormat();
    ++i;
    if (static_cast<size_t>(index) >= args.size()) {
      throw zorv::util::FormatError(
          "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
    }
    const engine::Value& value = args[static_cast<size_t>(index)];
    std::string text;
    if (!value.IsNone()) {
      std::optional<std::string> formatted;
      if (!format.empty()) {
        if (value.code() == engine::TypeCode::DateTime) {
          formatted = FormatDateTime(*value.To<engine::DateTime>(), format);
        } else {
          formatted = detail::FormatNumber(value, format);
        }
      }
      text = formatted ? std::move(*formatted) : value.ToString();
    }
    const size_t length = Utf16Length(text);
    if (!left && length < static_cast<size_t>(width)) out.append(static_cast<size_t>(width) - length, ' ');
    out += text;
    if (left && length < static_cast<size_t>(width)) out.append(static_cast<size_t>(width) - length, ' ');
  }
  return out;
}

}  // namespace orlith
