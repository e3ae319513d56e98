// Every table kind over every golden log, compared byte for byte with the tables checked in
// beside the logs; then every table read back by Python's csv module with TAB as delimiter.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "tests/common/TempDir.h"
#include "tests/logs/GoldenRun.h"

namespace {

const std::filesystem::path kGolden = ZELVIOR_GOLDEN_LOGS_DIR;

// The tables of a log in a folder, by file name.
std::set<std::string> TablesOf(const std::filesystem::path& folder, const std::string& log) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind(log + "_", 0) == 0 && entry.path().extension() == ".txt") names.insert(file);
  }
  return names;
}

// A path as one shell word, whatever it holds.
std::string ShellWord(const std::filesystem::path& path) {
  std::string word = "'";
  for (const char c : path.string()) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

}  // namespace

class GoldenLogsTest : public TempDirTest {};

TEST_F(GoldenLogsTest, EveryKindOverEveryLogMatchesTheExpectedTables) {
  for (const std::string& log : golden::kLogNames) {
    SCOPED_TRACE(log);
    const std::string path = tempDir.File(log + ".dat").string();
    std::filesystem::copy_file(kGolden / (log + ".dat"), path);
    EXPECT_EQ(golden::RunEveryKind(path), golden::ExpectedNotices(log, path));
    const std::set<std::string> written = TablesOf(tempDir.Path(), log);
    const std::set<std::string> expected = TablesOf(kGolden, log);
    EXPECT_EQ(written, expected);
    // 16 tables, 2 GLONASS tables, the ASCII dump; none of a log without a receiver message.
    EXPECT_EQ(written.size(), log == "empty" ? 0u : 19u);
    for (const std::string& table : expected) {
      EXPECT_TRUE(TempDir::ReadFile(tempDir.File(table)) == TempDir::ReadFile(kGolden / table)) << table << " differs";
    }
  }
}

// A standard tab-separated reader takes every table: each row has the column count its table
// lays out (the header's, but where the table says otherwise).
TEST_F(GoldenLogsTest, TablesReadBackWithPythonsCsvModule) {
  if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  const std::filesystem::path script = tempDir.File("counts.py");
  std::FILE* f = std::fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(
      "import csv, sys\n"
      "for path in sys.argv[2:]:\n"
      "    with open(path, newline='') as f:\n"
      "        rows = list(csv.reader(f, delimiter='\\t', quoting=csv.QUOTE_NONE))\n"
      "    counts = sorted(set(len(r) for r in rows))\n"
      "    print(path.rsplit('/', 1)[1], ' '.join(map(str, counts)))\n",
      f);
  std::fclose(f);
  std::string command = "python3 " + ShellWord(script) + " x";
  for (const std::string& table : TablesOf(kGolden, "mixed")) {
    if (table.find("VERSION") == std::string::npos) command += " " + ShellWord(kGolden / table);
  }
  const std::filesystem::path result = tempDir.File("counts.txt");
  ASSERT_EQ(std::system((command + " > " + ShellWord(result)).c_str()), 0);
  // Distinct column counts of each table's lines (header lines included).
  const std::string expected =
      "mixed_ALM1B_.txt 8 9 17 25\n"
      "mixed_ALM1B__GLN.txt 1 9 14\n"
      "mixed_CHNLSTATUS1B_.txt 31\n"
      "mixed_CHNLSTATUS1B_AZEL.txt 203\n"
      "mixed_CHNLSTATUS1B_CNO.txt 248\n"
      "mixed_CHNLSTATUS1B_TRK.txt 249\n"
      "mixed_CODENAVSTATUS1B_.txt 15 28\n"
      "mixed_CVSATLIST1B_.txt 8\n"
      "mixed_CVSTATUS1B_.txt 13\n"
      "mixed_ECHODGPSB_.txt 7 9 10\n"
      "mixed_EPHEM1B_.txt 34\n"
      "mixed_EPHEM1B__GLN.txt 30\n"
      "mixed_MBRTK1B_.txt 24\n"
      "mixed_MEAS1B_.txt 16\n"
      "mixed_NAVCONFIG1B_.txt 69 73\n"
      "mixed_PHASENAVSTATUS1B_.txt 27 39\n"
      "mixed_PVT1B_.txt 35 46\n"
      "mixed_RTKSTATUS1B_.txt 20 26\n";
  EXPECT_EQ(TempDir::ReadFile(result), expected);
}
