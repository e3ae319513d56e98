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
  return SetSerialBaudRate(m_line, nRate, m_cParity, *m_failures.pErrors, m_failures.nSetBaudRate,
                           m_failures.nSetBaudRateSettings);
}

std::string CTVXVeviROSerialDevice::GetPortPath() {
  CTVXLock lock(GetStateLock());
  return m_strPortPath;
}
