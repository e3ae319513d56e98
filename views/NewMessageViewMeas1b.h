#pragma once
// The measurements view: the receiver's raw measurements ("[MEAS1B]" and "[MEAS2B]"), one row per
// measured satellite in a GPS, a GLONASS and an SBAS list, in ascending satellite order: the
// reference pseudorange (C/A, or G1C for GLONASS), the other codes and the carrier phases as
// differences against it, C/No and Doppler per signal. The lists keep a fixed number of rows and
// are written in place; rows below the last measured satellite are blank.

#include <array>
#include <vector>

#include "controls/DockingPaneWnd.h"
#include "controls/ListCtrlEx.h"
#include "views/base/MessageViewBase.h"

class CKivoMEAS1B;

// The values of a GPS or SBAS satellite, in their order in a row record.
namespace MeasRowField {
enum MeasValue {
  dCaRange,
  dL1MinusCa,
  dP1MinusCa,
  dL5qMinusCa,
  dP2MinusCa,
  dL2MinusCa,
  dL2cCodeMinusCa,
  dL2cPhaseMinusCa,
  dCaCn0,
  dP2Cn0,
  dCaDoppler,
  dP2Doppler,
  dL5MinusCa,
  dL5qCn0,
  dL5qDoppler,
  MEAS_VALUE_COUNT
};
}  // namespace MeasRowField

// The values of a GLONASS satellite.
namespace GlonassMeasRowField {
enum GlonassMeasValue {
  dG1cRange,
  dL1cMinusG1c,
  dL1pMinusG1c,
  dG1cCn0,
  dG1cDoppler,
  dG2cMinusG1c,
  dL2MinusG1c,
  dG2cCn0,
  dG2cDoppler,
  dP1MinusG1c,
  dP2MinusG1c,
  dP1Doppler,
  dP2Doppler,
  GLONASS_MEAS_VALUE_COUNT
};
}  // namespace GlonassMeasRowField

// One satellite's row record: a value is shown only when the current message set it.
template <int N>
struct MeasRecord {
  int bUsed = 0;     // the satellite has a measurement in the current message
  int nPrn = 0;      // PRN, or GLONASS slot
  int nPrValid = 0;  // pseudorange-valid flag of its last measurement
  int nMeasType = -1;
  std::array<double, N> adValue{};
  std::array<bool, N> abSet{};

  void Set(int value, double v, bool set = true) {
    adValue[static_cast<std::size_t>(value)] = v;
    abSet[static_cast<std::size_t>(value)] = set;
  }
};
using MeasRow = MeasRecord<MeasRowField::MEAS_VALUE_COUNT>;
using GlonassMeasRow = MeasRecord<GlonassMeasRowField::GLONASS_MEAS_VALUE_COUNT>;

class CNewMessageViewMeas1b : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 157;
  static constexpr UINT IDC_GPS_LIST = 1425;
  static constexpr UINT IDC_GLONASS_LIST = 1426;
  static constexpr UINT IDC_SBAS_LIST = 1428;
  // Pane ids; each is also the string of the pane's caption.
  static constexpr UINT IDP_GPS = 7770;
  static constexpr UINT IDP_GLONASS = 7771;
  static constexpr UINT IDP_SBAS = 7772;
  static constexpr const char* REFRESH_REQUEST = "[OUTPUT]MEAS1B,ONCE\r\n";
  static constexpr int GPS_ROWS = 32;
  static constexpr int GLONASS_ROWS = 24;
  static constexpr int SBAS_ROWS = 19;

  explicit CNewMessageViewMeas1b(CWnd* parent);
  ~CNewMessageViewMeas1b() override;

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;
  // Fills the tables from a decoded message and shows them.
  void OnUpdateData(const CKivoMEAS1B& message);

  CListCtrlEx& GetGpsList() { return m_wndGpsList; }
  CListCtrlEx& GetGlonassList() { return m_wndGlonassList; }
  CListCtrlEx& GetSbasList() { return m_wndSbasList; }
  CDockingPaneWnd& GetPaneManager() { return m_paneManager; }

 private:
  void OnNoLiveData(const QString& reason) override;
  void OnStreamStale(const std::string& keyword, const QString& reason) override;
  // Its three lists, each with its pane.
  std::vector<CDockingPaneWnd::ListPane> ListPanes();
  void CreatePanes();
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM record);
  void FillTables(const CKivoMEAS1B& message);
  void ShowTables();

  CListCtrlEx m_wndGpsList;
  CListCtrlEx m_wndGlonassList;
  CListCtrlEx m_wndSbasList;
  CDockingPaneWnd m_paneManager;
  // One record and one reference pseudorange (m; 0 while the message gave none) per satellite:
  // GPS PRN 1-32, SBAS PRN 120-138, GLONASS slot 1-24.
  std::array<MeasRow, GPS_ROWS> m_aGpsMeasRows{};
  std::array<MeasRow, SBAS_ROWS> m_aSbasMeasRows{};
  std::array<GlonassMeasRow, GLONASS_ROWS> m_aGlonassMeasRows{};
  std::array<double, GPS_ROWS> m_adGpsCaRange{};
  std::array<double, SBAS_ROWS> m_adSbasCaRange{};
  std::array<double, GLONASS_ROWS> m_adGlonassG1cRange{};
};
