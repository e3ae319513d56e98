#pragma once
// The program's settings, by section and name, kept in an INI file per application key:
// $XDG_CONFIG_HOME/<key>/settings.ini (else ~/.config/<key>/settings.ini). A key with backslashes
// ("Maker\\Zelvior") becomes nested folders.
//
// Every write rewrites the file atomically (a temporary file beside it, flushed, then renamed over
// it) and keeps every other value, so a crash mid-write leaves the previous file whole. A file
// that cannot be read or makes no sense gives the defaults and one message on standard error; a
// damaged file is set aside (renamed with ".damaged") before the first write replaces it, never
// lost. Names match without regard to ASCII case, as registry names do.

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

  // For tests: called after the temporary file is complete and before it replaces the settings
  // file, with the temporary file's path. A crash there must leave the old file whole.
  static void SetBeforeReplaceHookForTesting(std::function<void(const std::filesystem::path&)> hook);

 private:
  struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using Section = std::map<std::string, std::string, NoCase>;
  using Content = std::map<std::string, Section, NoCase>;

  enum class LoadResult { Loaded, Missing, Unreadable, Damaged };
  LoadResult Load(Content& content) const;
  void Complain(const std::string& message) const;

  std::filesystem::path m_file;
};
