/*
 * Turns the text a user types into numbers, PRN filters and message tags, and builds the name of
 * an output table. The number readers share one template that answers 0 for text it can't read,
 * and the callers rely on that: ParsePrnList rejects a 0 and MakeOutputName leaves out a time that
 * is not above 0.
 */
#include "parsing/DumpTexts.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>

#include "platform/Text.h"

namespace {

std::string_view SkipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' || text[i] == '\v' ||
                             text[i] == '\f')) {
    ++i;
  }
  return text.substr(i);
}

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

namespace {

// The number at the start of text the way strtod / strtol read it: blanks, a sign, the digits.
template <class Number>
Number ReadLeading(std::string_view text) {
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are removed first.
  text = SkipBlanks(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  Number value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value out of range also answers 0, where strtol would give the nearest limit. Text after the
  // number is ignored: 12abc reads as 12.
  if (result.ec != std::errc()) return 0;
  return negative ? -value : value;
}

}  // namespace

double ReadLeadingDouble(std::string_view text) { return ReadLeading<double>(text); }

long ReadLeadingLong(std::string_view text) { return ReadLeading<long>(text); }

// Reads degrees, minutes and seconds packed as DDDMMSS.s. 1234530.5 splits into 123, 45 and 30.5,
// which gives about 123.75847 degrees.
double ParseDms(std::string_view text) {
  if (text.empty()) return 0.0;
  // The sign is set aside and applied to the sum, so it survives zero degrees: -003000 gives -0.5.
  const bool negative = text[0] == '-';
  if (negative) text.remove_prefix(1);
  const double v = ReadLeadingDouble(text);
  const int d = static_cast<int>(v / 10000);
  const int m = static_cast<int>((v - d * 10000.0) / 100);
  const double s = v - d * 10000.0 - m * 100.0;
  const double degrees = d + m / 60.0 + s / 3600.0;
  return negative ? -degrees : degrees;
}

// Replaces the filter's content. Commas, colons and blanks all just separate, so 3:5 means 3 and
// 5, not a range. Text without entries leaves the filter empty and answers true.
bool ParsePrnList(std::string_view text, PrnFilter& filter) {
  filter.ClearPrnFilter();
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = text.find_first_not_of(",: ", i);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find_first_of(",: ", start);
    if (end == std::string_view::npos) end = text.size();
    const long value = ReadLeadingLong(text.substr(start, end - start));
    // One bad entry or a 0 discards the whole list, so no half-filled filter remains.
    if (value == 0) {
      filter.ClearPrnFilter();
      return false;
    }
    filter.AddPrnToFilter(static_cast<int>(value));
    i = end;
  }
  return true;
}

std::string BracketMnemonic(std::string_view mnemonic) {
  std::string tag(mnemonic);
  if (tag.empty() || tag.front() != '[') tag.insert(tag.begin(), '[');
  // The tag holds at least the opening bracket by now, so back() has a character to read; empty
  // input gives [].
  if (tag.back() != ']') tag.push_back(']');
  return tag;
}

std::string FileNamePart(std::string_view text) {
  std::string part;
  for (char c : text) {
    if (IsNameCharacter(c)) part.push_back(c);
  }
  return part;
}

std::string MakeOutputName(const std::string& inputPath, const std::string& tag, const std::string& subtype,
                           const std::string& timeStart, const std::string& timeEnd, int part, bool glonass) {
  // Only the file name's extension goes: a dot in a folder name stays.
  const std::size_t slash = inputPath.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = inputPath.find_last_of('.');
  // A dot before the name, or as its first character, starts no extension: logs.d/run and .run
  // keep their full names.
  const bool hasExtension = dot != std::string::npos && dot > nameStart;
  const std::string_view title =
      std::string_view(inputPath).substr(nameStart, hasExtension ? dot - nameStart : std::string_view::npos);
  // Brackets drop out of the tag: [PVT1B] with an empty subtype gives _PVT1B_.
  std::string tail = "_" + FileNamePart(tag) + "_" + FileNamePart(subtype);
  char number[64];
  if (!timeStart.empty() && ReadLeadingDouble(timeStart) > 0) {
    std::snprintf(number, sizeof number, "_TS%.4f", ReadLeadingDouble(timeStart));
    tail += number;
  }
  if (!timeEnd.empty() && ReadLeadingDouble(timeEnd) > 0) {
    std::snprintf(number, sizeof number, "_TE%.4f", ReadLeadingDouble(timeEnd));
    tail += number;
  }
  if (glonass) tail += "_GLN";
  if (part > 0) {
    std::snprintf(number, sizeof number, "(%d)", part);
    tail += number;
  }
  tail += ".txt";
  // The title, cut to fit a file name's bytes before its tail, so that the tables of two logs whose
  // long names differ only towards their end do not replace each other.
  return inputPath.substr(0, nameStart) + FitNameWithDigest(title, NAME_MAX - std::min<std::size_t>(NAME_MAX, tail.size())) + tail;
}
