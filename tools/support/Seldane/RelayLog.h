// The relay's log (only with "-debug"): Seldane.log in Velmora/Orvelin under
// the documents folder, appended to. One line an entry, written and flushed
// at once: local time "%Y/%m/%d %H:%M:%S ", the peer text, ":", the event
// text. The peer text is "0.0.0.0", or the master's address while a master
// is connected to the control port. Safe from every thread.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

enum RelayEvent : int {
    kEvStarted = 0,
    kEvEnded = 1,
    kEvSelectorPressed = 2,
    kEvShutdownConfirmed = 3,
    kEvNiosConnected = 4,
    kEvNiosClosed = 5,
    kEvNiosSent = 6,
    kEvNiosReceived = 7,
    kEvPingSent = 8,
    kEvPingTimeout = 9,
    kEvPingAnswered = 10,
    kEvMasterCommConnected = 11,
    kEvMasterCommClosed = 12,
    kEvMasterControlConnected = 13,
    kEvMasterControlClosed = 14,
    kEvMasterSent = 15,
    kEvMasterReceived = 16,
    kEvRestartCommand = 17,
    kEvLinkQuery = 19,
    kEvInvalidRequest = 21,
    kEvResponseSent = 22,
    // A peer outside the allowed masters, closed at once (peer text: its address).
    kEvMasterRefused = 23,
};

// The event's text (UTF-8); empty for an unknown number.
const char *RelayEventText(int event);

class RelayLog
{
  public:
    RelayLog() = default;
    ~RelayLog();
    RelayLog(const RelayLog &) = delete;
    RelayLog &operator=(const RelayLog &) = delete;

    // The log's path under the documents folder.
    static std::string DefaultPath();
    // Makes the folder when missing and opens the file for appending;
    // false when either cannot be made.
    bool Open(const std::string &path);
    void Close();
    bool IsOpen() const;

    // Writes an entry (nothing while closed) with the current peer text,
    // or with `peer` when given.
    void Write(int event, const std::string &peer = {});
    void SetPeer(const std::string &peer);

  private:
    mutable std::mutex m_lock;
    std::FILE *m_file = nullptr;
    std::string m_peer = "0.0.0.0";
};
