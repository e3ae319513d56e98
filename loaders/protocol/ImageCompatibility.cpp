/*
 * Judges PIO images by the parity of the third number in their version text.
 * CheckImageCompatibility finds the boot and app rows on the disk and receiver sides, gives up
 * early when none names the product, then compares parity either with the receiver's own versions
 * or with what the serial number demands. Both images are examined even after the first mismatch,
 * so the log names each one that does not fit.
 */
#include "loaders/protocol/ImageCompatibility.h"

#include <cstdlib>
#include <vector>

#include "loaders/protocol/LoaderLog.h"
#include "messages/ByteCodec.h"

namespace {

// The first serial number that demands odd versions: 10999 still takes the even branch, 11000 the
// odd one.
constexpr int kProductionSerial = 11000;

// Runs of separators yield no empty tokens, so "APP, 01.02" split at ", " gives just "APP" and
// "01.02".
std::vector<std::string> Tokens(const std::string& text, const char* separators) {
  std::vector<std::string> tokens;
  std::string token;
  for (const char c : text) {
    if (std::string_view(separators).find(c) != std::string_view::npos) {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) tokens.push_back(token);
  return tokens;
}

// When found is false, text still holds the last row read, so found must be tested before text is
// taken as a match.
struct Search {
  std::string text;
  bool found = false;
};

// The first of the rows containing what, or the last row read when none does.
Search FindRow(const std::array<std::string, 5>& rows, const char* what) {
  Search search;
  for (const std::string& row : rows) {
    search.text = row;
    if (row.find(what) != std::string::npos) {
      search.found = true;
      break;
    }
  }
  return search;
}

bool Names(const std::string& text) {
  return text.find("VERILON") != std::string::npos || text.find("7150") != std::string::npos;
}

}  // namespace

int GetPioVersionParity(const std::string& text) {
  const std::vector<std::string> tokens = Tokens(text, ", ");
  std::string version;
  if (tokens.size() >= 4 && tokens[0] == "VERILON" && tokens[1] == "PIO" && (tokens[2] == "BOOT" || tokens[2] == "APP")) {
    // In this layout the opening quote belongs to the token before the version, as in PIOBOOT
    // "VERILON 1.2.4, which answers 1.
    version = tokens[3];
  } else if (tokens.size() >= 3 && (tokens[0] == "PIOBOOT" || tokens[0] == "PIOAPP") && tokens[1] == "\"VERILON") {
    version = tokens[2];
  }
  if (version.empty()) return 0;
  const std::vector<std::string> parts = Tokens(version, ".");
  if (parts.size() < 3) return 0;
  // Base 10 is explicit, so "08" reads as eight and a letter after the digits is ignored.
  const long third = std::strtol(parts[2].c_str(), nullptr, 10);
  return third % 2 != 0 ? 2 : 1;
}

bool CheckImageCompatibility(const std::array<std::string, 5>& diskRows, const std::array<std::string, 5>& nvramRows,
                             bool bSerialNumber, int nSerialNumber, CLoaderLog& log) {
  const Search bootImage = FindRow(diskRows, "PIO BOOT");
  const Search appImage = FindRow(diskRows, "PIO APP");
  const Search rxBoot = FindRow(nvramRows, "PIOBOOT");
  const Search rxApp = FindRow(nvramRows, "PIOAPP");
  // Uses the texts whether found or not, so the last row of a side can name the product even when
  // that side has no PIO row.
  if (!Names(bootImage.text) && !Names(appImage.text) && !Names(rxBoot.text) && !Names(rxApp.text)) return false;

  bool mismatch = false;
  if (!bSerialNumber) {
    // Folds "no version" (0) in with odd (2): two unreadable versions agree, while an unreadable
    // one against an even one is a mismatch.
    const auto even = [](const Search& s) { return GetPioVersionParity(s.text) == 1; };
    if (bootImage.found && rxBoot.found && even(bootImage) != even(rxBoot)) {
      log.LogUser("PIO Boot disk image version does not match as even or odd with PIO Boot memory version");
      mismatch = true;
    }
    if (appImage.found && rxApp.found && even(appImage) != even(rxApp)) {
      log.LogUser("PIO App disk image version does not match as even or odd with PIO App memory version");
      mismatch = true;
    }
  } else if (nSerialNumber < kProductionSerial) {
    log.LogUser(FormatString("Found 'E' (Non-Production) Serial Number %d (%d to %d)", nSerialNumber, 10000, 10999));
    // An unreadable version answers 0 and therefore counts as a mismatch here, as it does in the
    // odd branch.
    if (bootImage.found && GetPioVersionParity(bootImage.text) != 1) {
      log.LogUser("PIO Boot disk image version must be even-numbered, but is not)");
      mismatch = true;
    }
    if (appImage.found && GetPioVersionParity(appImage.text) != 1) {
      log.LogUser("PIO App disk image version must be even-numbered, but is not)");
      mismatch = true;
    }
  } else {
    log.LogUser(FormatString("Found 'P' (Production) Serial Number %d (>= %d)", nSerialNumber, kProductionSerial));
    if (bootImage.found && GetPioVersionParity(bootImage.text) != 2) {
      log.LogUser("PIO Boot disk image must be odd-numbered, but is not)");
      mismatch = true;
    }
    if (appImage.found && GetPioVersionParity(appImage.text) != 2) {
      log.LogUser("PIO App disk image must be odd-numbered, but is not)");
      mismatch = true;
    }
  }
  return mismatch;
}
