#include "io/TVXVeviROSerialDevice.h"

#include "io/TVXLock.h"

void CTVXVeviROSerialDevice::SignalControl() {
  m_bControl = true;
  m_line.Wake();
}

void CTVXVeviROSerialDevice::ReportError(int nNumber) { m_failures.pErrors->ReportError(nNumber); }

void CTVXVeviROSerialDevice::ReportError(int nNumber, int nSystemError) {
  m_failures.pErrors->ReportError(nNumber, nSystemError);
}

bool CTVXVeviROSerialDevice::Purge() {
  CTVXLock lock(GetStateLock());
  return !m_line.IsOpen() || m_line.Purge() != 0;
}

void CTVXVeviROSerialDevice::SetBreak(bool bOn) {
  CTVXLock lock(GetStateLock());
  SetSerialControlLine(m_line, SerialControlLine::Break, bOn, *m_failures.pErrors, m_failures.nBreak);
}

void CTVXVeviROSerialDevice::SetRts(bool bOn) {
  CTVXLock lock(GetStateLock());
  m_bRts = bOn;
  SetSerialControlLine(m_line, SerialControlLine::Rts, bOn, *m_failures.pErrors, m_failures.nRts);
}

void CTVXVeviROSerialDevice::SetDtr(bool bOn) {
  CTVXLock lock(GetStateLock());
  m_bDtr = bOn;
  SetSerialControlLine(m_line, SerialControlLine::Dtr, bOn, *m_failures.pErrors, m_failures.nDtr);
}

bool CTVXVeviROSerialDevice::IsModemLineOn(SerialModemLine line, int nFailure) {
  CTVXLock lock(GetStateLock());
  return IsSerialModemLineOn(m_line, line, *m_failures.pErrors, nFailure);
}

bool CTVXVeviROSerialDevice::IsDsrOn() { return IsModemLineOn(SerialModemLine::Dsr, m_failures.nDsr); }

bool CTVXVeviROSerialDevice::IsCtsOn() { return IsModemLineOn(SerialModemLine::Cts, m_failures.nCts); }

bool CTVXVeviROSerialDevice::IsRlsdOn() { return IsModemLineOn(SerialModemLine::Rlsd, m_failures.nRlsd); }

int CTVXVeviROSerialDevice::GetBaudRate() {
  CTVXLock lock(GetStateLock());
  return ReadSerialBaudRate(m_line, *m_failures.pErrors, m_failures.nGetBaudRate);
}

bool CTVXVeviROSerialDevice::SetBaudRate(int nRate) {
  CTVXLock lock(GetStateLock());
  if (!SetSerialBaudRate(m_line, nRate, m_cParity, *m_failures.pErrors, m_failures.nSetBaudRate,
                         m_failures.nSetBaudRateSettings)) {
    return false;
  }
  m_nBaudRate = nRate;
  // The saved text names the rate in use: its second field follows the change.
  std::string saved = GetSavedSettings();
  const std::size_t first = saved.find(',');
  const std::size_t second = first == std::string::npos ? std::string::npos : saved.find(',', first + 1);
  if (second != std::string::npos) {
    saved.replace(first + 1, second - first - 1, std::to_string(nRate));
    SetSavedSettings(saved);
  }
  return true;
}

bool CTVXVeviROSerialDevice::ReadSettings(const char* pszSettings, SSerialPortSettings& settings) {
  CTVXVeviROStringParser* parser = GetParser();
  if (pszSettings == nullptr || !parser->Parse(pszSettings, GetParameters())) return false;
  settings = ReadSerialPortSettings(parser->GetFields());
  return settings.nParserIndex >= 0 && settings.nBaudRate > 0;
}

int CTVXVeviROSerialDevice::ApplyToLine(const SSerialPortSettings& settings) {
  const int error =
      ApplySerialDeviceSettings(m_line, settings.nBaudRate, settings.cParity, settings.bDtr, settings.bRts);
  if (error != 0) ApplySerialDeviceSettings(m_line, m_nBaudRate, m_cParity, m_bDtr, m_bRts);
  return error;
}

void CTVXVeviROSerialDevice::StoreSettings(const SSerialPortSettings& settings, const char* pszSettings) {
  m_strPortName = settings.strPortName;
  m_nBaudRate = settings.nBaudRate;
  m_cParity = settings.cParity;
  SetParserIndex(settings.nParserIndex);
  m_bDtr = settings.bDtr;
  m_bRts = settings.bRts;
  SetSavedSettings(pszSettings);
}

std::string CTVXVeviROSerialDevice::GetPortPath() {
  CTVXLock lock(GetStateLock());
  return m_strPortPath;
}
