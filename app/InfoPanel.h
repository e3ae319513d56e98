#pragma once
// The band of summary cards under the tool buttons: a role card (Rover Info or Base Info) with the
// corrections in use and the position, a Navigation card with the solution status and a
// corrections-age gauge, a Satellites card with counts and dilutions of precision, and a Time card
// with a clock face and the GPS time and week. The cards are markup built from fixed templates.
//
// The panel reads no receiver data itself: the frame relays texts to it with the WM_TVX_INFO_*
// messages (sent, lParam a const QString* valid during the call; for WM_TVX_INFO_NAV_SUMMARY a
// const SInfoNavSummary*; for the correction time-out, null puts the gauge back on its own scale,
// DEFAULT_CORRECTION_TIMEOUT). Every handler answers 1. The cards are built when they are looked at
// (painted or read) after a change: a fast playback sends many summaries between two paints.

#include <QImage>
#include <QPoint>
#include <QString>

#include <memory>

#include "shell/MainFrameServices.h"
#include "toolkit/Markup.h"
#include "toolkit/Resources.h"
#include "toolkit/Wnd.h"

// Width of the corrections-age gauge in pixels.
inline constexpr int CORRECTIONS_GAUGE_WIDTH = 140;

// The base-10 integer a text starts with (blanks skipped, optional sign); 0 without digits.
int InfoTextToInt(const QString& text);

// Where the corrections-age marker stands: 0 without an age or without a positive time-out,
// else age / time-out of the gauge width, kept within 5 and the gauge width.
int CorrectionsGaugeMarker(const QString& age, int timeout);

// The status image for a navigation summary: "ON" when it holds "NAV VALID" in any letter case.
QString NavigationStatusImage(const QString& summary);

// The clock's hands for a GPS time of week in seconds, on a 12-hour dial around the centre: the
// hour hand 10 pixels long, the minute hand 15.
struct ClockHands {
  QPoint hourEnd;
  QPoint minuteEnd;
};
ClockHands ComputeClockHands(QPoint centre, const QString& gpsTime);

// A one-pixel line with intensity-weighted neighbour pixels, on an image. Colours are COLORREF
// values; a background of 0xFFFFFFFF blends with each pixel's current colour instead. Pixels
// outside the image are skipped.
void DrawAntiAliasedLine(QImage& image, int x0, int y0, int x1, int y1, COLORREF lineColor, COLORREF backColor);

class CInfoPanel : public CWnd {
 public:
  CInfoPanel();
  ~CInfoPanel() override;

  void OnPaint(QPainter& painter) override;
  // Base corrections text = the text; rebuild; the role stays as it is.
  void OnBaseCorrections(const QString& text);

  const QString& GetRoverCorrections() const { return m_strRoverCorrections; }
  const QString& GetBaseCorrections() const { return m_strBaseCorrections; }
  bool IsRover() const { return m_bRover; }
  // The scale of the corrections' age while the receiver gave no limit for those in use.
  static constexpr int DEFAULT_CORRECTION_TIMEOUT = 30;
  int GetCorrectionTimeout() const { return m_nCorrectionTimeout; }
  const SInfoNavSummary& GetNavSummary() const { return m_navSummary; }
  const QString& GetRadioMode() const { return m_strRadioMode; }
  const QString& GetRadioChannel() const { return m_strRadioChannel; }
  const QString& GetRadioNetId() const { return m_strRadioNetId; }
  const QString& GetStatusImage() const { return m_strStatusImage; }
  // The card tree as it stands now (null before the window is made).
  markup::Element* GetMarkupRoot() const;
  // The panel's look at its present size, as it paints it.
  QImage Render();
  // How much the last painting shrank the cards to fit the panel's width (1: not at all); the
  // markup's rectangles are those of the cards before shrinking.
  double GetScale() const { return m_dScale; }

 private:
  void ShowNavSummary(const SInfoNavSummary& summary);
  // The cards are to be built again; the panel repaints.
  void Rebuild();
  // Builds them when Rebuild asked for it since they were last built (reading them builds them,
  // so the readers, which change nothing the panel shows, stay const).
  void BuildIfAsked() const;
  void BuildCards();
  std::unique_ptr<markup::Element> BuildCard(const char* icon, const QString& title, const QString& content);
  // The share of its cards' width that a panel of that size has room for, at most 1.
  double FitScale(const QSize& size);
  void PaintInto(QImage& buffer);
  void PaintCards(QImage& buffer);

  QString m_strBaseCorrections;
  QString m_strRoverCorrections = "none";
  // The height as shown, with its unit.
  QString m_strHeight;
  QString m_strRadioMode, m_strRadioChannel, m_strRadioNetId;
  QString m_strStatusImage = "res://IDR_NAVIGATION_CORVANTA_OFF";
  bool m_bRover = true;
  int m_nCorrectionTimeout = DEFAULT_CORRECTION_TIMEOUT;
  SInfoNavSummary m_navSummary;
  markup::Context m_context;
  std::unique_ptr<markup::Element> m_pRoot;
  bool m_bRebuildAsked = false;
  double m_dScale = 1.0;
};
