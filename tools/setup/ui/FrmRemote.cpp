/*
 * Builds the remote control dialog and keeps a value's box text, its stored copy and its field in
 * state_ or adapters_ in step. The constructor reads the adapters, fills the boxes and only then
 * connects the boxes and buttons to their slots. A click or Enter in a box leads through AskKeypad
 * to the keypad, whose answer goes to both box and field. SetParts enables what the chosen
 * interface uses. Apply checks the box texts, then passes the fields on to be written.
 */
#include "FrmRemote.h"

#include "FrmNumber1.h"
#include "SetupServices.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace delvoran
{

KeypadBox::KeypadBox(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight);
    setMaximumWidth(56);
    // Typing is undone at once: the stored value comes back.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &typed) {
        // textEdited is emitted for the user's edits and not for setText, so putting the old text
        // back in here does not call this handler again.
        if (typing_)
            stored_ = typed;
        else
            setText(stored_);
    });
}

// Sets both copies: with setText alone, the next typed character would bring back the previous
// stored_ value.
void KeypadBox::SetStored(const QString &text)
{
    stored_ = text;
    setText(text);
}

void KeypadBox::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (isEnabled())
        emit Activated();
}

void KeypadBox::keyPressEvent(QKeyEvent *event)
{
    // Returning without the base class leaves the event accepted, so Enter stops here and does not
    // go on to the dialog, where it would press the default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit Activated();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

namespace
{

// kEmptyOctet marks a gateway octet that is not set. It becomes an empty box here, and the
// gateway's keypad slot turns an empty answer back into it.
QString OctetText(int octet)
{
    return octet == kEmptyOctet ? QString() : QString::number(octet);
}

} // namespace

FrmRemote::FrmRemote(SetupState &state, QWidget *parent, std::string folder)
    : QDialog(parent), state_(state), folder_(std::move(folder))
{
    setObjectName("frmRemote");
    setWindowTitle("Remote Control");
    keypad_ = [this](KeypadRequest &request) { RunKeypad(request, this); };
    // Must run before the code below, which takes the box values, the titles, the group's
    // visibility and the DHCP test from adapters_.
    blnSetParamRmt_Kerv(adapters_);

    frmActive = new QGroupBox("Active Interface", this);
    frmActive->setObjectName("frmActive");
    CommInterface = new QPushButton("Ether", frmActive);
    CommInterface->setObjectName("CommInterface");
    (new QHBoxLayout(frmActive))->addWidget(CommInterface);

    frmGPIB = new QGroupBox("GPIB", this);
    frmGPIB->setObjectName("frmGPIB");
    textGPIB = new KeypadBox(frmGPIB);
    textGPIB->setObjectName("textGPIB");
    auto *gpibRow = new QHBoxLayout(frmGPIB);
    gpibRow->addWidget(new QLabel("GPIB Address", frmGPIB));
    gpibRow->addWidget(textGPIB);

    frmEthernet = new QGroupBox("Ethernet", this);
    frmEthernet->setObjectName("frmEthernet");
    auto *ethernet = new QVBoxLayout(frmEthernet);
    texPortNumber = new KeypadBox(frmEthernet);
    texPortNumber->setObjectName("texPortNumber");
    portLabel_ = new QLabel("Port Number", frmEthernet);
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(portLabel_);
    portRow->addWidget(texPortNumber);
    portRow->addStretch();
    ethernet->addLayout(portRow);
    for (int a = 0; a < 2; ++a) {
        QGroupBox *frame = new QGroupBox("Connector", frmEthernet);
        frame->setObjectName(QString("frmConnector_%1").arg(a));
        frmConnector[static_cast<std::size_t>(a)] = frame;
        auto *grid = new QGridLayout(frame);
        const char *labels[] = {"IP Address", "Subnet Mask", "Gateway"};
        std::array<KeypadBox *, 8> *rows[] = {&textIPAddr, &textSubnetMask, &textGaytway};
        const char *names[] = {"textIPAddr", "textSubnetMask", "textGaytway"};
        for (int r = 0; r < 3; ++r) {
            grid->addWidget(new QLabel(labels[r], frame), r, 0);
            for (int o = 0; o < 4; ++o) {
                auto *box = new KeypadBox(frame);
                // Both adapters share one array of eight per row, adapter 0 in elements 0 to 3 and
                // adapter 1 in 4 to 7. Adapter 1, octet 2 gives 1 * 4 + 2 = 6, so its address box
                // is textIPAddr_6.
                const int element = a * 4 + o;
                box->setObjectName(QString("%1_%2").arg(names[r]).arg(element));
                (*rows[r])[static_cast<std::size_t>(element)] = box;
                grid->addWidget(box, r, 1 + o);
            }
        }
        auto *clear = new QPushButton("Clear", frame);
        clear->setObjectName(QString("ButGaytewayClear_%1").arg(a));
        ButGaytewayClear[static_cast<std::size_t>(a)] = clear;
        grid->addWidget(clear, 2, 5);
        ethernet->addWidget(frame);
    }

    ApplyButton = new QPushButton("Apply", this);
    ApplyButton->setObjectName("ApplyButton");
    butExit = new QPushButton("Exit", this);
    butExit->setObjectName("butExit");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ApplyButton);
    buttons->addWidget(butExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frmActive);
    layout->addWidget(frmGPIB);
    layout->addWidget(frmEthernet);
    layout->addLayout(buttons);

    // Load: the interface parts from ActiveIf, the values, the adapters.
    const std::string &active = state_.remote.ActiveIf;
    // The button's caption is also the state that ToggleInterface compares. For any other ActiveIf
    // it keeps "Ether", which matches neither branch there, so a click changes nothing.
    if (active == "Ethernet") {
        CommInterface->setText("Ethernet");
        SetParts(false, true);
    } else if (active == "GPIB") {
        CommInterface->setText("GPIB");
        SetParts(true, false);
    } else {
        SetParts(false, false);
    }
    frmConnector[1]->setEnabled(false);
    ButGaytewayClear[1]->setVisible(false);
    if (adapters_[0].identifier.empty() && adapters_[1].identifier.empty())
        frmActive->setVisible(false);
    textGPIB->SetStored(QString::number(state_.remote.GpibAddrTovik));
    texPortNumber->SetStored(QString::number(state_.remote.EtherPort));
    for (std::size_t a = 0; a < 2; ++a)
        for (std::size_t o = 0; o < 4; ++o) {
            const Adapter &ad = adapters_[a];
            textIPAddr[a * 4 + o]->SetStored(QString::number(ad.address[o]));
            textSubnetMask[a * 4 + o]->SetStored(QString::number(ad.mask[o]));
            textGaytway[a * 4 + o]->SetStored(OctetText(ad.gateway[o]));
        }
    for (std::size_t a = 0; a < 2; ++a) {
        const Adapter &ad = adapters_[a];
        if (!ad.connectionName.empty())
            frmConnector[a]->setTitle(QString::fromStdString(ad.connectionName) + (ad.dhcp ? "(DHCP)" : ""));
    }

    // The keypad per box.
    connect(textGPIB, &KeypadBox::Activated, this, [this] {
        AskKeypad(textGPIB, "GPIB", 1, 30, 2,
                  [this](const std::string &v) { state_.remote.GpibAddrTovik = std::atoi(v.c_str()); });
    });
    connect(texPortNumber, &KeypadBox::Activated, this, [this] {
        AskKeypad(texPortNumber, "Port", 1024, 5001, 4,
                  [this](const std::string &v) { state_.remote.EtherPort = std::atoi(v.c_str()); });
    });
    for (std::size_t e = 0; e < 8; ++e) {
        // Reverses the a * 4 + o numbering: e = 6 gives adapter 1, octet 2. The slots keep ad as a
        // reference into the member adapters_, so the table's elements must stay in place while
        // the dialog lives.
        Adapter &ad = adapters_[e / 4];
        const std::size_t o = e % 4;
        connect(textIPAddr[e], &KeypadBox::Activated, this, [this, e, o, &ad] {
            // The first octet of adapter 0's address is held to 1 to 223; the other address octets
            // may be 0 to 255.
            AskKeypad(textIPAddr[e], "IP Address", e == 0 ? 1 : 0, e == 0 ? 223 : 255, 3,
                      [&ad, o](const std::string &v) { ad.address[o] = std::atoi(v.c_str()); });
        });
        connect(textSubnetMask[e], &KeypadBox::Activated, this, [this, e, o, &ad] {
            AskKeypad(textSubnetMask[e], "Subnet Mask", 0, 255, 3,
                      [&ad, o](const std::string &v) { ad.mask[o] = std::atoi(v.c_str()); });
        });
        connect(textGaytway[e], &KeypadBox::Activated, this, [this, e, o, &ad] {
            AskKeypad(textGaytway[e], "Gateway", 0, 255, 3, [&ad, o](const std::string &v) {
                ad.gateway[o] = v.empty() ? kEmptyOctet : std::atoi(v.c_str());
            });
        });
    }
    connect(ButGaytewayClear[0], &QPushButton::clicked, this, &FrmRemote::ClearGateway);
    connect(CommInterface, &QPushButton::clicked, this, &FrmRemote::ToggleInterface);
    connect(butExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ApplyButton, &QPushButton::clicked, this, &FrmRemote::Apply);

    // rfind from position 0 tests only the start of the text, and the prefix's closing dot keeps a
    // third octet such as 10 or 100 from matching. The break limits this to one message for both
    // adapters.
    for (std::size_t a = 0; a < 2; ++a)
        if (adapters_[a].addressText.rfind("192.168.1.", 0) == 0 && !adapters_[a].identifier.empty()) {
            ShowErrorDialog("0x01003");
            break;
        }
}

