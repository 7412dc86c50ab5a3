// The adjustment console: a telnet terminal to the unit's adjustment
// service on 127.0.0.1 (port 23, or [Console] Port of SysFile\Delvoran.ini).
// The server's option negotiation is answered from a fixed table; typed
// command lines go out with CR LF; received text is appended to the output.
// A closed or failed connection says "Disconnected" and closes the form.
#pragma once

#include "TelnetConsole.h"

#include "port/tcp_client.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace delvoran
{

inline constexpr int kConsolePort = 23;
// The console's port from the settings (default kConsolePort).
int ConsolePort();

class FrmChousei : public QDialog
{
    Q_OBJECT
  public:
    // port: -1 for the one of the settings. The connection is made when the
    // form is first shown, or by Open().
    explicit FrmChousei(QWidget *parent = nullptr, int port = -1);
    ~FrmChousei() override;

    QLineEdit *Text1;
    QPlainTextEdit *Text2;
    QPushButton *Command1;
    QPushButton *CurrentButton;
    QPushButton *AccumulateButton;
    QPushButton *ClearButton;

    void Open();
    void Send(); // Command1
    // Takes what has arrived (the form's timer calls it).
    void Receive();
    bool Connected() const { return client_.isOpen(); }

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void SendBytes(const Bytes &bytes);
    void Disconnected();

    int port_;
    bool opened_ = false;
    port::TcpClient client_;
    TelnetReceiver receiver_;
    QTimer *poll_;
};

} // namespace delvoran
