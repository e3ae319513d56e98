#pragma once
// Base of the Data Parsing tool's dumpers: one object per table kind that writes the table's
// header and turns the next message of its kind in a log into rows, with the time window and
// write interval that every table applies.

#include <cstdio>
#include <string>

class DumpMessageHandler {
 public:
  DumpMessageHandler() = default;
  virtual ~DumpMessageHandler() = default;
  DumpMessageHandler(const DumpMessageHandler&) = delete;
  DumpMessageHandler& operator=(const DumpMessageHandler&) = delete;

  // Writes the table's header line or lines to out (and, for a dumper with a "_GLN" table, the
  // GLONASS header to the GLONASS file when one is set).
  virtual void WriteHeader(std::FILE* out) = 0;
  // Reads forward in the log to the next message of the dumper's kind and writes its rows.
  // Answers true whatever happened; the caller's loop ends on the end of the log or on Stop.
  virtual bool ProcessNext(std::FILE* in, std::FILE* out) = 0;
  // Whether the dumper writes a second table (GLONASS rows) to the GLONASS file.
  virtual bool HasGlonass() const { return m_bGlonass; }

  // Every field back to its default (m_bGlonass excepted), ready for a new run.
  virtual void Reset();

  void SetTag(const std::string& tag) { m_strTag = tag; }
  void SetMatlab(bool matlab) { m_bMatlab = matlab; }
  void SetStartTime(double seconds) { m_dStartTime = seconds; }
  void SetEndTime(double seconds) { m_dEndTime = seconds; }
  void SetInterval(double seconds) { m_dInterval = seconds; }
  // A truth position the user gave; a position at height 0, on the equator or on the prime
  // meridian is as valid as any other.
  void SetTruthPosition(double latDeg, double lonDeg, double heightM);
  void SetGlonassFile(std::FILE* file) { m_pGlonassFile = file; }

  int GetLineCount() const { return m_nLineCount; }
  void ResetLineCount() { m_nLineCount = 0; }

  // The time window and write interval; t is the message's time of week in seconds. Also keeps
  // the spacing from the previous passed epoch in m_dDeltaTime.
  bool PassesTimeFilter(double t);

 protected:
  // The common ProcessNext of the table dumpers: reads the next message of class Message (a
  // message that does not frame or decode writes nothing) and hands it to writeRow when its time
  // passes the filter.
  template <class Message, class RowWriter>
  bool ProcessWith(std::FILE* in, RowWriter&& writeRow) {
    Message message;
    if (message.ReadFromFile(in, -1) == 0 && PassesTimeFilter(message.GetTimeOfWeekMs() / 1000.0)) writeRow(message);
    return true;
  }

  std::string m_strTag;
  bool m_bMatlab = false;
  double m_dStartTime = 0.0;
  double m_dEndTime = 999999.0;
  double m_dInterval = 0.0;
  double m_dLastTime = -1.0;
  double m_dDeltaTime = 0.0;
  bool m_bTruthGiven = false;
  double m_dTruthLat = 0.0;
  double m_dTruthLon = 0.0;
  double m_dTruthHeight = 0.0;
  int m_nLineCount = 0;
  bool m_bGlonass = false;
  std::FILE* m_pGlonassFile = nullptr;
};
