/*
 * Answers a simulated receiver's setting and profile commands from settings held in memory. The
 * receiver calls Answer on its own thread while other threads may read or change the same state,
 * so each public member that touches it locks m_mutex; Keep and Listing take no lock and rely on
 * their caller's. Lines enter a settings list through Keep, whether received or handed in by a
 * test, so they are keyed alike. The constructor installs the handler and the destructor removes
 * it, so the receiver must outlive the store.
 */
#include "tests/simreceiver/SimProfileStore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "tests/simreceiver/SimReceiver.h"

namespace {

// The receiver's setting keywords: the commands a profile holds.
const std::set<std::string> kSettingKeywords = {
    "SECURENET",    "RTKRADIOCONFIG", "BASEMODE",     "ANTENNAINFO",    "ENABLEGEOFENCE", "NAVELEVMASK",
    "TRACKELEVMASK", "CORVANTAALTSAT", "DEFINECVSAT", "TRACKINGMODE",   "NAVMEASUSE",     "REFNAME",
    "GLONASSCORRECTION", "OUTPUT",    "PORT",         "2DNAVMODE",      "NAVMODEPREF",    "PDOPLIMIT",
    "RTKTIMEOUT",   "RTKFLOATTIMEOUT", "PRDGPSMODE",  "PRDGPSTIMEOUT",  "REFSTNPOS",      "MULTIPATH",
    "L1FALLBACK",   "DYNAMICS",       "RTKMULTIPATH", "RTKSYNCMODE",    "RTKFIXMODE",     "GEOIDALMODEL",
    "SETUTCOFFSET", "SETDUALRTK",     "IONORTKMODE",  "CORVANTAMODE",   "FORCETALKERID",  "ENABLEQUICKSTART",
    "SOLIDEARTHTIDE", "EVENTLATCH",   "NTRIPCONFIG",  "MODEMCONFIG",    "RTKMODE",        "SBASLIST",
    "DSBID",        "RADIOCONTROL",   "FREEWAVECONFIG", "GGAMODE",      "ETHCONFIG",      "SERIALMODE",
    "USBMODE",      "CVNETPRIORITY",  "DATUM",        "BTSET",          "FIXBASELINE",    "ANTALIGN",
    "BUZZER",       "ETHVCOM"};

// Settings that occur once per first field (one "[OUTPUT]" per message, one "[PORT]" per port).
const std::set<std::string> kKeyedByFirstField = {"OUTPUT", "PORT"};

// "[PORT]2,38400" gives "PORT"; a line without a leading bracket or a closing one gives an empty
// keyword, which no command matches.
std::string Keyword(const std::string& line) {
  const auto close = line.find(']');
  if (line.empty() || line.front() != '[' || close == std::string::npos) return {};
  return line.substr(1, close - 1);
}

std::string Arguments(const std::string& line) {
  const auto close = line.find(']');
  return close == std::string::npos ? std::string() : line.substr(close + 1);
}

// The text between the first pair of double quotes, or the whole text without quotes.
std::string Unquote(const std::string& text) {
  const auto open = text.find('"');
  if (open == std::string::npos) return text;
  const auto close = text.find('"', open + 1);
  // Without a closing quote, everything after the opening one is taken.
  return text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

// The XOR covers the brackets too: "[A]" is 5B ^ 41 ^ 5D = 47, giving "[A]*47".
std::string WithCheck(const std::string& line) {
  unsigned char check = 0;
  for (const char c : line) check ^= static_cast<unsigned char>(c);
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", check);
  return line + "*" + hex;
}

}  // namespace

CSimProfileStore::CSimProfileStore(CSimReceiver& receiver, char portId) : m_receiver(receiver), m_cPortId(portId) {
  SetCurrentSettings({"[NAVELEVMASK]10", "[TRACKELEVMASK]5", "[DYNAMICS]LAND", "[REFNAME]\"BASE_1\"",
                      "[OUTPUT]GPGGA,1.0,2", "[OUTPUT]GPRMC,5.0,2", "[PORT]2,38400,N,8,1,NMEA", "[GGAMODE]HIGHPRECISION"});
  // Installed last, because the receiver's thread may call Answer as soon as the handler is set.
  m_receiver.SetCommandHandler([this](const std::string& line) { return Answer(line); });
}

// The receiver holds its handlerCall mutex while a handler and its follow-up actions run, and this
// call takes the same mutex. It therefore waits for a running Answer, after which nothing uses
// this store. Destroying the store from inside the handler would block on that mutex.
CSimProfileStore::~CSimProfileStore() { m_receiver.SetCommandHandler(nullptr); }

std::string CSimProfileStore::WithoutCheck(const std::string& line) {
  const auto star = line.rfind('*');
  // A check is a star followed by exactly two hex digits at the very end. In "[DYNAMICS]LAND*4F"
  // the star is at 14 and the size is 17, so it is cut; a star elsewhere belongs to the setting.
  if (star == std::string::npos || star + 3 != line.size() || !std::isxdigit(static_cast<unsigned char>(line[star + 1])) ||
      !std::isxdigit(static_cast<unsigned char>(line[star + 2])))
    return line;
  return line.substr(0, star);
}

std::vector<std::string> CSimProfileStore::DefaultSettings() {
  return {"[NAVELEVMASK]5", "[TRACKELEVMASK]0", "[DYNAMICS]AUTO"};
}

void CSimProfileStore::Keep(Settings& settings, const std::string& line) const {
  const std::string clean = WithoutCheck(line);
  const std::string keyword = Keyword(clean);
  std::string key = keyword;
  // "[OUTPUT]GPGGA,1.0,2" gets the key "OUTPUT,GPGGA", so each message has its own entry, whereas
  // a second "[DYNAMICS]" line replaces the first.
  if (kKeyedByFirstField.count(keyword)) key += "," + Arguments(clean).substr(0, Arguments(clean).find(','));
  // A vector searched by key keeps the order in which settings first appeared; a changed setting
  // stays in its place in the listing.
  const auto found = std::find_if(settings.begin(), settings.end(), [&](const auto& s) { return s.first == key; });
  if (found != settings.end())
    found->second = clean;
  else
    settings.emplace_back(key, clean);
}

std::vector<std::string> CSimProfileStore::Lines(const Settings& settings) {
  std::vector<std::string> lines;
  for (const auto& setting : settings) lines.push_back(setting.second);
  return lines;
}

std::string CSimProfileStore::Listing(const Settings& settings) const {
  std::string out = "[PROFILE_BEGIN]\r\n";
  bool first = true;
  for (const auto& setting : settings) {
    out += (m_bChecks ? WithCheck(setting.second) : setting.second) + "\r\n";
    // The noise depends on a first setting being there: an empty list yields just the begin and
    // end lines.
    if (first)
      for (const std::string& noise : m_noise) out += noise;
    first = false;
  }
  return out + "[PROFILE_END]\r\n";
}

std::optional<std::string> CSimProfileStore::Answer(const std::string& line) {
  const std::string keyword = Keyword(line);
  const std::string args = Arguments(line);
  const bool profile = keyword == "PROFILE" || keyword == "USEPROFILE";
  // A ",ONCE" request asks for one message and changes no setting, so it is left to the receiver,
  // which builds the message.
  const bool setting = kSettingKeywords.count(keyword) && !(keyword == "OUTPUT" && args.ends_with(",ONCE"));
  if (!profile && !setting) return std::nullopt;
  int followBaud = 0;
  std::string answer;
  {
    std::lock_guard lock(m_mutex);
    // Recorded ahead of the silent and refused checks, so Received also shows lines that got no
    // answer or were turned down.
    m_received.push_back(line);
    // An empty string counts as handled and sends nothing; nullopt would let the receiver answer
    // the line itself.
    if (m_bSilent) return std::string();
    if (keyword == "USEPROFILE") {
      if (args.empty()) return "[USEPROFILE]\"" + m_strInUse + "\"\r\n";
      const std::string name = Unquote(args);
      if (name == "NONE") {
        m_current.clear();
        for (const std::string& s : DefaultSettings()) Keep(m_current, s);
      } else {
        const auto found =
            std::find_if(m_profiles.begin(), m_profiles.end(), [&](const auto& p) { return p.first == name; });
        if (found == m_profiles.end()) return std::string("[??]USEPROFILE\r\n");
        // This is a copy, so later setting lines change the current settings and leave the stored
        // profile alone until the next SAVEAS.
        m_current = found->second;
      }
      m_strInUse = name;
      return std::string("[OK]USEPROFILE\r\n");
    }
    if (keyword == "PROFILE") {
      const std::string verb = args.substr(0, args.find(','));
      const std::string name = args.find(',') == std::string::npos ? std::string() : Unquote(args.substr(args.find(',') + 1));
      const auto found =
          std::find_if(m_profiles.begin(), m_profiles.end(), [&](const auto& p) { return p.first == name; });
      if (verb == "OUTPUT") {
        if (name.empty()) return Listing(m_current);
        if (found == m_profiles.end()) return std::string("[??]PROFILE\r\n");
        return Listing(found->second);
      }
      if (verb == "LISTNAME") {
        std::string out = "[PROFILE]";
        // Two profiles A and B give [PROFILE]"A","B"; with none stored the answer is a bare
        // "[PROFILE]".
        for (std::size_t i = 0; i < m_profiles.size(); ++i) out += (i ? ",\"" : "\"") + m_profiles[i].first + "\"";
        return out + "\r\n";
      }
      if (verb == "SAVEAS" && !name.empty()) {
        // Saving under a known name overwrites that profile in place, so its position in LISTNAME
        // does not move.
        if (found != m_profiles.end())
          found->second = m_current;
        else
          m_profiles.emplace_back(name, m_current);
        m_strInUse = name;
        return std::string("[OK]PROFILE\r\n");
      }
      // Tested before the lookup result, since "ALL" stands for the whole list and succeeds even
      // when no profile is stored.
      if (verb == "DELETE" && name == "ALL") {
        m_profiles.clear();
        m_strInUse = "NONE";
        return std::string("[OK]PROFILE\r\n");
      }
      if (verb == "DELETE" && found != m_profiles.end()) {
        // Only the name falls back to "NONE"; the current settings stay as they are.
        if (m_strInUse == name) m_strInUse = "NONE";
        m_profiles.erase(found);
        return std::string("[OK]PROFILE\r\n");
      }
      return std::string("[??]PROFILE\r\n");
    }
    // Refusal comes before Keep, so a refused line leaves the current settings untouched.
    if (m_refused.count(keyword)) return "[??]" + keyword + "\r\n";
    Keep(m_current, line);
    answer = "[OK]" + keyword + "\r\n";
    // With port id '1', "[PORT]1,115200,N,8,1" has its first two argument characters skipped and
    // atoi stops at the next comma, giving 115200. A line for another port is stored but leaves
    // followBaud at 0, so the receiver's rate does not move.
    if (keyword == "PORT" && !args.empty() && args.front() == m_cPortId)
      followBaud = std::atoi(Arguments(line).substr(2).c_str());
  }
  // The answer leaves at the old rate; then the receiver's port runs at the new one.
  if (followBaud > 0) m_receiver.AfterAnswer([this, followBaud] { m_receiver.SetBaud(followBaud); });
  return answer;
}

std::vector<std::string> CSimProfileStore::CurrentSettings() const {
  std::lock_guard lock(m_mutex);
  return Lines(m_current);
}

// Of several lines with the same key the last one wins, at the position of the first. The name in
// use is not changed.
void CSimProfileStore::SetCurrentSettings(const std::vector<std::string>& lines) {
  std::lock_guard lock(m_mutex);
  m_current.clear();
  for (const std::string& line : lines) Keep(m_current, line);
}

std::vector<std::string> CSimProfileStore::ProfileNames() const {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> names;
  for (const auto& profile : m_profiles) names.push_back(profile.first);
  return names;
}

std::optional<std::vector<std::string>> CSimProfileStore::Profile(const std::string& name) const {
  std::lock_guard lock(m_mutex);
  for (const auto& profile : m_profiles)
    if (profile.first == name) return Lines(profile.second);
  return std::nullopt;
}

// Leaves the current settings and the name in use alone; "[USEPROFILE]" with this name is what
// loads it.
void CSimProfileStore::StoreProfile(const std::string& name, const std::vector<std::string>& lines) {
  std::lock_guard lock(m_mutex);
  Settings settings;
  for (const std::string& line : lines) Keep(settings, line);
  m_profiles.emplace_back(name, std::move(settings));
}

std::string CSimProfileStore::InUse() const {
  std::lock_guard lock(m_mutex);
  return m_strInUse;
}

void CSimProfileStore::SetListingChecks(bool checks) {
  std::lock_guard lock(m_mutex);
  m_bChecks = checks;
}

// The noise stays in force for each later listing until it is replaced; an empty vector ends it.
void CSimProfileStore::SetListingNoise(std::vector<std::string> noise) {
  std::lock_guard lock(m_mutex);
  m_noise = std::move(noise);
}

// Keywords are given without brackets. PROFILE and USEPROFILE are answered before this set is
// consulted, so naming them here has no effect.
void CSimProfileStore::SetRefusedKeywords(std::set<std::string> keywords) {
  std::lock_guard lock(m_mutex);
  m_refused = std::move(keywords);
}

// Setting lines that arrive during silence are recorded but not applied, so they are still missing
// from the current settings afterwards.
void CSimProfileStore::SetSilent(bool silent) {
  std::lock_guard lock(m_mutex);
  m_bSilent = silent;
}

// Returns a copy, so the caller can inspect it while the receiver's thread goes on adding lines.
std::vector<std::string> CSimProfileStore::Received() const {
  std::lock_guard lock(m_mutex);
  return m_received;
}
