// The link watch searched by scenarios generated from seeds, each played beside a model of the
// receiver that knows the truth at every moment (tests/io/LinkWatchModel.h says what must hold). A
// failing scenario is cut down to the fewest events that still fail and printed with its seed as a
// row of the table below, to be pasted there once mended. Each row of the table is an order a
// search found, kept so that it stays mended. ZELVIOR_LINK_WATCH_SEEDS=<first>,<count> searches
// other seeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/common/EventWait.h"
#include "tests/io/LinkWatchModel.h"
#include "tests/io/LinkWatchScenario.h"

namespace link_model {
namespace {

// Thousands in release, in a few seconds; a thousand in the sanitizer trees, which run several
// times slower.
struct Seeds {
  std::uint32_t first = 1;
  std::uint32_t count = kBuildTimeScale > 1 ? 1000 : 3000;
};

Seeds SeedsToSearch() {
  Seeds seeds;
  if (const char* text = std::getenv("ZELVIOR_LINK_WATCH_SEEDS")) {
    const std::string value = text;
    const std::size_t comma = value.find(',');
    seeds.first = static_cast<std::uint32_t>(std::stoul(value.substr(0, comma)));
    if (comma != std::string::npos) seeds.count = static_cast<std::uint32_t>(std::stoul(value.substr(comma + 1)));
  }
  return seeds;
}

std::string Row(std::uint32_t seed, const Scenario& scenario) {
  std::string literal = scenario.Literal();
  literal.insert(literal.size() - 1, "},");
  return "      {\"<what it holds> (seed " + std::to_string(seed) + ")\",\n" + literal;
}

TEST(LinkWatchModelTest, NoGeneratedOrderShowsOldAsCurrentOrBlanksALiveStream) {
  const Seeds seeds = SeedsToSearch();
  int failures = 0;
  for (std::uint32_t seed = seeds.first; seed < seeds.first + seeds.count && failures < 3; ++seed) {
    const Scenario scenario = Generate(seed);
    const std::optional<Violation> violation = Play(scenario);
    if (!violation) continue;
    ++failures;
    const Scenario shortest = Shrink(scenario, [](const Scenario& candidate) { return Play(candidate).has_value(); });
    const Violation shown = Play(shortest).value_or(*violation);
    ADD_FAILURE() << "seed " << seed << " at " << shown.atMs << " ms: " << shown.name << " " << shown.what
                  << "\nits shortest scenario, as a row of FoundOrdersStayMended:\n"
                  << Row(seed, shortest);
  }
}

// Orders a search found, each cut down to what shows it.
struct FoundRow {
  const char* what;
  const char* scenario;
};

TEST(LinkWatchModelTest, FoundOrdersStayMended) {
  const FoundRow rows[] = {
      {"A solution at 1 Hz while 300 other names a second keep coming is always kept",
       "ticks 7 end 30000\n"
       "0 stream PVT1B 1000\n"
       "5000 names 3000 10000\n"},
      {"An answer is whole: RMC answered by two talkers teaches nothing (seed 4)",
       "ticks 3795028682 end 187500\n"
       "0 stream MEAS2B 1000\n"
       "0 talkers NMEARMC GA GB\n"
       "166747 send [OUTPUT]NMEARMC,ONCE\n"
       "174816 come NMEARMC\n"
       "182665 come NMEARMC\n"},
      {"An NMEA ONCE answer is no stream's coming (seed 4)",
       "ticks 3795028682 end 187500\n"
       "116503 send [OUTPUT]CHNLSTATUS1B,ONTIME,0.1\n"
       "166747 send [OUTPUT]NMEARMC,ONCE\n"
       "174816 come NMEARMC\n"
       "182665 come NMEARMC\n"},
      {"A sentence's ONCE sets its output: the period it had ends at once (seed 1)",
       "ticks 2298633409 end 80859\n"
       "38710 send [OUTPUT]NMEAPTVXIMU,ONTIME,3\n"
       "77010 send [OUTPUT]NMEAPTVXIMU,ONCE\n"
       "79200 come NMEARMC\n"},
      {"A sentence first heard after 292 other names is judged by its own age (seed 4)",
       "ticks 3795028682 end 32812\n"
       "21375 names 292 10512\n"
       "31774 send [OUTPUT]NMEAGSA,ONTIME,0.10\n"},
      {"Comings on change become a period only when their gaps agree (seed 10)",
       "ticks 2321035210 end 103710\n"
       "47730 use P5 NMEAGSA=ONTIME,0.2\n"
       "76896 load NMEARMC=ONCHANGE\n"},
      {"One long gap leaves a known period as it is (seed 50)",
       "ticks 315839691 end 149765\n"
       "0 stream PVT1B 2000\n"
       "26411 send [OUTPUT]NMEAGSA,ON\n"
       "123347 pause NMEAGSA\n"
       "125703 come NMEAGSA\n"
       "136318 come NMEAGSA\n"},
      {"A stream started anew by a profile forgets its last gap (seed 5)",
       "ticks 2743714650 end 292968\n"
       "237108 send [OUTPUT]PVT1B,ONTIME,1\n"
       "272350 come NMEAPTVXIMU\n"
       "277231 come NMEAPTVXIMU\n"
       "278805 use P2 CHNLSTATUS1B=ON\n"
       "284304 come NMEAPTVXIMU\n"
       "288753 come NMEAPTVXIMU\n"},
      {"A proprietary sentence's output acts on that sentence (seed 1)",
       "ticks 2298633409 end 101953\n"
       "94123 send [OUTPUT]NMEAPTVXIMU,ONCE\n"
       "96761 send [OUTPUT]NMEAPTVXIMU,ONCE\n"
       "97959 send [OUTPUT]NMEAPTVXIMU,ONCE\n"
       "99278 come CVSATLIST1B\n"},
      {"The bare [USEPROFILE] only asks: a learnt stream stays learnt (seed 5)",
       "ticks 2743714650 end 69140\n"
       "9957 send [OUTPUT]CHNLSTATUS1B,ONTIME,0.2\n"
       "32714 send [OUTPUT]PVT1B,ONTIME,5\n"
       "63694 send [USEPROFILE]\n"},
  };
  for (const FoundRow& row : rows) {
    const std::optional<Violation> violation = Play(Scenario::Parse(row.scenario));
    EXPECT_FALSE(violation) << row.what << ": at " << violation->atMs << " ms " << violation->name << " " << violation->what;
  }
}

}  // namespace
}  // namespace link_model
