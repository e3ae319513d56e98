/*
 * Shows a version text, a set of link controls and, behind them, a picture rendered from markup.
 * OnInitDialog creates the picture window, ties the link objects to their controls and then gives
 * them their targets or hides them. The picture window holds no drawing code of its own: its paint
 * goes back to the dialog, which builds the markup, parses it and renders it. A failed paint sets
 * a flag that later paints check, and posts a message whose handler shows the warning.
 */
#include "app/AboutDlg.h"

#include <QApplication>
#include <QPainter>

#include "app/Resource.h"
#include "platform/MessageBox.h"
#include "toolkit/Resources.h"

namespace {

// Private to this dialog: PaintPicture posts it and the handler set in the constructor answers it.
constexpr UINT WM_ABOUT_PAINT_FAILED = WM_APP + 100;

// Hosts of the pages behind the links.
constexpr const char* kMakerSite = "https://www.talvex.example";
constexpr const char* kGeodeticSite = "https://geodesy.noaa.gov";

// PictureMarkup puts the image source in place of %1. It lands inside a quoted attribute, so it
// has to be escaped first.
constexpr const char* kPictureTemplate =
    "<StackPanel Margin='240, 2, 2, 2' HorizontalAlignment='Center' VerticalAlignment='Center'>"
    "<Image Source='%1'/></StackPanel>";

}  // namespace

void CAboutPicture::OnPaint(QPainter& painter) { m_owner.PaintPicture(painter, GetClientRect()); }

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(IDD, parent) {
  m_strVersion = QString::asprintf("Version: %u.%u.%u", 11u, 2u, 11u);
  // The standing image loader. PaintPicture wraps it for the length of one paint and then puts it
  // back.
  m_markup.Env().loadImage = [](const QString& source) { return toolkit::LoadImageSource(source); };
  OnCommand(IDC_ABOUT_CLOSE, [this] { OnCloseButton(); });
  OnMessage(WM_ABOUT_PAINT_FAILED, [this](WPARAM, LPARAM) {
    ReportPaintFailure();
    return 0;
  });
}

// Destroying the window here, and not in a base destructor, means the links, the picture and the
// markup context still exist while it goes.
CAboutDlg::~CAboutDlg() { DestroyWindow(); }

// The position in this list ties an id to m_links[i] in both DoDataExchange and ApplyLinks. If
// LINK_COUNT grows without a new id here, the code still compiles and the last entry is 0.
const std::array<UINT, CAboutDlg::LINK_COUNT>& CAboutDlg::LinkControlIds() {
  static const std::array<UINT, LINK_COUNT> ids{IDC_LINK_HEADQUARTERS, IDC_LINK_SUPPORT,  IDC_LINK_MANUALS,
                                                IDC_LINK_TROUBLESHOOTING, IDC_LINK_RELEASES,
                                                IDC_LINK_ANTENNA_CALIBRATION, IDC_LINK_GPS_PREDICTION,
                                                IDC_LINK_LOOK_ANGLE};
  return ids;
}

QString CAboutDlg::LinkCaption(UINT controlId) {
  switch (controlId) {
    case IDC_LINK_HEADQUARTERS: return "TALVEX Headquarters:";
    case IDC_LINK_SUPPORT: return "TALVEX Support:";
    case IDC_LINK_MANUALS: return "CV-7150 Manuals:";
    case IDC_LINK_TROUBLESHOOTING: return "Troubleshooting Guides:";
    case IDC_LINK_RELEASES: return "Software Releases:";
    case IDC_LINK_ANTENNA_CALIBRATION: return "Antenna Calibration:";
    case IDC_LINK_GPS_PREDICTION: return "GPS Prediction:";
    case IDC_LINK_LOOK_ANGLE: return "Corvanta/SBAS Look Angle:";
    default: return QString();
  }
}

