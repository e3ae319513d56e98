/*
 * Builds wide tables in which each message gives one row and each satellite of a signal group has
 * a fixed column. The base class keeps the last entries per group, updates them from the message
 * and walks ColumnList to print them; the derived classes supply the title start, the columns and
 * the cell format. Header and rows walk the same list, which keeps titles and cells aligned.
 * WriteHeader must run before the first row, because it gives the entry vectors their size.
 */
#include "parsing/DumpMessageCHNLSTATUS1BPrn.h"

#include <cstdio>

namespace {

// Titles and entry lookup both count from this number, so entry 0 of group W stands for 120.
constexpr int kFirstSbasPrn = 120;

// Sets both the number of entries kept and the number of columns printed for a group. For W, 19
// entries cover 120 to 138.
int GroupSize(ChnlStatusGroup group) {
  switch (group) {
    case ChnlStatusGroup::W: return 19;
    case ChnlStatusGroup::CV: return 1;
    case ChnlStatusGroup::L1:
    case ChnlStatusGroup::L2:
    case ChnlStatusGroup::L2C:
    case ChnlStatusGroup::L5: return 32;
    default: return 24;
  }
}

// The satellite number of entry k of a group, as the column titles show it.
int SatelliteNumber(ChnlStatusGroup group, int k) { return group == ChnlStatusGroup::W ? kFirstSbasPrn + k : k + 1; }

// The group of a signal code tracked on a satellite of the given type; Count when none.
ChnlStatusGroup GroupOf(int code, int satType) {
  // The first four cases only note a candidate, which the satellite type below confirms or
  // replaces. The later cases belong to a single satellite type and return at once.
  ChnlStatusGroup gps = ChnlStatusGroup::Count;
  switch (code) {
    case 0: case 3: case 11: case 13: case 15: case 17: gps = ChnlStatusGroup::L1; break;
    case 1: case 4: case 12: case 14: case 16: gps = ChnlStatusGroup::L2; break;
    case 5: case 6: gps = ChnlStatusGroup::L2C; break;
    case 2: case 7: case 8: gps = ChnlStatusGroup::L5; break;
    case 26: case 28: return satType == 3 ? ChnlStatusGroup::G1 : ChnlStatusGroup::Count;
    case 27: case 29: return satType == 3 ? ChnlStatusGroup::G2 : ChnlStatusGroup::Count;
    case 22: case 23: return satType == 1 ? ChnlStatusGroup::E1 : ChnlStatusGroup::Count;
    case 18: case 19: case 20: case 21: return satType == 1 ? ChnlStatusGroup::E5 : ChnlStatusGroup::Count;
    default: return ChnlStatusGroup::Count;
  }
  if (satType == 0) return gps;
  // For type 2 the signal no longer matters: codes 0 and 2 both land in W and share one entry per
  // satellite.
  if (satType == 2) return ChnlStatusGroup::W;
  return ChnlStatusGroup::Count;
}

// The value's type must match the format's conversion. snprintf returns the length of the full
// text, not of what fitted, so a format must keep its cell below 64 characters.
void AppendFormat(std::string& text, const char* format, auto value) {
  char cell[64];
  const int n = std::snprintf(cell, sizeof cell, format, value);
  if (n > 0) text.append(cell, static_cast<std::size_t>(n));
}

}  // namespace

void DumpMessageCHNLSTATUS1BPrnTables::WriteHeader(std::FILE* out) {
  // Count stands last in the enum and so equals the number of groups. assign both sizes a vector
  // and overwrites values left from an earlier header.
  for (int g = 0; g < static_cast<int>(ChnlStatusGroup::Count); ++g) {
    m_aGroups[static_cast<std::size_t>(g)].assign(static_cast<std::size_t>(GroupSize(static_cast<ChnlStatusGroup>(g))),
                                                  ChnlStatusPrnEntry{});
  }
  std::string header = HeaderStart();
  for (const Columns& columns : ColumnList()) {
    for (int k = 0; k < GroupSize(columns.group); ++k) AppendFormat(header, columns.titleFormat, SatelliteNumber(columns.group, k));
  }
  header += '\n';
  std::fwrite(header.data(), 1, header.size(), out);
}

bool DumpMessageCHNLSTATUS1BPrnTables::ProcessNext(std::FILE* in, std::FILE* out) {
  return ProcessWith<CKivoCHNLSTATUS1B>(in, [&](const CKivoCHNLSTATUS1B& msg) { WriteRow(out, msg); });
}

void DumpMessageCHNLSTATUS1BPrnTables::Update(const CKivoCHNLSTATUS1B& msg) {
  for (int i = 0; i < msg.GetSatBlockCount(); ++i) {
    const ChnlStatusSatBlock* sat = msg.GetSatBlock(i);
    for (int j = 0; j < sat->GetChnlBlockCount(); ++j) {
      const ChnlStatusChnlBlock* ch = sat->GetChnlBlock(j);
      // The mask drops the top bit of the code byte, so 0x85 is looked up as code 5, group L2C for
      // satellite type 0.
      const ChnlStatusGroup group = GroupOf(ch->GetCode() & 0x7F, sat->GetSatType());
      if (group == ChnlStatusGroup::Count) continue;
      auto& entries = m_aGroups[static_cast<std::size_t>(group)];
      // Number 131 in W becomes index 11; PRN 5 elsewhere becomes index 4.
      const int k = group == ChnlStatusGroup::W ? sat->GetPrn() - kFirstSbasPrn : sat->GetPrn() - 1;
      // A satellite number outside its group (PRN 0, 33 and up, SBAS outside 120 to 138, the
      // fourth system's 49 to 98) has no column: the tables stay as they are.
      if (k < 0 || k >= static_cast<int>(entries.size())) continue;
      // When several channels of a message fall on the same satellite and group, the last one
      // overwrites the others.
      ChnlStatusPrnEntry& entry = entries[static_cast<std::size_t>(k)];
      entry.cn0 = ch->GetCn0() / 4.0;
      entry.azimuth = sat->GetAzimuth();
      entry.elevation = sat->GetElevation();
      entry.state = ch->GetChannelState();
    }
  }
  // GroupOf does not return CV, so its single entry is filled here from the message's own field.
  // Only the state is set.
  m_aGroups[static_cast<std::size_t>(ChnlStatusGroup::CV)][0].state = msg.GetCvState();
}

