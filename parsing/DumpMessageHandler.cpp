/*
 * Holds the settings and running state that the message tables share, and decides by time which
 * messages pass.
 */
#include "parsing/DumpMessageHandler.h"

void DumpMessageHandler::Reset() {
  m_strTag.clear();
  m_bMatlab = false;
  m_dStartTime = 0.0;
  m_dEndTime = 999999.0;
  m_dInterval = 0.0;
  m_dLastTime = -1.0;
  m_dDeltaTime = 0.0;
  m_bTruthGiven = false;
  m_dTruthLat = 0.0;
  m_dTruthLon = 0.0;
  m_dTruthHeight = 0.0;
  m_nLineCount = 0;
  m_pGlonassFile = nullptr;
}

void DumpMessageHandler::SetTruthPosition(double latDeg, double lonDeg, double heightM) {
  m_bTruthGiven = true;
  m_dTruthLat = latDeg;
  m_dTruthLon = lonDeg;
  m_dTruthHeight = heightM;
}

bool DumpMessageHandler::PassesTimeFilter(double t) {
  if (t < m_dStartTime || t > m_dEndTime) return false;
  // Time went back, as at a week rollover.
  if (m_dLastTime > t) m_dLastTime = 0.0;
  // The interval runs from the last accepted time, since a rejected one is not stored: with
  // interval 30 and last time 100, 120 fails and 130 passes.
  if (m_dInterval != 0.0 && m_dLastTime != 0.0 && t - m_dLastTime < m_dInterval) return false;
  if (m_dLastTime >= 0.0) m_dDeltaTime = t - m_dLastTime;
  m_dLastTime = t;
  return true;
}
