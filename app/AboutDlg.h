#pragma once
// The About box, also the start-up splash: icon, version, eight links to the maker's pages and a
// picture drawn from a markup template. A picture that cannot be drawn is reported once; the box
// then shows without it.

#include <QString>

#include <array>

#include "toolkit/Controls.h"
#include "toolkit/Dialog.h"
#include "toolkit/Markup.h"

class CAboutDlg;

// The window behind the box's controls that paints the picture.
class CAboutPicture : public CWnd {
 public:
  explicit CAboutPicture(CAboutDlg& owner) : m_owner(owner) {}
  void OnPaint(QPainter& painter) override;

 private:
  CAboutDlg& m_owner;
};

class CAboutDlg : public CDialog {
 public:
  static constexpr UINT IDD = 100;
  static constexpr int LINK_COUNT = 8;

  // The box stands over its parent (the frame), or in the middle of the screen without one.
  explicit CAboutDlg(CWnd* parent = nullptr);
  ~CAboutDlg() override;

  void SetShowLinks(bool show);
  bool GetShowLinks() const { return m_bShowLinks; }
  const QString& GetVersionText() const { return m_strVersion; }

  // The markup of the picture for an image source.
  static QString PictureMarkup(const QString& imageSource);
  // The web address behind each link control (in the order of LinkControlIds).
  static const std::array<UINT, LINK_COUNT>& LinkControlIds();
  static QString LinkTarget(UINT controlId);
  static QString LinkCaption(UINT controlId);

  // Replaces the picture's image source (the splash image by default).
  void SetImageSource(const QString& source) { m_strImageSource = source; }
  // Whether a paint of the picture failed; the box then draws without it.
  bool PictureFailed() const { return m_bPictureFailed; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnCloseButton();

 private:
  friend class CAboutPicture;
  void PaintPicture(QPainter& painter, const QRect& client);
  void ApplyLinks();
  void ReportPaintFailure();

  QString m_strVersion;
  std::array<CStatic, LINK_COUNT> m_links;
  CAboutPicture m_picture{*this};
  bool m_bShowLinks = true;
  bool m_bPictureFailed = false;
  QString m_strImageSource = "res://IDR_SPLASHSCREEN";
  markup::Context m_markup;
};
