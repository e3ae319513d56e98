#pragma once
// The PVT view's six markup panes: position, velocity, error estimates, navigation status,
// antenna offsets and solid earth tide corrections. Each keeps the texts it shows; the view writes
// them and repaints the pane, which fills its template (res/text/PVT_PANE_*) with them.

#include <QString>

#include "views/MarkupPane.h"

class CPVTPanePVT : public CMarkupPane {
 public:
  CPVTPanePVT();
  QString FormatMarkup() override;

  QString m_strLatitude = QString::fromUtf8("XX°XX'XX.XXXX\"");
  QString m_strLongitude = QString::fromUtf8("XX°XX'XX.XXXX\"");
  QString m_strHeight = "XX.XX";
  QString m_strAltitude = "XX.XX";
  QString m_strDatum = "WGSX";
  QString m_strGeoid = "24";
  QString m_strNavRate = "1";
  QString m_strMeasRate = "1";
};

class CPVTPaneVelocity : public CMarkupPane {
 public:
  CPVTPaneVelocity();
  QString FormatMarkup() override;

  QString m_strEast = "n/a";
  QString m_strNorth = "n/a";
  QString m_strUp = "n/a";
  QString m_strGroundTrack = "n/a";
  QString m_strGroundSpeed = "n/a";
};

class CPVTPaneErrorEstimate : public CMarkupPane {
 public:
  CPVTPaneErrorEstimate();
  QString FormatMarkup() override;

  QString m_strPositionFom = "n/a";
  QString m_strTimeFom = "n/a";
  QString m_strSigmaEast = "n/a";
  QString m_strSigmaNorth = "n/a";
  QString m_strSigmaUp = "n/a";
  QString m_strPdop = "n/a";
  QString m_strHdop = "n/a";
  QString m_strVdop = "n/a";
};

class CPVTPaneNavigationStatus : public CMarkupPane {
 public:
  CPVTPaneNavigationStatus();
  // Rebuilds the engine-mode text from the two mode flags first.
  QString FormatMarkup() override;

  QString m_strSummary = "n/a";
  QString m_strNavMode = "n/a";
  QString m_strConstellation = "n/a";
  bool m_bGpsMode = false;
  bool m_bGnssMode = false;
  QString m_strEngineMode = "n/a";
  QString m_strCorrectionKind = " ";
  QString m_strCorrectionAge = "n/a";
  QString m_strAgeLimit = "n/a";
};

class CPVTPaneAntenna : public CMarkupPane {
 public:
  CPVTPaneAntenna();
  QString FormatMarkup() override;

  QString m_strPhaseCenter = "n/a";
  QString m_strRadius = "n/a";
  QString m_strSlantRange = "n/a";
};

class CPVTPaneSolidEarth : public CMarkupPane {
 public:
  CPVTPaneSolidEarth();
  QString FormatMarkup() override;

  QString m_strNorth = "n/a";
  QString m_strEast = "n/a";
  QString m_strUp = "n/a";
};
