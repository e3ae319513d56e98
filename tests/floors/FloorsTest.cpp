// The floors the root README draws under "Layout", held against the tree: every include of the
// product code and every link of its libraries runs down a floor, or along an arrow to its right
// (never to a folder beside it on its own floor), and a starred (Qt-free) folder reaches neither Qt
// nor a folder that may use it. An offence names the file and the rule of the drawing it breaks.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

const fs::path kRoot = ZELVIOR_SOURCE_DIR;

std::vector<std::string> Words(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

class CFloors {
 public:
  // Reads the drawing: the indented block after "## Layout", its rows from the top floor down. A
  // row names its folders first (the words that are folders of the tree, "*" marking one without
  // Qt, "->" an arrow), then says what they hold.
  explicit CFloors(const fs::path& readme) {
    std::ifstream in(readme);
    std::vector<std::vector<std::vector<std::string>>> rows;  // row, chain of arrows, folder
    bool inLayout = false;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("## ", 0) == 0) {
        if (inLayout && !rows.empty()) break;
        inLayout = line == "## Layout";
        continue;
      }
      if (!inLayout || line.rfind("    ", 0) != 0) {
        if (inLayout && !rows.empty()) break;
        continue;
      }
      std::vector<std::vector<std::string>> row;
      bool arrow = false;
      for (std::string word : Words(line)) {
        if (word == "->") {
          arrow = true;
          continue;
        }
        const bool starred = word.back() == '*';
        if (starred) word.pop_back();
        if (word.empty() || !fs::is_directory(kRoot / word)) break;
        if (starred) m_qtFree.insert(word);
        if (!arrow || row.empty()) row.emplace_back();
        row.back().push_back(word);
        arrow = false;
      }
      if (!row.empty()) rows.push_back(row);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (std::size_t c = 0; c < rows[r].size(); ++c) {
        for (std::size_t i = 0; i < rows[r][c].size(); ++i) m_places[rows[r][c][i]] = {r, c, i};
      }
    }
  }

  bool Drawn(const std::string& folder) const { return m_places.count(folder) != 0; }
  bool QtFree(const std::string& folder) const { return m_qtFree.count(folder) != 0; }

  // The rule of the drawing that folder breaks by using other; empty when it may. A folder uses
  // what stands on a lower floor, and what stands to the right of it on its own arrow.
  std::string Objection(const std::string& folder, const std::string& other) const {
    const Place& at = m_places.at(folder);
    const Place& to = m_places.at(other);
    if (to.row < at.row) return other + " stands above " + folder;
    if (to.row == at.row && to.chain != at.chain) return other + " stands beside " + folder + ", not below it";
    if (to.row == at.row && to.step < at.step) return other + " stands left of " + folder + " on their arrow";
    if (QtFree(folder) && !QtFree(other)) return folder + " has no Qt, and " + other + " may have";
    return {};
  }

  // The drawn folder a path below the root lies in (the deepest one), or empty.
  std::string FolderOf(const fs::path& relative) const {
    std::string best;
    for (const auto& [folder, place] : m_places) {
      const std::string prefix = folder + "/";
      if (relative.generic_string().rfind(prefix, 0) == 0 && folder.size() > best.size()) best = folder;
    }
    return best;
  }

  std::vector<std::string> Folders() const {
    std::vector<std::string> folders;
    for (const auto& [folder, place] : m_places) folders.push_back(folder);
    return folders;
  }

 private:
  // Where a folder is drawn: its floor (0 at the top), its chain of arrows on the floor, and its
  // step along the chain.
  struct Place {
    std::size_t row = 0;
    std::size_t chain = 0;
    std::size_t step = 0;
  };
  std::map<std::string, Place> m_places;
  std::set<std::string> m_qtFree;
};

const CFloors& Floors() {
  static const CFloors floors(kRoot / "README.md");
  return floors;
}

bool IsQtHeader(const std::string& header) { return std::regex_match(header, std::regex("Qt\\w*(/.*)?|Q[A-Z]\\w*")); }

