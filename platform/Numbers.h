#pragma once
// Numbers as text, the same whatever the user's locale: '.' is the decimal separator, no digit
// grouping. Every number the system writes or reads (commands, tables, RINEX, settings) goes
// through these helpers or through printf-style formatting under the "C" numeric locale, which
// ForceClassicNumericLocale establishes for the whole process.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Sets LC_NUMERIC to "C" for the process, keeping the user's other locale categories (text
// encoding, messages). The program calls it once the Qt application object exists, because that
// object adopts the user's locale for every category.
void ForceClassicNumericLocale();

// Fixed notation with the given number of decimals, like "%.*f" in the "C" locale.
std::string FormatDouble(double value, int decimals);
// The shortest text that reads back as the same value.
std::string FormatDouble(double value);

// Whole-text parsers: surrounding spaces and tabs are allowed, anything else that is not part of
// the number makes the text invalid. Decimal point only; a leading '+' is accepted.
std::optional<double> ParseDouble(std::string_view text);
bool ParseDouble(std::string_view text, double& value);
// Integers in base 10, or base 16 with base = 16 (an optional "0x" prefix is accepted then).
std::optional<std::int64_t> ParseInt64(std::string_view text, int base = 10);
std::optional<int> ParseInt(std::string_view text, int base = 10);
