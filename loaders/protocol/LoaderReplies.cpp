/*
 * Turns receiver replies into small value structs and steps through baud rates, with no state kept
 * between calls. Text is split by SplitFields or scanned character by character, and numbers go
 * through LeadingInt, which reports failure instead of guessing. DecodeBootVersion supplies the
 * name and version that IsLongBufferVersion judges with the help of ParseVersionNumbers.
 */
#include "loaders/protocol/LoaderReplies.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace {

// Must stay in descending order: NextBaudRate takes the first member below an unlisted baud as the
// nearest lower one.
constexpr std::array<int, 6> kBaudCycle = {115200, 57600, 38400, 19200, 9600, 4800};

std::string Upper(std::string text) {
  ToUpperInPlace(text);
  return text;
}

// A decimal number (optionally signed) at the start of text, as the runtime's reader would take
// it; false when there is none.
bool LeadingInt(std::string_view text, int& value) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // std::from_chars skips neither blanks nor a plus sign, so both are passed by hand; it takes a
  // minus sign itself.
  if (i < text.size() && text[i] == '+') ++i;
  const char* first = text.data() + i;
  const auto result = std::from_chars(first, text.data() + text.size(), value);
  // A number too large for int also fails, and value then keeps what the caller put there.
  return result.ec == std::errc() && result.ptr != first;
}

}  // namespace

int ToUpperInPlace(std::string& text) {
  // The cast to unsigned char is needed because std::toupper is undefined for negative values
  // other than EOF, which 8-bit characters may give.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return static_cast<int>(text.size());
}

int NextBaudRate(int baud) {
  if (!IsKnownBaud(baud)) return kBaudCycle.front();
  for (std::size_t i = 0; i < kBaudCycle.size(); ++i) {
    // The remainder closes the cycle: 4800 is at index 5, and (5 + 1) % 6 leads back to 115200.
    if (baud == kBaudCycle[i]) return kBaudCycle[(i + 1) % kBaudCycle.size()];
  }
  // Not a member: the first member below it, or the top once below the bottom.
  for (const int member : kBaudCycle) {
    // 56000 joins at 38400 and 230400 at 115200, while 1200 finds no lower member and falls
    // through to the top.
    if (member < baud) return member;
  }
  return kBaudCycle.front();
}

int NextLowerBaudRate(int baud) {
  switch (baud) {
    case 115200: return 57600;
    case 57600: return 19200;
    case 19200: return 9600;
    case 9600: return 4800;
    default: return 0;
  }
}

std::vector<std::string> SplitFields(std::string_view text, std::size_t maxFields) {
  std::vector<std::string> fields;
  std::string field;
  const auto flush = [&] {
    // Fields beyond the limit are dropped, not joined to the last one kept.
    if (!field.empty() && fields.size() < maxFields) fields.push_back(field);
    field.clear();
  };
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '/' || c == ';') {
      flush();
    } else {
      field += c;
    }
  }
  flush();
  return fields;
}

bool IsBootloadAPingNavProg(std::string_view text) {
  const std::vector<std::string> fields = SplitFields(text);
  return fields.size() >= 2 && Upper(fields[0]) == "PING" && Upper(fields[1]) == "NAV_PROG";
}

// Walks four phases in one pass. For "Ver,boot1, 1.1.5,x" it skips to the b, collects up to the
// comma, accepts BOOT1, waits for the blank and collects 1.1.5.
SBootVersion DecodeBootVersion(std::string_view text, std::size_t maxScan) {
  enum { BeforeName, InName, BeforeVersion, InVersion } phase = BeforeName;
  SBootVersion result;
  std::string name;
  const std::size_t end = std::min(text.size(), maxScan);
  for (std::size_t i = 0; i < end; ++i) {
    const char c = text[i];
    switch (phase) {
      case BeforeName:
        // The first b of the text starts the name, wherever it stands; if the characters up to the
        // next comma are not a boot name, the result stays empty.
        if (c == 'b' || c == 'B') {
          name += c;
          phase = InName;
        }
        break;
      case InName:
        if (c != ',') {
          name += c;
          break;
        }
        name = Upper(name);
        if (name != "BOOT1" && name != "BOOT2") return result;
        result.strName = name;
        phase = BeforeVersion;
        break;
      case BeforeVersion:
        if (c == ' ') phase = InVersion;
        break;
      case InVersion:
        if (c == ',') return result;
        result.strVersion += c;
        break;
    }
  }
  return result;
}

// "1.1.5A" gives 1, 1, 5, and "2.x" gives 2, 0, 0, since reading stops at the first part that is
// no number.
SVersionNumbers ParseVersionNumbers(std::string_view version) {
  SVersionNumbers numbers;
  int* targets[] = {&numbers.nMajor, &numbers.nMinor, &numbers.nBuild};
  std::size_t pos = 0;
  for (int* target : targets) {
    const std::string_view rest = version.substr(pos);
    int value = 0;
    if (!LeadingInt(rest, value)) break;
    *target = value;
    // Past the number just read, then past its dot; anything else ends the numbers.
    std::size_t i = 0;
    while (i < rest.size() && (std::isspace(static_cast<unsigned char>(rest[i])) || rest[i] == '+' ||
                               rest[i] == '-'))
      ++i;
    while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i]))) ++i;
    if (i >= rest.size() || rest[i] != '.') break;
    // i counts from the start of rest, not of version, hence the addition.
    pos += i + 1;
  }
  return numbers;
}

bool IsLongBufferVersion(const SBootVersion& version) {
  if (version.strVersion.empty()) return false;
  // Decided before the name is looked at: BOOT1 with 1.1.4 has the short buffer, but with 1.1.4A
  // the long one.
  if (std::isalpha(static_cast<unsigned char>(version.strVersion.back()))) return true;
  const SVersionNumbers v = ParseVersionNumbers(version.strVersion);
  if (version.strName == "BOOT1")
    return v.nMajor > 1 || (v.nMajor == 1 && (v.nMinor > 1 || (v.nMinor == 1 && v.nBuild >= 5)));
  if (version.strName == "BOOT2")
    return v.nMajor > 0 || (v.nMajor == 0 && (v.nMinor > 7 || (v.nMinor == 7 && v.nBuild >= 3)));
  return false;
}

// "VERILON,11023,x more" gives the name VERILON, second field 11023, kind 2 and serial number
// 11023.
SProductInfo ParseProductInfo(std::string_view text) {
  SProductInfo info;
  std::size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  std::size_t stop = start;
  while (stop < text.size() && !std::isspace(static_cast<unsigned char>(text[stop]))) ++stop;
  const std::string_view word = text.substr(start, std::min<std::size_t>(stop - start, 255));
  const std::size_t comma = word.find(',');
  info.strName = std::string(word.substr(0, comma));
  if (comma != std::string_view::npos) {
    const std::size_t next = word.find(',', comma + 1);
    // Without a second comma the count is npos, which takes the rest of the word.
    info.strSecondField = std::string(word.substr(comma + 1, next == std::string_view::npos ? next : next - comma - 1));
  }
  const auto has = [&](const char* what) { return info.strName.find(what) != std::string::npos; };
  if (has("VERILON") || has("7150")) {
    info.nProduct = 2;
  } else if (has("PENTREL") || has("7140")) {
    info.nProduct = 3;
  } else if (has("CALDERIX")) {
    info.nProduct = 1;
  }
  // A second field that is empty or does not start with a number leaves the flag false and the
  // serial number at 0.
  info.bHasSerialNumber = LeadingInt(info.strSecondField, info.nSerialNumber);
  return info;
}
