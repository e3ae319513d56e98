// The floors the root README draws under "Layout", held against the tree: every include of the
// product code and every link of its libraries runs down a floor, or along an arrow to its right,
// and a starred (Qt-free) folder reaches neither Qt nor a folder that may use it.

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
    std::set<std::string> lower;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
      for (const auto& chain : *row) {
        for (std::size_t i = 0; i < chain.size(); ++i) {
          std::set<std::string>& uses = m_uses[chain[i]];
          uses = lower;
          uses.insert(chain.begin() + static_cast<std::ptrdiff_t>(i), chain.end());
        }
      }
      for (const auto& chain : *row) lower.insert(chain.begin(), chain.end());
    }
  }

  bool Drawn(const std::string& folder) const { return m_uses.count(folder) != 0; }
  bool QtFree(const std::string& folder) const { return m_qtFree.count(folder) != 0; }

  // Why folder may not use other; empty when it may.
  std::string Objection(const std::string& folder, const std::string& other) const {
    if (!m_uses.at(folder).count(other)) return folder + " does not stand on " + other;
    if (QtFree(folder) && !QtFree(other)) return folder + " has no Qt, and " + other + " may have";
    return {};
  }

  // The drawn folder a path below the root lies in (the deepest one), or empty.
  std::string FolderOf(const fs::path& relative) const {
    std::string best;
    for (const auto& [folder, uses] : m_uses) {
      const std::string prefix = folder + "/";
      if (relative.generic_string().rfind(prefix, 0) == 0 && folder.size() > best.size()) best = folder;
    }
    return best;
  }

  std::vector<std::string> Folders() const {
    std::vector<std::string> folders;
    for (const auto& [folder, uses] : m_uses) folders.push_back(folder);
    return folders;
  }

 private:
  std::map<std::string, std::set<std::string>> m_uses;  // folder -> the folders it may use, itself too
  std::set<std::string> m_qtFree;
};

const CFloors& Floors() {
  static const CFloors floors(kRoot / "README.md");
  return floors;
}

bool IsQtHeader(const std::string& header) { return std::regex_match(header, std::regex("Qt\\w*(/.*)?|Q[A-Z]\\w*")); }

TEST(Floors, TheDrawingReadsAsTheReadmeSaysIt) {
  const CFloors& floors = Floors();
  const struct {
    const char* folder;
    const char* other;
    bool may;
  } cases[] = {
      {"app", "views", true},                  // a floor below
      {"views", "app", false},                 // a floor above
      {"loaders", "loaders/protocol", true},   // right of its arrow
      {"loaders/protocol", "loaders", false},  // left of the arrow
      {"controls", "shell", false},            // side by side on one floor
      {"toolkit", "platform", true},           // the OS layer, under everything
      {"rinex", "toolkit", false},             // below, but with Qt
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(floors.Drawn(c.folder)) << c.folder;
    EXPECT_EQ(floors.Objection(c.folder, c.other).empty(), c.may) << c.folder << " on " << c.other;
  }
}

TEST(Floors, EveryIncludeRunsDown) {
  const CFloors& floors = Floors();
  const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<std::string> offences;
  std::size_t files = 0;
  for (const std::string& top : floors.Folders()) {
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / top)) {
      const fs::path file = entry.path();
      if (file.extension() != ".h" && file.extension() != ".cpp") continue;
      const fs::path relative = file.lexically_relative(kRoot);
      const std::string folder = floors.FolderOf(relative);
      if (folder != top) continue;  // a drawn subfolder's file is read as that folder's
      ++files;
      std::ifstream in(file);
      std::smatch match;
      for (std::string line; std::getline(in, line);) {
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
        if (fs::exists(file.parent_path() / header)) target = (file.parent_path() / header).lexically_relative(kRoot);
        else if (angled && !fs::exists(kRoot / header)) continue;  // a system header
        const std::string other = floors.FolderOf(target.lexically_normal());
        if (other.empty()) {
          offences.push_back(where + ": no product folder holds it");
        } else if (const std::string objection = floors.Objection(folder, other); !objection.empty()) {
          offences.push_back(where + ": " + objection);
        }
      }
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
