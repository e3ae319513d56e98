// The link watch searched by scenarios generated from seeds, each played beside a model of the
// receiver that knows the truth at every moment (tests/io/LinkWatchModel.h says what must hold). A
// failing scenario is cut down to the fewest events that still fail and printed with its seed as a
// row of the table below, to be pasted there once mended. Each row of the table is an order a
// search found, kept so that it stays mended. ZELVIOR_LINK_WATCH_SEEDS=<first>,<count> searches
// other seeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/io/LinkWatchModel.h"
#include "tests/io/LinkWatchScenario.h"

namespace link_model {
namespace {

struct Seeds {
  std::uint32_t first = 1;
  std::uint32_t count = 3000;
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
      {"An answer is whole: GSV answered in five sentences over two talkers teaches nothing (seed 10)",
       "ticks 2321035210 end 145898\n"
       "0 talkers NMEAGSV GPx3 GLx2\n"
       "0 stream CVSATLIST1B 2000\n"
       "131960 send [OUTPUT]NMEAGSV,ONCE\n"
       "135821 come NMEAGSV\n"
       "140142 come NMEAGSV\n"},
      {"An NMEA ONCE answer is no stream's coming (seed 10)",
       "ticks 2321035210 end 145898\n"
       "0 stream CVSATLIST1B 2000\n"
       "131960 send [OUTPUT]NMEAGSV,ONCE\n"
       "135821 come NMEAGSV\n"
       "140142 come NMEAGSV\n"},
      {"An Off ends the period the stream had at once (seed 1)",
       "ticks 2298633409 end 290625\n"
       "269507 send [OUTPUT]NMEARMC,ONTIME,1*3D\n"
       "287907 send [OUTPUT]NMEARMC,OFF\n"},
      {"A solution first heard after 395 other names is judged by its own age (seed 4)",
       "ticks 3795028682 end 157031\n"
       "120627 names 395 12245\n"
       "155160 use P2 PVT1B=ON\n"},
      {"Irregular comings become a period only when their gaps agree (seed 4)",
       "ticks 3795028682 end 187500\n"
       "155160 use P2 NMEAPTVXIMU=ONCHANGE PVT1B=ON\n"},
      {"One long gap leaves a known period as it is (seed 51)",
       "ticks 1317486696 end 60937\n"
       "0 stream MEAS2B 1000\n"
       "21498 send [OUTPUT]PVT1B,ONCHANGE\n"
       "44882 silence 30955\n"},
      {"A stream started anew forgets its last gap (seed 4)",
       "ticks 3795028682 end 234960\n"
       "187440 come NMEARMC\n"
       "190942 send [OUTPUT]PVT1B,ONCE\n"
       "192772 come NMEARMC\n"
       "219612 send [OUTPUT]NMEARMC,ONCHANGE\n"
       "231230 silence 34128\n"},
      {"A proprietary sentence's output acts on that sentence (seed 1)",
       "ticks 2298633409 end 80859\n"
       "38710 send [OUTPUT]NMEAPTVXIMU,ONTIME,3\n"
       "77010 send [OUTPUT]NMEAPTVXIMU,ONCE\n"},
      {"The bare [USEPROFILE] only asks: a learnt stream stays learnt (seed 6)",
       "ticks 2918178816 end 234375\n"
       "76419 load NMEAGGA=ONTIME,5 NMEAGSA=ON\n"
       "228106 send [USEPROFILE]\n"},
  };
  for (const FoundRow& row : rows) {
    const std::optional<Violation> violation = Play(Scenario::Parse(row.scenario));
    EXPECT_FALSE(violation) << row.what << ": at " << violation->atMs << " ms " << violation->name << " " << violation->what;
  }
}

}  // namespace
}  // namespace link_model