// Qt keeps a child disabled while its parent is, so the boxes need frmEthernet and their connector
// frame enabled as well as their own flag.
void FrmRemote::SetParts(bool gpib, bool ethernet)
{
    frmGPIB->setEnabled(gpib);
    frmEthernet->setEnabled(ethernet);
    frmConnector[0]->setEnabled(ethernet);
    texPortNumber->setEnabled(ethernet);
    portLabel_->setEnabled(ethernet);
    // The second adapter is shown only; a DHCP adapter's boxes are the system's.
    frmConnector[1]->setEnabled(false);
    const bool editable = ethernet && !adapters_[0].dhcp;
    for (std::size_t o = 0; o < 4; ++o) {
        textIPAddr[o]->setEnabled(editable);
        textSubnetMask[o]->setEnabled(editable);
        textGaytway[o]->setEnabled(editable);
    }
    ButGaytewayClear[0]->setEnabled(editable);
}

// Stores whatever request.value holds when the keypad returns, however it was left. A runner must
// therefore finish before it returns and leave the old text there if nothing is to change. The
// limits are only passed on, not checked here.
void FrmRemote::AskKeypad(KeypadBox *box, const char *title, double minimum, double maximum, int digits,
                          const std::function<void(const std::string &)> &store)
{
    KeypadRequest request;
    request.minimum = minimum;
    request.maximum = maximum;
    request.value = box->text().toStdString();
    request.title = title;
    request.digits = digits;
    request.mode = KeypadMode::Decimal;
    keypad_(request);
    box->SetStored(QString::fromStdString(request.value));
    store(request.value);
}

