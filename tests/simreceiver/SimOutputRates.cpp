/*
 * Keeps a table of NMEA output rates that command lines change and a bare "[OUTPUT]" lists. Handle
 * parses a line and updates the table, RateOf reads it, and both take the mutex, so they may run
 * on different threads.
 */
#include "tests/simreceiver/SimOutputRates.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<std::string> CommaFields(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  // Running up to and including the size gives an empty text one empty field, so fields[0] exists
  // for every input; "A," gives "A" and "".
  while (from <= text.size()) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    fields.push_back(text.substr(from, comma - from));
    from = comma + 1;
  }
  return fields;
}

// "0.2", ".2", "0.20" -> "0.20"; whole seconds without decimals.
std::string PeriodText(const std::string& period) {
  const double seconds = std::strtod(period.c_str(), nullptr);
  // "1.0" becomes "1", while "1.5" becomes "1.50".
  if (seconds >= 1 && seconds == static_cast<int>(seconds)) return std::to_string(static_cast<int>(seconds));
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", seconds);
  return text;
}

}  // namespace

std::optional<std::string> CSimOutputRates::Handle(const std::string& line) {
  const std::string keyword = "[OUTPUT]";
  if (line.rfind(keyword, 0) != 0) return std::nullopt;
  const std::string rest = line.substr(keyword.size());
  std::lock_guard lock(m_mutex);
  if (rest.empty()) {
    std::string listing;
    for (const auto& [name, rate] : m_rates) listing += keyword + name + "," + rate + "\r\n";
    return listing + keyword + "END\r\n";
  }
  const std::vector<std::string> fields = CommaFields(rest);
  // Returning nullopt, not an empty string, passes the line on to the receiver's own handling.
  if (fields[0].rfind("NMEA", 0) != 0 || fields.size() < 2) return std::nullopt;
  if (fields[1] == "OFF") m_rates.erase(fields[0]);
  else if (fields[1] == "ONTIME" && fields.size() > 2) m_rates[fields[0]] = "ONTIME," + PeriodText(fields[2]);
  else m_rates[fields[0]] = fields[1];
  return std::string();
}

std::string CSimOutputRates::RateOf(const std::string& name) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_rates.find(name);
  return it == m_rates.end() ? std::string() : it->second;
}
