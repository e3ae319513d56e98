#pragma once
// The wide [CHNLSTATUS1B] tables, one row per message and one column per satellite and signal
// group: azimuth and elevation (AZEL), channel state (TRK) and C/N0 (CNO). Each keeps the last
// values seen of every satellite from one message to the next; its header starts afresh.

#include <array>
#include <string>
#include <vector>

#include "messages/KivoCHNLSTATUS1B.h"
#include "parsing/DumpMessageHandler.h"

// One satellite of one signal group.
struct ChnlStatusPrnEntry {
  double cn0 = 0.0;  // dB-Hz
  int azimuth = -1;
  int elevation = -1;
  int state = -1;
};

enum class ChnlStatusGroup { W, CV, L1, L2, L2C, L5, G1, G2, E1, E5, Count };

class DumpMessageCHNLSTATUS1BPrnTables : public DumpMessageHandler {
 public:
  // Every entry back to its start values, then the header line.
  void WriteHeader(std::FILE* out) override;
  bool ProcessNext(std::FILE* in, std::FILE* out) override;
  // Updates the entries from the message, then writes one row.
  void WriteRow(std::FILE* out, const CKivoCHNLSTATUS1B& msg);


 protected:
  // One run of columns: every entry of a group, titled by a printf format of its satellite number.
  struct Columns {
    ChnlStatusGroup group;
    const char* titleFormat;
    bool elevation = false;  // AZEL: the elevation columns, after the azimuth ones
  };
  virtual const char* HeaderStart() const = 0;
  virtual std::vector<Columns> ColumnList() const = 0;
  virtual void AppendCell(std::string& row, const Columns& columns, const ChnlStatusPrnEntry& entry) const = 0;

 private:
  void Update(const CKivoCHNLSTATUS1B& msg);
  std::array<std::vector<ChnlStatusPrnEntry>, static_cast<std::size_t>(ChnlStatusGroup::Count)> m_aGroups;
};

class DumpMessageCHNLSTATUS1B_AZEL : public DumpMessageCHNLSTATUS1BPrnTables {
 protected:
  const char* HeaderStart() const override;
  std::vector<Columns> ColumnList() const override;
  void AppendCell(std::string& row, const Columns& columns, const ChnlStatusPrnEntry& entry) const override;
};

class DumpMessageCHNLSTATUS1B_TRK : public DumpMessageCHNLSTATUS1BPrnTables {
 protected:
  const char* HeaderStart() const override;
  std::vector<Columns> ColumnList() const override;
  void AppendCell(std::string& row, const Columns& columns, const ChnlStatusPrnEntry& entry) const override;
};

class DumpMessageCHNLSTATUS1B_CNO : public DumpMessageCHNLSTATUS1BPrnTables {
 protected:
  const char* HeaderStart() const override;
  std::vector<Columns> ColumnList() const override;
  void AppendCell(std::string& row, const Columns& columns, const ChnlStatusPrnEntry& entry) const override;
};
