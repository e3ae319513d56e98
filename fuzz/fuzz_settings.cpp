// Fuzz target: the settings-text parser on any text. A text it accepts is the fields joined by
// commas with every comma inside a field written as "*"; no field ever exceeds its room; a field
// value put back into settings form parses to itself; the log and playback texts the program
// builds for any path that fits parse back to that path.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "io/TVXVeviROStringParser.h"
#include "io/VeviROStatus.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "settings parser: %s\n", what);
  std::abort();
}

void Check(const std::string& text, const CTVXVeviROStringParser& parser, bool ok, std::size_t expected) {
  const auto fields = parser.GetFields();
  std::size_t commas = 0;
  for (char c : text) commas += c == ',';
  if (fields.size() != (text.empty() ? 0 : commas + 1)) Fail("field count");
  for (const auto& field : fields)
    if (field.GetText().size() > field.GetRoom()) Fail("field beyond its room");
  if (ok != (!parser.HadOverlongField() && fields.size() == expected)) Fail("answer");
  if (!ok) return;
  std::string joined;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) joined += ',';
    std::string encoded;
    // A parsed field holds no "*", so it always has a settings form.
    if (EncodeSettingsField(fields[i].GetText(), fields[i].GetRoom(), encoded) != VEVIRO_OK) Fail("encode");
    joined += encoded;
  }
  if (joined != text) Fail("accepted text is not its fields");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string cut = text.substr(0, text.find('\0'));  // the parser reads up to the terminator
  CTVXVeviROStringParser parser;
  const bool byCount = parser.Parse(text.c_str(), 6);
  Check(cut, parser, byCount, 6);
  const auto parameters = MakeFileParameters();
  const bool byParameters = parser.Parse(text.c_str(), parameters);
  Check(cut, parser, byParameters, parameters.size());
  // Built from any path, the log and playback texts name that path, a "*" in it read as a comma.
  std::string opened = cut;
  std::replace(opened.begin(), opened.end(), '*', ',');
  for (const bool playback : {false, true}) {
    std::string built;
    const int status = playback ? BuildPlaybackSettingsText(cut, static_cast<unsigned>(size), built)
                                : BuildLogSettingsText(cut, built);
    if (status != VEVIRO_OK) continue;
    // A path longer than its field is built all the same; the device refuses the text.
    const bool fits = cut.size() <= SETTINGS_PATH_ROOM;
    if (parser.Parse(built.c_str(), parameters) != fits) Fail("path text accepted or refused wrongly");
    if (fits && parser.GetFields()[0].GetText() != opened) Fail("path text round trip");
  }
  return 0;
}