// The offences of one file of the product code (its path below the root, and its text): each
// include that does not run down the floors, as "<file> includes <header>: <rule it breaks>".
std::vector<std::string> IncludeOffences(const CFloors& floors, const fs::path& relative, std::istream& text) {
  static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  const std::string folder = floors.FolderOf(relative);
  const fs::path beside = (kRoot / relative).parent_path();
  std::vector<std::string> offences;
  std::smatch match;
  for (std::string line; std::getline(text, line);) {
    if (!std::regex_search(line, match, include)) continue;
    const std::string header = match[2];
    const bool angled = match[1] == "<";
    const std::string where =
        relative.generic_string() + " includes " + (angled ? "<" + header + ">" : "\"" + header + "\"");
    if (IsQtHeader(header)) {
      if (floors.QtFree(folder)) offences.push_back(where + ": " + folder + " has no Qt");
      continue;
    }
    // A project header is named from the root (or beside the file that includes it).
    fs::path target = fs::path(header);
    if (fs::exists(beside / header)) target = (beside / header).lexically_relative(kRoot);
    else if (angled && !fs::exists(kRoot / header)) continue;  // a system header
    const std::string other = floors.FolderOf(target.lexically_normal());
    if (other.empty()) {
      offences.push_back(where + ": no product folder holds it");
    } else if (const std::string objection = floors.Objection(folder, other); !objection.empty()) {
      offences.push_back(where + ": " + objection);
    }
  }
  return offences;
}

TEST(Floors, TheDrawingReadsAsTheReadmeSaysIt) {
  const CFloors& floors = Floors();
  const struct {
    const char* folder;
    const char* other;
    bool may;
  } cases[] = {
      {"app", "views", true},                  // a floor below
      {"views", "app", false},                 // a floor above
      {"views", "loaders", true},              // the views show the loaders' dialogs
      {"loaders", "loaders/protocol", true},   // a floor below
      {"loaders/protocol", "loaders", false},  // a floor above
      {"views/base", "shell", true},           // right of its arrow
      {"shell", "views/base", false},          // left of the arrow
      {"rinex", "parsing", true},              // right of its arrow
      {"parsing", "rinex", false},             // left of the arrow
      {"loaders", "dialogs/base", true},       // the loaders stand on the dialogs' floor
      {"loaders", "dialogs", false},           // but not on the dialogs: side by side
      {"views/base", "dialogs/base", false},   // the two floors side by side
      {"dialogs/base", "rinex", false},        // side by side on one floor
      {"controls", "shell", false},            // beside the arrow of another
      {"toolkit", "platform", true},           // the OS layer, under everything
      {"rinex", "toolkit", false},             // below, but with Qt
      {"loaders/protocol", "io", true},        // below, and without Qt
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(floors.Drawn(c.folder)) << c.folder;
    ASSERT_TRUE(floors.Drawn(c.other)) << c.other;
    EXPECT_EQ(floors.Objection(c.folder, c.other).empty(), c.may) << c.folder << " on " << c.other;
  }
}

// An include planted against each kind of rule is found, and named with its file and the rule.
TEST(Floors, APlantedIncludeIsNamedWithTheRuleItBreaks) {
  const CFloors& floors = Floors();
  const struct {
    const char* file;
    const char* include;
    const char* offence;  // empty: the include runs down
  } cases[] = {
      {"loaders/Planted.cpp", "\"dialogs/ConfigureCOMPortDlg.h\"",
       "loaders/Planted.cpp includes \"dialogs/ConfigureCOMPortDlg.h\": dialogs stands beside loaders, not below it"},
      {"loaders/Planted.cpp", "\"dialogs/base/ConfigureBaseDlg.h\"", ""},
      {"loaders/Planted.cpp", "\"app/MainFrame.h\"", "loaders/Planted.cpp includes \"app/MainFrame.h\": app stands above loaders"},
      {"views/base/Planted.h", "\"dialogs/ConfigureCOMPortDlg.h\"",
       "views/base/Planted.h includes \"dialogs/ConfigureCOMPortDlg.h\": dialogs stands above views/base"},
      {"views/base/Planted.h", "\"dialogs/base/ConfigureBaseDlg.h\"",
       "views/base/Planted.h includes \"dialogs/base/ConfigureBaseDlg.h\": dialogs/base stands beside views/base, not below "
       "it"},
      {"views/base/Planted.h", "\"views/NewMessageViewPvt1b.h\"",
       "views/base/Planted.h includes \"views/NewMessageViewPvt1b.h\": views stands above views/base"},
      {"views/base/Planted.h", "\"controls/ListCtrlEx.h\"",
       "views/base/Planted.h includes \"controls/ListCtrlEx.h\": controls stands beside views/base, not below it"},
      {"views/base/Planted.h", "\"shell/MainFrameServices.h\"", ""},
      {"dialogs/base/Planted.cpp", "\"rinex/RinexEngine.h\"",
       "dialogs/base/Planted.cpp includes \"rinex/RinexEngine.h\": rinex stands beside dialogs/base, not below it"},
      {"dialogs/base/Planted.cpp", "\"shell/ShellIds.h\"",
       "dialogs/base/Planted.cpp includes \"shell/ShellIds.h\": shell stands beside dialogs/base, not below it"},
      {"dialogs/base/Planted.cpp", "\"io/TVXVeviROConfigurator.h\"", ""},
      {"controls/Planted.cpp", "\"shell/ShellIds.h\"",
       "controls/Planted.cpp includes \"shell/ShellIds.h\": shell stands beside controls, not below it"},
      {"shell/Planted.cpp", "\"views/base/MessageViewBase.h\"",
       "shell/Planted.cpp includes \"views/base/MessageViewBase.h\": views/base stands left of shell on their arrow"},
      {"parsing/Planted.cpp", "\"rinex/RinexEngine.h\"",
       "parsing/Planted.cpp includes \"rinex/RinexEngine.h\": rinex stands left of parsing on their arrow"},
      {"rinex/Planted.cpp", "\"toolkit/Controls.h\"",
       "rinex/Planted.cpp includes \"toolkit/Controls.h\": rinex has no Qt, and toolkit may have"},
      {"io/Planted.cpp", "<QString>", "io/Planted.cpp includes <QString>: io has no Qt"},
      {"loaders/protocol/Planted.cpp", "\"loaders/ConfigureLoadFirmwareDlg.h\"",
       "loaders/protocol/Planted.cpp includes \"loaders/ConfigureLoadFirmwareDlg.h\": loaders stands above loaders/protocol"},
      {"platform/Planted.cpp", "\"messages/ByteCodec.h\"",
       "platform/Planted.cpp includes \"messages/ByteCodec.h\": messages stands above platform"},
      {"dialogs/Planted.cpp", "\"tests/common/TempDir.h\"",
       "dialogs/Planted.cpp includes \"tests/common/TempDir.h\": no product folder holds it"},
      {"dialogs/Planted.cpp", "<vector>", ""},
  };
  for (const auto& c : cases) {
    std::istringstream text("// planted\n#include " + std::string(c.include) + "\n");
    const std::vector<std::string> offences = IncludeOffences(floors, c.file, text);
    if (*c.offence) {
      EXPECT_THAT(offences, ::testing::ElementsAre(c.offence)) << c.file << " " << c.include;
    } else {
      EXPECT_THAT(offences, IsEmpty()) << c.file << " " << c.include;
    }
  }
}

