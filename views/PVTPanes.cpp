/*
 * Turns the texts held by six panes into markup: each FormatMarkup hands its values as one list to
 * FillTemplate, with units added by WithUnit where a value has one. The list carries no names, so
 * a value is known to the template by its position alone, and reordering a list here means
 * changing its template too. Formatting just reads the members, except in the navigation status
 * pane, which also rewrites one of them.
 */
#include "views/PVTPanes.h"

#include "views/base/ViewText.h"

CPVTPanePVT::CPVTPanePVT() : CMarkupPane("PVT_PANE_PVT", QSize(200, 150)) {}

QString CPVTPanePVT::FormatMarkup() {
  return FillTemplate({m_strLatitude, m_strLongitude, WithUnit(m_strHeight, " m"), WithUnit(m_strAltitude, " m"), m_strDatum, m_strGeoid,
                       WithUnit(m_strNavRate, " Hz"), WithUnit(m_strMeasRate, " Hz")});
}

CPVTPaneVelocity::CPVTPaneVelocity() : CMarkupPane("PVT_PANE_VELOCITY", QSize(240, 100)) {}

QString CPVTPaneVelocity::FormatMarkup() {
  // The degree sign is a small raised "o" of its own, shown only with a course.
  const QString degree = m_strGroundTrack.trimmed().isEmpty() ? QString() : QString("o");
  // Ground speed goes before ground track, the reverse of the declarations; the degree mark is a
  // separate last value, empty when the track is blank.
  return FillTemplate({WithUnit(m_strEast, " m/s"), WithUnit(m_strNorth, " m/s"), WithUnit(m_strUp, " m/s"),
                       WithUnit(m_strGroundSpeed, " m/s"), m_strGroundTrack, degree});
}

CPVTPaneErrorEstimate::CPVTPaneErrorEstimate() : CMarkupPane("PVT_PANE_ERROR_ESTIMATE", QSize(280, 100)) {}

QString CPVTPaneErrorEstimate::FormatMarkup() {
  // The sigmas go north, east, up, while the members are declared east first.
  return FillTemplate({WithUnit(m_strPositionFom, " cm"), m_strTimeFom, m_strPdop, m_strHdop, m_strVdop, WithUnit(m_strSigmaNorth, " m"),
                       WithUnit(m_strSigmaEast, " m"), WithUnit(m_strSigmaUp, " m")});
}

CPVTPaneNavigationStatus::CPVTPaneNavigationStatus() : CMarkupPane("PVT_PANE_NAVIGATION_STATUS", QSize(180, 100)) {}

QString CPVTPaneNavigationStatus::FormatMarkup() {
  // Both flags together must be tested first, since either single test would also match then. The
  // text is set anew at each formatting, so anything written to m_strEngineMode from outside is
  // lost.
  if (m_bGpsMode && m_bGnssMode) {
    m_strEngineMode = "GPS and GNSS Modes Enabled; GNSS Takes Priority";
  } else if (m_bGpsMode) {
    m_strEngineMode = "GPS Mode";
  } else if (m_bGnssMode) {
    m_strEngineMode = "GNSS Mode";
  } else {
    m_strEngineMode = "Not Defined";
  }
  // The kind of corrections is a value of its own, never glued to the age's label.
  return FillTemplate({m_strSummary, m_strNavMode, m_strConstellation, m_strEngineMode, m_strCorrectionKind.trimmed(),
                       WithUnit(m_strCorrectionAge, " sec"), WithUnit(m_strAgeLimit, " sec")});
}

CPVTPaneAntenna::CPVTPaneAntenna() : CMarkupPane("PVT_PANE_ANTENNA", QSize(240, 80)) {}

QString CPVTPaneAntenna::FormatMarkup() { return FillTemplate({m_strPhaseCenter, m_strSlantRange, m_strRadius}); }

CPVTPaneSolidEarth::CPVTPaneSolidEarth() : CMarkupPane("PVT_PANE_SOLID_EARTH", QSize(240, 80)) {}

QString CPVTPaneSolidEarth::FormatMarkup() { return FillTemplate({m_strNorth, m_strEast, m_strUp}); }
