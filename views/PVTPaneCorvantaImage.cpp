/*
 * Keeps a satellite id and turns it into the name of a map image for the pane's template; the name
 * is not stored but worked out again at every formatting.
 */
#include "views/PVTPaneCorvantaImage.h"

#include <algorithm>
#include <array>

namespace {

// The correction satellites that have a coverage map of their own.
constexpr std::array<int, 6> kMappedSatellites = {358, 402, 484, 525, 609, 643};

}  // namespace

CPVTPaneCorvantaImage::CPVTPaneCorvantaImage() : CMarkupPane("DASHBOARD_PANE_CORVANTA", QSize(120, 60)) {}

void CPVTPaneCorvantaImage::SetChannel(int satelliteId) {
  m_nChannel = satelliteId;
  // Before the window exists there is nothing to repaint: the id is kept and the next FormatMarkup
  // uses it.
  if (IsWindow()) Invalidate(FALSE);
}

QString CPVTPaneCorvantaImage::MapResourceName(int satelliteId) {
  if (std::find(kMappedSatellites.begin(), kMappedSatellites.end(), satelliteId) != kMappedSatellites.end()) {
    return QStringLiteral("IDR_CORVANTAMAP%1").arg(satelliteId);
  }
  return QStringLiteral("IDR_CORVANTAMAPNONE");
}

QString CPVTPaneCorvantaImage::FormatMarkup() { return FillTemplate({MapResourceName(m_nChannel)}); }

std::string CPVTPaneCorvantaImage::PaintCaption() const { return "CPVTPaneCorvantaImage::OnPaint()"; }
