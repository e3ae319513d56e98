#include "platform/SettingsStore.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "platform/Numbers.h"
#include "platform/RegularFile.h"
#include "platform/ReplacingFile.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace {

// Settings of one process are read and rewritten one operation at a time.
std::mutex g_fileMutex;
// What went wrong with a settings file and was not yet taken by TakeTrouble; under g_fileMutex.
std::vector<std::string> g_trouble;
std::function<void(const std::filesystem::path&)> g_beforeReplaceHook;
// A settings file is a few kilobytes; one far longer is none, and is not read whole.
constexpr std::size_t kMaxSettingsBytes = 4u << 20;

// The home folder of the user's account, empty when the account has none that exists.
std::filesystem::path AccountHome() {
  std::vector<char> buffer(16384);
  passwd entry {};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
    return {};
  const std::filesystem::path home(found->pw_dir);
  std::error_code error;
  return home.is_absolute() && std::filesystem::is_directory(home, error) ? home : std::filesystem::path();
}

// Where the user's settings live: $XDG_CONFIG_HOME, else $HOME/.config, else the .config in the
// home of the user's account. Never a folder other users share: a user without any of these gets
// a folder of the temporary directory of their own (private is then true), which is checked
// before every use.
std::filesystem::path UserConfigRoot(bool& isPrivate) {
  isPrivate = false;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0]) return std::filesystem::path(home) / ".config";
  if (const std::filesystem::path account = AccountHome(); !account.empty()) return account / ".config";
  isPrivate = true;
  std::error_code error;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (error) temporary = "/tmp";
  return temporary / ("zelvior-" + std::to_string(::geteuid()));
}

// Whether the settings may live in folder, a private folder of the temporary directory: only a
// folder of this user's that nobody else may enter, never a link (another user may have put one,
// or the folder, under its name). Made when make is true and it is not there. Empty when it may,
// else why not.
std::string PrivateFolderProblem(const std::filesystem::path& folder, bool make) {
  if (make && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return SystemErrorText(errno);
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) return SystemErrorText(errno);
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0)
    return folder.string() + " is not a folder of this user's alone";
  return {};
}

// "Maker\\Zelvior" -> Maker/Zelvior; empty, "." and ".." parts are left out.
std::filesystem::path KeyFolder(const std::string& key) {
  std::filesystem::path folder;
  std::string part;
  const auto flush = [&] {
    if (!part.empty() && part != "." && part != "..") folder /= part;
    part.clear();
  };
  for (char c : key) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      part.push_back(c);
    }
  }
  flush();
  return folder.empty() ? std::filesystem::path("Zelvior") : folder;
}

// Values may hold anything; line ends and backslashes are escaped, and surrounding spaces are
// protected so they survive the trimming of the reader.
std::string EscapeValue(const std::string& value) {
  std::string escaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const bool edge = i == 0 || i + 1 == value.size();
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\0') {
      escaped += "\\0";
    } else if (edge && (c == ' ' || c == '\t')) {
      escaped += c == ' ' ? "\\s" : "\\t";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

bool UnescapeValue(std::string_view text, std::string& value) {
  value.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      value += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\': value += '\\'; break;
      case 'n': value += '\n'; break;
      case 'r': value += '\r'; break;
      case '0': value += '\0'; break;
      case 's': value += ' '; break;
      case 't': value += '\t'; break;
      default: return false;
    }
  }
  return true;
}

bool ValidName(const std::string& name) {
  return !name.empty() && name.find_first_of("=[]\r\n") == std::string::npos && TrimBlanks(name) == name;
}

}  // namespace