void DumpMessageCHNLSTATUS1BPrnTables::WriteRow(std::FILE* out, const CKivoCHNLSTATUS1B& msg) {
  // The update comes first so that the row already shows this message's values.
  Update(msg);
  std::string row;
  char start[96];
  // The leading tab leaves the first column empty, under the table's name in the title line.
  const int n = std::snprintf(start, sizeof start, "\t%u\t%.4f\t%.4f\t", unsigned{msg.GetWeek()},
                              msg.GetTimeOfWeekMs() / 1000.0, m_dDeltaTime);
  if (n > 0) row.append(start, static_cast<std::size_t>(n));
  for (const Columns& columns : ColumnList()) {
    for (const ChnlStatusPrnEntry& entry : m_aGroups[static_cast<std::size_t>(columns.group)]) AppendCell(row, columns, entry);
  }
  row += '\n';
  std::fwrite(row.data(), 1, row.size(), out);
}

const char* DumpMessageCHNLSTATUS1B_AZEL::HeaderStart() const { return "%%CHNLSTATUS1B:AZEL\tWeek\tTime\tdT\t"; }

std::vector<DumpMessageCHNLSTATUS1BPrnTables::Columns> DumpMessageCHNLSTATUS1B_AZEL::ColumnList() const {
  // W, L1, G1 and E1 each appear twice, first for azimuth and then, with the flag set, for
  // elevation. A satellite's L1 cells change only through a channel in group L1; its L2 channels
  // do not touch them.
  return {{ChnlStatusGroup::W, "P%dWA\t"},  {ChnlStatusGroup::L1, "P%dLxA\t"}, {ChnlStatusGroup::G1, "P%dGxA\t"},
          {ChnlStatusGroup::E1, "P%dExA\t"}, {ChnlStatusGroup::W, "P%dWE\t", true},   {ChnlStatusGroup::L1, "P%dLxE\t", true},
          {ChnlStatusGroup::G1, "P%dGxE\t", true}, {ChnlStatusGroup::E1, "P%dExE\t", true}};
}

void DumpMessageCHNLSTATUS1B_AZEL::AppendCell(std::string& row, const Columns& columns, const ChnlStatusPrnEntry& entry) const {
  const int value = columns.elevation ? entry.elevation : entry.azimuth;
  // The start value -1 and a value of 0 both give an empty cell. The tab is still written, or the
  // later cells would shift left.
  if (value > 0) AppendFormat(row, "%d\t", value);
  else row += '\t';
}

const char* DumpMessageCHNLSTATUS1B_TRK::HeaderStart() const { return "%%CHNLSTATUS1B:TRK\tWeek\tTime\tdT\t"; }

std::vector<DumpMessageCHNLSTATUS1BPrnTables::Columns> DumpMessageCHNLSTATUS1B_TRK::ColumnList() const {
  return {{ChnlStatusGroup::W, "P%dW\t"},   {ChnlStatusGroup::CV, "P%dCV\t"}, {ChnlStatusGroup::L1, "P%dL1\t"},
          {ChnlStatusGroup::L2, "P%dL2\t"}, {ChnlStatusGroup::L2C, "P%dL2C\t"}, {ChnlStatusGroup::L5, "P%dL5\t"},
          {ChnlStatusGroup::G1, "P%dG1\t"}, {ChnlStatusGroup::G2, "P%dG2\t"}, {ChnlStatusGroup::E1, "P%dE1\t"},
          {ChnlStatusGroup::E5, "P%dE5\t"}};
}

void DumpMessageCHNLSTATUS1B_TRK::AppendCell(std::string& row, const Columns&, const ChnlStatusPrnEntry& entry) const {
  // As in the azimuth table, a state of 0 or below leaves the cell empty but keeps its tab.
  if (entry.state > 0) AppendFormat(row, "%d\t", entry.state);
  else row += '\t';
}

const char* DumpMessageCHNLSTATUS1B_CNO::HeaderStart() const { return "%%CHNLSTATUS1B:CNO\tWeek\tTime\tdT\t"; }

std::vector<DumpMessageCHNLSTATUS1BPrnTables::Columns> DumpMessageCHNLSTATUS1B_CNO::ColumnList() const {
  // CV has no column here, because Update sets no C/N0 for it.
  return {{ChnlStatusGroup::W, "P%dW\t"},   {ChnlStatusGroup::L1, "P%dL1\t"}, {ChnlStatusGroup::L2, "P%dL2\t"},
          {ChnlStatusGroup::L2C, "P%dL2C\t"}, {ChnlStatusGroup::L5, "P%dL5\t"}, {ChnlStatusGroup::G1, "P%dG1\t"},
          {ChnlStatusGroup::G2, "P%dG2\t"}, {ChnlStatusGroup::E1, "P%dE1\t"}, {ChnlStatusGroup::E5, "P%dE5\t"}};
}

void DumpMessageCHNLSTATUS1B_CNO::AppendCell(std::string& row, const Columns&, const ChnlStatusPrnEntry& entry) const {
  // There is no empty cell in this table: a satellite not seen since the header shows 0.00.
  AppendFormat(row, "%.2f\t", entry.cn0);
}
