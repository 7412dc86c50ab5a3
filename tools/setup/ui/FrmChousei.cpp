/*
 * Runs a small telnet console in a dialog, connected to a port on the local machine. Showing the
 * dialog schedules one connection attempt, which sends the opening bytes and starts a timer. Each
 * timer tick drains the socket through the telnet receiver, sends back its negotiation answers and
 * appends its plain text to the output area. A failed connection and a lost one end the same way,
 * with a message box and a rejected dialog.
 */
#include "FrmChousei.h"

#include "MaintenancePassword.h"

#include "port/msgbox.h"
#include "port/profile.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace delvoran
{

namespace
{
constexpr int kConnectMs = 3000;
constexpr int kSendMs = 2000;
constexpr int kPollMs = 20;
} // namespace

// A setting outside 1 to 65535, such as 0 or 70000, falls back to the default port.
int ConsolePort()
{
    const int port =
        static_cast<int>(port::GetPrivateProfileIntA("Console", "Port", kConsolePort, kSetupSettingsFile));
    return port > 0 && port < 65536 ? port : kConsolePort;
}

// A negative port means the one from the settings; other values are used as given.
FrmChousei::FrmChousei(QWidget *parent, int port) : QDialog(parent), port_(port < 0 ? ConsolePort() : port)
{
    setObjectName("frmChousei");
    setWindowTitle("Adjustment Console");
    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Text2 = new QPlainTextEdit(this);
    Text2->setObjectName("Text2");
    Text2->setReadOnly(true);
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text2->setMinimumSize(560, 320);
    Command1 = new QPushButton("Send", this);
    Command1->setObjectName("Command1");
    CurrentButton = new QPushButton("Current", this);
    AccumulateButton = new QPushButton("Accumulate", this);
    ClearButton = new QPushButton("Clear", this);
    // Otherwise Enter in the entry line could also press a button, and the line might be sent
    // twice.
    for (QPushButton *b : {Command1, CurrentButton, AccumulateButton, ClearButton})
        b->setAutoDefault(false);
    auto *entry = new QHBoxLayout;
    entry->addWidget(Text1, 1);
    entry->addWidget(Command1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CurrentButton);
    buttons->addWidget(AccumulateButton);
    buttons->addWidget(ClearButton);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(entry);
    layout->addWidget(Text2, 1);
    layout->addLayout(buttons);

    poll_ = new QTimer(this);
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &FrmChousei::Receive);
    connect(Command1, &QPushButton::clicked, this, &FrmChousei::Send);
    connect(Text1, &QLineEdit::returnPressed, this, &FrmChousei::Send);
}

FrmChousei::~FrmChousei()
{
    client_.close();
}

void FrmChousei::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Deferred until the event loop runs again, because connecting can block for up to three
    // seconds and may close the dialog.
    if (!opened_)
        QTimer::singleShot(0, this, &FrmChousei::Open);
}

void FrmChousei::Open()
{
    if (opened_)
        return;
    // Set before connecting, so a failed attempt is not repeated when the dialog is shown again.
    opened_ = true;
    if (client_.connect("127.0.0.1", static_cast<uint16_t>(port_), kConnectMs) != port::NetResult::Ok) {
        Disconnected();
        return;
    }
    SendBytes(OpeningBytes());
    poll_->start();
}

void FrmChousei::SendBytes(const Bytes &bytes)
{
    if (client_.isOpen() && !bytes.empty())
        client_.sendAll(bytes.data(), bytes.size(), kSendMs);
}

void FrmChousei::Send()
{
    if (!client_.isOpen())
        return;
    const QByteArray line = Text1->text().toLatin1() + "\r\n";
    SendBytes(Bytes(line.begin(), line.end()));
}

void FrmChousei::Receive()
{
    if (!client_.isOpen())
        return;
    std::string text;
    bool closed = false;
    for (;;) {
        uint8_t buffer[1024];
        std::size_t received = 0;
        // A zero timeout keeps the poll from blocking the window; the loop ends when nothing is
        // waiting.
        const port::NetResult r = client_.receiveSome(buffer, sizeof buffer, 0, received);
        if (r != port::NetResult::Ok) {
            closed = r == port::NetResult::Closed || r == port::NetResult::Error;
            break;
        }
        TelnetReceiver::Batch batch = receiver_.Feed(buffer, received);
        for (const Bytes &answer : batch.answers)
            SendBytes(answer);
        text += batch.text;
    }
    if (!text.empty()) {
        // Carriage returns and NULs have no place in the output area.
        QString shown;
        // Going through unsigned char keeps a byte over 127 from turning into a negative character
        // code.
        for (char c : text)
            if (c != '\r' && c != '\0')
                shown += QChar(static_cast<char16_t>(static_cast<unsigned char>(c)));
        Text2->moveCursor(QTextCursor::End);
        Text2->insertPlainText(shown);
        Text2->verticalScrollBar()->setValue(Text2->verticalScrollBar()->maximum());
    }
    // Handled last, so text that came just before the close is still shown.
    if (closed)
        Disconnected();
}

void FrmChousei::Disconnected()
{
    // The timer stops first, so no poll runs while the box is open.
    poll_->stop();
    client_.close();
    port::messageBox(nullptr, "Disconnected", "Delvoran", MB_OK);
    reject();
}

} // namespace delvoran