bool CSettingsStore::NoCase::operator()(const std::string& a, const std::string& b) const {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(a[i] >= 'A' && a[i] <= 'Z' ? a[i] + 32 : a[i]);
    const auto cb = static_cast<unsigned char>(b[i] >= 'A' && b[i] <= 'Z' ? b[i] + 32 : b[i]);
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

CSettingsStore::CSettingsStore(const std::string& applicationKey) {
  bool isPrivate = false;
  const std::filesystem::path root = UserConfigRoot(isPrivate);
  m_file = root / KeyFolder(applicationKey) / "settings.ini";
  if (isPrivate) m_privateRoot = root;
}

CSettingsStore::CSettingsStore(const std::string& applicationKey, const std::filesystem::path& configRoot)
    : m_file(configRoot / KeyFolder(applicationKey) / "settings.ini") {}

void CSettingsStore::SetBeforeReplaceHookForTesting(std::function<void(const std::filesystem::path&)> hook) {
  std::lock_guard lock(g_fileMutex);
  g_beforeReplaceHook = std::move(hook);
}

void CSettingsStore::Complain(const std::string& message) const {
  // Once per file and process, however many stores read it and however often.
  static std::set<std::string> complained;
  if (!complained.insert(m_file.string()).second) return;
  Tell("The settings file " + m_file.string() + " " + message + ".");
}

bool CSettingsStore::CannotSave(const std::string& reason) const {
  Tell("The settings cannot be saved in " + m_file.string() + " (" + reason + ").");
  return false;
}

void CSettingsStore::Tell(const std::string& sentence) {
  std::fprintf(stderr, "zelvior: %s\n", sentence.c_str());
  // Told once until it is taken: a save of many values that all fail is one sentence.
  for (const std::string& pending : g_trouble) {
    if (pending == sentence) return;
  }
  g_trouble.push_back(sentence);
}

namespace {

// The sentences as one text, a line each; caller holds g_fileMutex.
std::string TroubleText() {
  std::string text;
  for (const std::string& sentence : g_trouble) text += (text.empty() ? "" : "\n") + sentence;
  return text;
}

}  // namespace

std::string CSettingsStore::PendingTrouble() {
  std::lock_guard lock(g_fileMutex);
  return TroubleText();
}

std::string CSettingsStore::TakeTrouble() {
  std::lock_guard lock(g_fileMutex);
  std::string text = TroubleText();
  g_trouble.clear();
  return text;
}

CSettingsStore::LoadResult CSettingsStore::Load(Content& content) const {
  content.clear();
  if (!m_privateRoot.empty()) {
    struct stat status {};
    if (::lstat(m_privateRoot.c_str(), &status) != 0 && errno == ENOENT) return LoadResult::Missing;
    if (const std::string problem = PrivateFolderProblem(m_privateRoot, false); !problem.empty()) {
      Complain("cannot be read (" + problem + "); using the default settings");
      return LoadResult::NoFolder;
    }
  }
  std::string data;
  const OpenedFile opened = ReadRegularFile(m_file.string(), kMaxSettingsBytes, data);
  if (opened.error == ENOENT) return LoadResult::Missing;
  if (opened.Failed() || data.size() > kMaxSettingsBytes) {
    const std::string reason =
        data.size() > kMaxSettingsBytes ? std::string("it is longer than settings can be") : CannotOpenReason(opened);
    Complain("cannot be read (" + reason + "); using the default settings");
    // A file on the way to it that is no folder: no settings file can be there.
    return opened.error == ENOTDIR ? LoadResult::NoFolder : LoadResult::Unreadable;
  }

  Section* section = nullptr;
  std::istringstream lines(data);
  std::string line;
  int number = 0;
  const auto damaged = [&] {
    content.clear();
    Complain("is damaged at line " + std::to_string(number) + "; using the default settings");
    return LoadResult::Damaged;
  };
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string_view text = TrimBlanks(line);
    if (text.empty() || text.front() == ';' || text.front() == '#') continue;
    if (text.find('\0') != std::string_view::npos) return damaged();
    if (text.front() == '[') {
      if (text.back() != ']' || text.size() < 3) return damaged();
      section = &content[std::string(TrimBlanks(text.substr(1, text.size() - 2)))];
      continue;
    }
    const auto equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0 || !section) return damaged();
    std::string value;
    if (!UnescapeValue(TrimBlanks(text.substr(equals + 1)), value)) return damaged();
    (*section)[std::string(TrimBlanks(text.substr(0, equals)))] = std::move(value);
  }
  return LoadResult::Loaded;
}

std::string CSettingsStore::GetProfileString(const std::string& section, const std::string& name,
                                             const std::string& defaultValue) const {
  std::lock_guard lock(g_fileMutex);
  Content content;
  if (Load(content) != LoadResult::Loaded) return defaultValue;
  const auto foundSection = content.find(section);
  if (foundSection == content.end()) return defaultValue;
  const auto found = foundSection->second.find(name);
  return found == foundSection->second.end() ? defaultValue : found->second;
}

int CSettingsStore::GetProfileInt(const std::string& section, const std::string& name, int defaultValue) const {
  const std::string text = GetProfileString(section, name, "");
  return ParseInt(text).value_or(defaultValue);
}

bool CSettingsStore::WriteProfileInt(const std::string& section, const std::string& name, int value) {
  return WriteProfileString(section, name, std::to_string(value));
}

bool CSettingsStore::WriteProfileString(const std::string& section, const std::string& name,
                                        const std::string& value) {
  if (!ValidName(section) || !ValidName(name)) return false;
  std::lock_guard lock(g_fileMutex);
  Content content;
  switch (Load(content)) {
    case LoadResult::Loaded:
    case LoadResult::Missing:
    // The folder's own reason is told below.
    case LoadResult::NoFolder:
      break;
    case LoadResult::Unreadable:
      // Replacing a file we cannot read would lose whatever it holds.
      return CannotSave("the file in its place cannot be read");
    case LoadResult::Damaged: {
      std::filesystem::path aside = m_file.string() + ".damaged";
      for (int n = 2; std::filesystem::exists(aside); ++n) aside = m_file.string() + ".damaged-" + std::to_string(n);
      if (std::rename(m_file.c_str(), aside.c_str()) != 0) return CannotSave(SystemErrorText(errno));
      Tell("The damaged settings file was kept as " + aside.string() + ".");
      break;
    }
  }
  content[section][name] = value;

  std::string text;
  for (const auto& [sectionName, values] : content) {
    if (!text.empty()) text += '\n';
    text += '[' + sectionName + "]\n";
    for (const auto& [valueName, valueText] : values) text += valueName + '=' + EscapeValue(valueText) + '\n';
  }

  if (!m_privateRoot.empty()) {
    if (const std::string problem = PrivateFolderProblem(m_privateRoot, true); !problem.empty()) return CannotSave(problem);
  }
  // A folder that cannot be made (a read-only one above it, a file in its place) is the reason,
  // not the missing folder that follows from it.
  std::error_code error;
  std::filesystem::create_directories(m_file.parent_path(), error);
  if (error) return CannotSave(SystemErrorText(error.value()));
  // Private to the user, as the settings of any program are.
  CReplacingFile file;
  if (!file.Open(m_file.string(), 0600) || !file.Write(text.data(), text.size()) || !file.Flush())
    return CannotSave(file.ErrorText());
  if (g_beforeReplaceHook) g_beforeReplaceHook(file.TemporaryPath());
  if (!file.Commit()) return CannotSave(file.ErrorText());
  return true;
}