QString CAboutDlg::LinkTarget(UINT controlId) {
  const QString maker = kMakerSite;
  const QString downloads = maker + "/Support/DownloadCenter.cfm?category=";
  switch (controlId) {
    case IDC_LINK_HEADQUARTERS: return maker + "/";
    case IDC_LINK_SUPPORT: return maker + "/Support/";
    case IDC_LINK_MANUALS: return downloads + "manuals";
    case IDC_LINK_TROUBLESHOOTING: return downloads + "troubleshooting";
    case IDC_LINK_RELEASES: return downloads + "releasenotes";
    case IDC_LINK_ANTENNA_CALIBRATION:
      // The %20 is an encoded space. It survives because the address is joined with + and not run
      // through arg().
      return QString(kGeodeticSite) + "/cgi-bin/query_cal_antennas.prl?Model=TVX_ANT7301R&Antenna=TVX_ANT7301R%20NONE";
    case IDC_LINK_GPS_PREDICTION: return maker + "/Support/Tools/satellitepredictor/main.cfm";
    case IDC_LINK_LOOK_ANGLE: return maker + "/Support/Tools/lookangle.cfm";
    default: return QString();
  }
}

QString CAboutDlg::PictureMarkup(const QString& imageSource) {
  return QString(kPictureTemplate).arg(markup::Escape(imageSource));
}

void CAboutDlg::SetShowLinks(bool show) {
  m_bShowLinks = show;
  // Before the window exists only the flag is stored; OnInitDialog applies it later.
  if (IsWindow()) ApplyLinks();
}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_ABOUT_VERSION, m_strVersion);
  for (std::size_t i = 0; i < m_links.size(); ++i) DDX_Control(pDX, LinkControlIds()[i], m_links[i]);
}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The box's face is the desktop's button face, and its texts and links read on it.
  SetBackgroundColor(QApplication::palette().color(QPalette::Button));
  // The picture lies behind every control and covers the whole box.
  m_picture.Create(this, IDC_ABOUT_PICTURE, GetClientRect());
  if (QWidget* picture = m_picture.GetWidget()) picture->lower();
  // The exchange ties m_links to their controls, so it comes before ApplyLinks, which skips a link
  // that has no window.
  UpdateData(FALSE);
  ApplyLinks();
  return TRUE;
}

void CAboutDlg::OnCloseButton() { EndDialog(IDOK); }

void CAboutDlg::ApplyLinks() {
  for (std::size_t i = 0; i < m_links.size(); ++i) {
    if (!m_links[i].IsWindow()) continue;
    if (m_bShowLinks) {
      m_links[i].SetLink(LinkTarget(LinkControlIds()[i]));
      m_links[i].ShowWindow(SW_SHOW);
    } else {
      m_links[i].ShowWindow(SW_HIDE);
    }
  }
}

void CAboutDlg::PaintPicture(QPainter& painter, const QRect& client) {
  painter.fillRect(client, GetWidget()->palette().color(QPalette::Window));
  if (m_bPictureFailed) return;
  bool imageMissing = false;
  // This must be a copy: the wrapper below replaces the same field, and through a reference it
  // would call itself. The wrapper also captures locals by reference, so the old loader has to be
  // back in place before this method returns.
  auto loadImage = m_markup.Env().loadImage;
  m_markup.Env().loadImage = [&](const QString& source) {
    QImage image = loadImage ? loadImage(source) : QImage();
    if (image.isNull()) imageMissing = true;
    return image;
  };
  std::unique_ptr<markup::Element> root = m_markup.Parse(PictureMarkup(m_strImageSource));
  if (root) m_markup.Render(painter, *root, client);
  m_markup.Env().loadImage = loadImage;
  if (!root || imageMissing) {
    // Tell the user after this paint ends, once; later paints leave the picture out.
    m_bPictureFailed = true;
    PostMessage(WM_ABOUT_PAINT_FAILED);
  }
}

// The message box runs its own event loop, so the dialog may be painted again while it is open.
// PaintPicture has set m_bPictureFailed by then, which keeps those paints from posting a second
// report.
void CAboutDlg::ReportPaintFailure() {
  MessageBox(GetSafeHwnd(), "Unable to Paint the Dialog\n", "CAboutDlg::OnPaint", MB_ICONWARNING | MB_OK);
}
