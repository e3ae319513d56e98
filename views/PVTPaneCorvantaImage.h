#pragma once
// The dashboard's "Corvanta" pane: the coverage map of the correction satellite the receiver uses,
// centred in the pane. Satellites without a map of their own (and none at all) show the empty map.
// The Corvanta view shows the same pane for the satellite it has chosen.

#include <QString>

#include "views/MarkupPane.h"

class CPVTPaneCorvantaImage : public CMarkupPane {
 public:
  CPVTPaneCorvantaImage();

  // Creates the window as a visible child of the view.
  BOOL CreatePane(CWnd* parent) { return CreatePaneWindow(parent); }
  // The satellite in use (its id, such as 609); repaints the pane with its map.
  void SetChannel(int satelliteId);
  int GetChannel() const { return m_nChannel; }

  // The image resource of a satellite's map: "IDR_CORVANTAMAP609", or "IDR_CORVANTAMAPNONE".
  static QString MapResourceName(int satelliteId);

  QString FormatMarkup() override;

 protected:
  std::string PaintCaption() const override;

 private:
  int m_nChannel = 0;
};
