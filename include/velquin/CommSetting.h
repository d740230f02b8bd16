#pragma once

#include <string>
#include <vector>

#include "velquin/export.h"

namespace velquin {

// Link settings: which link to use and where the terminal is. Every value is text and is
// checked only when a transaction uses it. Setting a property marks it, so saveFile()
// writes it to "commsetting.ini" even when it is empty. Not thread-safe.
class VELQUIN_EXPORT CommSetting {
  public:
    // "UART", "TCP", "SSL", "HTTP" or "HTTPS".
    const std::string& getCommType() const { return m_CommType.value; }
    void setCommType(std::string v) { m_CommType.set(std::move(v)); }
    // Terminal address or host name (network links).
    const std::string& getDestIP() const { return m_DestIP.value; }
    void setDestIP(std::string v) { m_DestIP.set(std::move(v)); }
    // "COM" + number, or an absolute device path such as "/dev/ttyUSB0".
    const std::string& getSerialPort() const { return m_SerialPort.value; }
    void setSerialPort(std::string v) { m_SerialPort.set(std::move(v)); }
    // Terminal port number (network links).
    const std::string& getDestPort() const { return m_DestPort.value; }
    void setDestPort(std::string v) { m_DestPort.set(std::move(v)); }
    // Transaction time-out in milliseconds, "-1" for no limit.
    const std::string& getTimeOut() const { return m_TimeOut.value; }
    void setTimeOut(std::string v) { m_TimeOut.set(std::move(v)); }
    // Serial line speed; empty means 9600.
    const std::string& getBaudRate() const { return m_BaudRate.value; }
    void setBaudRate(std::string v) { m_BaudRate.set(std::move(v)); }
    // PEM file of certificate authorities that the "SSL" and "HTTPS" links trust besides
    // the system store (a terminal with a private certificate needs it); empty for none.
    const std::string& getCAFile() const { return m_CAFile.value; }
    void setCAFile(std::string v) { m_CAFile.set(std::move(v)); }
    // Path of the transaction journal (docs/recovery.md); empty: no journal. With a journal
    // every payment is recorded before it goes out, and one without ECRRefNum gets one.
    const std::string& getJournal() const { return m_Journal.value; }
    void setJournal(std::string v) { m_Journal.set(std::move(v)); }
    // Days a settled journal entry is kept; empty means 30.
    const std::string& getJournalDays() const { return m_JournalDays.value; }
    void setJournalDays(std::string v) { m_JournalDays.set(std::move(v)); }
    // Milliseconds to wait for the terminal's answer to the cancel frame sent when the
    // deadline passes after the request went out (only then: a failing link ends at once);
    // while the request's ACK is awaited, the ACK window still ends the wait. Empty means
    // 5000, "0" sends no cancel.
    const std::string& getCancelGrace() const { return m_CancelGrace.value; }
    void setCancelGrace(std::string v) { m_CancelGrace.set(std::move(v)); }

    // The link types CommType takes, as a transaction compares them (exactly, case
    // included): "UART", "TCP", "SSL", "HTTP", "HTTPS".
    static std::vector<std::string> linkTypes();

    // Writes every non-empty or explicitly set property into "commsetting.ini" (section
    // "COMMUNICATE") in the working directory and clears the set marks.
    // Throws SettingsError when the file cannot be rewritten.
    void saveFile();

  private:
    struct Property {
        std::string value;
        bool isSet = false;
        void set(std::string v) {
            value = std::move(v);
            isSet = true;
        }
    };
    Property m_CommType, m_DestIP, m_SerialPort, m_DestPort, m_TimeOut, m_BaudRate, m_CAFile,
        m_Journal, m_JournalDays, m_CancelGrace;
};

}  // namespace velquin