TEST(Floors, EveryIncludeRunsDown) {
  const CFloors& floors = Floors();
  std::vector<std::string> offences;
  std::size_t files = 0;
  for (const std::string& top : floors.Folders()) {
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / top)) {
      const fs::path file = entry.path();
      if (file.extension() != ".h" && file.extension() != ".cpp") continue;
      const fs::path relative = file.lexically_relative(kRoot);
      if (floors.FolderOf(relative) != top) continue;  // a drawn subfolder's file is read as that folder's
      ++files;
      std::ifstream in(file);
      const std::vector<std::string> found = IncludeOffences(floors, relative, in);
      offences.insert(offences.end(), found.begin(), found.end());
    }
  }
  EXPECT_GT(files, 100u) << "the product code was not found under " << kRoot;
  EXPECT_THAT(offences, IsEmpty());
}

TEST(Floors, EveryLinkRunsDown) {
  const CFloors& floors = Floors();
  struct Target {
    std::string folder;
    std::vector<std::string> links;
  };
  std::map<std::string, Target> targets;
  std::ifstream in(ZELVIOR_LINKS_FILE);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string folder, name, links;
    std::getline(fields, folder, '\t');
    std::getline(fields, name, '\t');
    std::getline(fields, links);
    Target& target = targets[name];
    target.folder = folder;
    std::istringstream list(links);
    for (std::string link; std::getline(list, link, ';');) target.links.push_back(link);
  }
  ASSERT_TRUE(targets.count("app")) << "no links read from " << ZELVIOR_LINKS_FILE;
  std::vector<std::string> offences;
  for (const auto& [name, target] : targets) {
    if (!floors.Drawn(target.folder)) continue;  // a test, benchmark or fuzz target
    for (const std::string& link : target.links) {
      const std::string where = target.folder + "'s " + name + " links " + link;
      if (IsQtHeader(link.substr(0, link.find("::")))) {
        if (floors.QtFree(target.folder)) offences.push_back(where + ": " + target.folder + " has no Qt");
        continue;
      }
      const auto other = targets.find(link);
      if (other == targets.end()) continue;  // a system library, or the tree's shared options
      if (!floors.Drawn(other->second.folder)) {
        offences.push_back(where + ": " + other->second.folder + " is no product folder");
      } else if (const std::string objection = floors.Objection(target.folder, other->second.folder); !objection.empty()) {
        offences.push_back(where + ": " + objection);
      }
    }
  }
  EXPECT_THAT(offences, IsEmpty());
}

}  // namespace
