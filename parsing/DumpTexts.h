#pragma once
// The texts of the Data Parsing tool's options: numbers read the way the C library's strtod and
// strtol read a leading number (locale-independent), the truth position's DDMMSS.SSSS form, the
// PRN list, the ASCII mnemonic and the output file names.

#include <string>
#include <string_view>

#include "parsing/PrnFilter.h"

// The number at the start of text (after blanks), 0 when there is none.
double ReadLeadingDouble(std::string_view text);
long ReadLeadingLong(std::string_view text);

// Degrees from [-]DDMMSS.SSSS (DDDMMSS.SSSS for longitudes); an empty text gives 0.
double ParseDms(std::string_view text);

// Fills filter from a list of PRNs separated by ',', ':' or ' ' (runs of separators count as
// one). A value of 0, or a token that does not start with a number, empties the filter and
// answers false.
bool ParsePrnList(std::string_view text, PrnFilter& filter);

// The bracketed tag of a typed ASCII mnemonic: "[" put in front and "]" appended where missing.
std::string BracketMnemonic(std::string_view mnemonic);

// Letters, digits and '_' of text only: what of a tag may go into a file name.
std::string FileNamePart(std::string_view text);

// The table file of a run: the log path without the extension of its file name, "_", the tag's
// letters, digits and '_', "_", the sub-format, "_TS"/"_TE" and the start/end time when they are
// above 0, "_GLN" for the GLONASS table, "(part)" for parts after the first, ".txt". A log title
// too long for the whole to fit a file name is cut between characters and given a digest of its
// own ("~" and four hex digits); the rest of the name is never cut, so the tables of one run keep
// their own names.
std::string MakeOutputName(const std::string& inputPath, const std::string& tag, const std::string& subtype,
                           const std::string& timeStart, const std::string& timeEnd, int part, bool glonass);