// Changes state_ at once; the settings file follows only when Apply writes it.
void FrmRemote::ToggleInterface()
{
    if (CommInterface->text() == "Ethernet") {
        CommInterface->setText("GPIB");
        SetParts(true, false);
        state_.remote.ActiveIf = "GPIB";
    } else if (CommInterface->text() == "GPIB") {
        CommInterface->setText("Ethernet");
        SetParts(false, true);
        state_.remote.ActiveIf = "Ethernet";
    }
}

void FrmRemote::ClearGateway()
{
    // Box and field are emptied together, since Joined reads the box and blnExecRMT_Adapter is
    // given the field.
    for (std::size_t o = 0; o < 4; ++o) {
        textGaytway[o]->SetStored(QString());
        adapters_[0].gateway[o] = kEmptyOctet;
    }
}

// Works from the box texts, not from adapters_. Adapter 1 uses boxes 4 to 7, and four empty
// gateway boxes give "...".
std::string FrmRemote::Joined(const std::array<KeypadBox *, 8> &boxes, int adapter) const
{
    std::string out;
    for (int o = 0; o < 4; ++o) {
        if (o != 0)
            out += ".";
        out += boxes[static_cast<std::size_t>(adapter * 4 + o)]->text().toStdString();
    }
    return out;
}

void FrmRemote::Apply()
{
    QPushButton *controls[] = {ApplyButton, butExit, CommInterface, ButGaytewayClear[0], ButGaytewayClear[1]};
    bool states[5];
    for (std::size_t n = 0; n < 5; ++n) {
        // Remembered because a control may already be disabled, as Clear is for a DHCP adapter,
        // and has to come back that way.
        states[n] = controls[n]->isEnabled();
        controls[n]->setEnabled(false);
    }
    // The checks and writes sit in a lambda so that an early return still reaches the code below
    // that enables the controls again.
    [&] {
        const std::string gpib = textGPIB->text().toStdString();
        // A value such as 31 puts the focus on the box and ends here, before anything is written.
        if (!IsDigitText(gpib) || !InRange(std::atof(gpib.c_str()), 1, 30)) {
            textGPIB->setFocus();
            return;
        }
        // All checks come before the first write, so a refused second adapter leaves the first
        // unwritten too. A missing identifier ends the loop: adapter 1 is checked only when
        // adapter 0 is there.
        for (int a = 0; a < 2; ++a) {
            if (adapters_[static_cast<std::size_t>(a)].identifier.empty())
                break;
            if (adapters_[static_cast<std::size_t>(a)].dhcp)
                continue;
            if (!blnChkRMT_Adapter(Joined(textIPAddr, a), Joined(textSubnetMask, a), Joined(textGaytway, a)))
                return;
        }
        blnExecRMT_Adapter(adapters_);
        subWriteRemoteCntFile(state_, folder_);
    }();
    for (std::size_t n = 0; n < 5; ++n)
        controls[n]->setEnabled(states[n]);
    ApplyButton->setEnabled(true);
    butExit->setEnabled(true);
}

} // namespace delvoran
