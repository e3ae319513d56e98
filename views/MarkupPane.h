#pragma once
// A docking pane's content drawn from a markup template: the owning view writes the pane's texts
// (string members) and repaints it; at every paint the pane fills its template (res/text/<name>)
// with those texts, each escaped so that it can only ever be text, parses the result and renders
// it over the button-face colour. Nothing parsed survives a paint. A failure while painting is
// shown in a warning box captioned "<Class>::OnPaint" and the pane stays usable.

#include <QSize>
#include <QString>

#include <initializer_list>
#include <string>

#include "toolkit/Markup.h"
#include "toolkit/Wnd.h"

class CMarkupPane : public CWnd, public markup::Context {
 public:
  // The pane's window is never made smaller than the minimum size (pixels) in its layout, nor
  // than its texts need.
  CMarkupPane(const char* templateName, QSize minimum);
  ~CMarkupPane() override;

  // Creates the window as a visible child of the view (no id, empty rectangle).
  BOOL CreatePaneWindow(CWnd* parentView);
  // The markup the pane shows with its current texts.
  virtual QString FormatMarkup() = 0;

  void OnPaint(QPainter& painter) override;

 protected:
  // The caption of the warning box a painting failure shows ("<Class>::OnPaint").
  virtual std::string PaintCaption() const;
  // The template with its "%s" fields replaced, in order, by the escaped texts ("%%" is "%").
  QString FillTemplate(std::initializer_list<QString> fields) const;

 private:
  // The room from the pane's top left corner to beyond its last row and its widest column, laid
  // out at that width.
  QSize TextsExtent(int width);

  QString m_strTemplate;
  QSize m_minimum;
};
