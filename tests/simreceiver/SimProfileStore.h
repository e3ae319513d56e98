#pragma once
// The receiver's user profiles as the simulated receiver keeps them: the current settings (one
// command line per setting), the named profiles stored from them, and the profile in use. Plugged
// into a CSimReceiver as its command handler; every line it does not own goes on to the receiver.
//
//   "[PROFILE]OUTPUT"                 -> "[PROFILE_BEGIN]\r\n", one line per current setting
//                                        ("<line>*hh\r\n", hh the XOR of the line's bytes unless
//                                        checks are off), "[PROFILE_END]\r\n"; the noise a test
//                                        set comes after the first setting
//   "[PROFILE]OUTPUT,\"<name>\""      -> the same for a stored profile; "[??]PROFILE" if unknown
//   "[PROFILE]LISTNAME"               -> "[PROFILE]\"<name>\",\"<name>\"...\r\n"
//   "[PROFILE]SAVEAS,\"<name>\""      -> "[OK]PROFILE"; the current settings stored, in use
//   "[PROFILE]DELETE,\"<name>|ALL\""  -> "[OK]PROFILE", or "[??]PROFILE" for an unknown name
//   "[USEPROFILE]"                    -> "[USEPROFILE]\"<name in use>\"\r\n"
//   "[USEPROFILE]\"NONE\""            -> "[OK]USEPROFILE"; the defaults become the settings
//   "[USEPROFILE]\"<name>\""          -> "[OK]USEPROFILE"; the profile becomes the settings
//                                        ("[??]USEPROFILE" if unknown)
//   a setting line "[<KEYWORD>]..."   -> "[OK]<KEYWORD>", the setting kept (a check "*hh" is
//                                        dropped), or "[??]<KEYWORD>" for a refused keyword
//   "[PORT]<id>,<baud>,..." for the   -> "[OK]PORT" at the old rate, then the receiver's serial
//   port the receiver is reached on      port runs at the new rate
// "[OUTPUT]<name>,ONCE" and every other command go on to the receiver.

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CSimReceiver;

class CSimProfileStore {
 public:
  // portId: the receiver port's identifier as its "[PING]" answer gives it ("1" on a serial line).
  explicit CSimProfileStore(CSimReceiver& receiver, char portId = '1');
  ~CSimProfileStore();
  CSimProfileStore(const CSimProfileStore&) = delete;
  CSimProfileStore& operator=(const CSimProfileStore&) = delete;

  // The answer to a command line (without its line end), or nothing for a line it does not own.
  // Asked from the receiver's command handler: a "[PORT]" line moves the rate once its answer is out.
  std::optional<std::string> Answer(const std::string& line);

  // The current settings, each a command line without its check.
  std::vector<std::string> CurrentSettings() const;
  void SetCurrentSettings(const std::vector<std::string>& lines);
  // What "[USEPROFILE]\"NONE\"" returns to.
  static std::vector<std::string> DefaultSettings();
  // A setting line without the check "*hh" a listing gives each line (the line as it is without one).
  static std::string WithoutCheck(const std::string& line);
  std::vector<std::string> ProfileNames() const;
  // A stored profile's settings; nothing when there is none of that name.
  std::optional<std::vector<std::string>> Profile(const std::string& name) const;
  void StoreProfile(const std::string& name, const std::vector<std::string>& lines);
  std::string InUse() const;

  // Whether listed lines carry their "*hh" check (they do at first).
  void SetListingChecks(bool checks);
  // Bytes the receiver sends in the middle of each listing: NMEA sentences, acknowledgements,
  // binary messages (each as it goes out, CR LF included).
  void SetListingNoise(std::vector<std::string> noise);
  // Setting keywords ("DYNAMICS") whose lines the receiver refuses.
  void SetRefusedKeywords(std::set<std::string> keywords);
  // While silent the store answers none of its commands (nor does the receiver).
  void SetSilent(bool silent);
  // The setting lines and profile commands received, in order.
  std::vector<std::string> Received() const;

 private:
  using Settings = std::vector<std::pair<std::string, std::string>>;  // (key, line)
  std::string Listing(const Settings& settings) const;
  void Keep(Settings& settings, const std::string& line) const;
  static std::vector<std::string> Lines(const Settings& settings);

  CSimReceiver& m_receiver;
  char m_cPortId;
  mutable std::mutex m_mutex;
  Settings m_current;
  std::vector<std::pair<std::string, Settings>> m_profiles;
  std::string m_strInUse = "NONE";
  bool m_bChecks = true;
  std::vector<std::string> m_noise;
  std::set<std::string> m_refused;
  bool m_bSilent = false;
  std::vector<std::string> m_received;
};
