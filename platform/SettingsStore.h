#pragma once
// The program's settings, by section and name, kept in an INI file per application key:
// $XDG_CONFIG_HOME/<key>/settings.ini (else ~/.config/<key>/settings.ini, with the account's home
// when HOME is not set). A user without any home keeps them in a folder of the temporary directory
// that only they may enter, never in one other users share. A key with backslashes
// ("Maker\\Zelvior") becomes nested folders.
//
// Every write rewrites the file whole through a CReplacingFile and keeps every other value, so a
// crash mid-write leaves the previous file whole. A file that cannot be read or makes no sense
// gives the defaults and one message; a damaged file is set aside (renamed with ".damaged") before
// the first write replaces it, never lost. Every message (also a value that cannot be saved, and
// why) goes to standard error and waits for the program to show it to the user (TakeTrouble).
// Names match without regard to ASCII case, as registry names do.

#include <filesystem>
#include <functional>
#include <map>
#include <string>

class CSettingsStore {
 public:
  explicit CSettingsStore(const std::string& applicationKey);
  // A store under an explicit configuration folder instead of the user's.
  CSettingsStore(const std::string& applicationKey, const std::filesystem::path& configRoot);

  std::string GetProfileString(const std::string& section, const std::string& name,
                               const std::string& defaultValue = "") const;
  int GetProfileInt(const std::string& section, const std::string& name, int defaultValue) const;
  // Answer false when the value could not be stored (the file keeps its previous content); a
  // section or name holding '=', '[', ']' or a line end is refused.
  bool WriteProfileString(const std::string& section, const std::string& name, const std::string& value);
  bool WriteProfileInt(const std::string& section, const std::string& name, int value);

  const std::filesystem::path& FilePath() const { return m_file; }

  // What went wrong with any settings file of the process since the last call, one sentence a
  // line (a damaged or unreadable file and the defaults used, a file set aside, a value that could
  // not be saved and why); empty when nothing did.
  static std::string TakeTrouble();
  // What TakeTrouble would answer now, left for it to take.
  static std::string PendingTrouble();

  // For tests: called after the new file is complete and before it replaces the settings file,
  // with the new file's path. A crash there must leave the old file whole.
  static void SetBeforeReplaceHookForTesting(std::function<void(const std::filesystem::path&)> hook);

 private:
  struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using Section = std::map<std::string, std::string, NoCase>;
  using Content = std::map<std::string, Section, NoCase>;

  // NoFolder: what stands in the place of the file's folder is no folder the settings may use.
  enum class LoadResult { Loaded, Missing, Unreadable, Damaged, NoFolder };
  LoadResult Load(Content& content) const;
  void Complain(const std::string& message) const;
  // A write failed for that reason: told, and false answered.
  bool CannotSave(const std::string& reason) const;
  // Caller holds g_fileMutex.
  static void Tell(const std::string& sentence);

  std::filesystem::path m_file;
  // The private folder of the temporary directory the settings live in, when the user has no home.
  std::filesystem::path m_privateRoot;
};
