/*
 * Lets a maintainer edit the serial number, hardware version and MAC address, each held as text in
 * keypad boxes. Current() fills the boxes from the library and keeps the whole board record in
 * board_; a box's Activated signal goes through Ask() to the keypad and the answer comes back into
 * the box. Exit() turns the texts into values again and writes them only when every one has
 * passed. closing_ is set there alone, and until then closeEvent() refuses to close the form.
 */
#include "FrmHardwareset.h"

#include "FrmNumber1.h"
#include "SetupServices.h"
#include "SuLibrary.h"
#include "UnitData.h"

#include "port/msgbox.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace delvoran
{

namespace
{

// Shared by the read in Current() and the write in Exit(). Both go on as if the call had worked,
// so this must not return; that rests on EndProgram() ending the program.
[[noreturn]] void SerialNumberFail()
{
    port::messageBox(nullptr, "Serial Number fail", "Delvoran", MB_OK | MB_ICONSTOP);
    EndProgram(kEndFailure);
}

} // namespace

FrmHardwareset::FrmHardwareset(QWidget *parent) : QDialog(parent)
{
    setObjectName("frmHardwareset");
    setWindowTitle("Hardware Setting");
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
    // The default runner, the keypad form over this one. The boxes look keypad_ up at each use, so
    // SetKeypadRunner() also takes effect after construction.
    keypad_ = [this](KeypadRequest &request) { RunKeypad(request, this); };

    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Combo1->addItem("Orvelin");
    Text1 = new KeypadBox(this);
    Text1->setObjectName("Text1");
    Text1->setMaximumWidth(140);
    HardVersionText = new KeypadBox(this);
    HardVersionText->setObjectName("HardVersionText");
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel("Model Name", this), 0, 0);
    grid->addWidget(Combo1, 0, 1, 1, 6);
    grid->addWidget(new QLabel("Serial Number", this), 1, 0);
    grid->addWidget(Text1, 1, 1, 1, 6);
    grid->addWidget(new QLabel("Hardware Version", this), 2, 0);
    grid->addWidget(HardVersionText, 2, 1);
    grid->addWidget(new QLabel("MAC Address", this), 3, 0);
    // Byte i goes into column i + 1, so the six boxes fill columns 1 to 6. That is why the model
    // and serial boxes above span six columns.
    for (std::size_t i = 0; i < Text3.size(); ++i) {
        Text3[i] = new KeypadBox(this);
        Text3[i]->setObjectName(QString("Text3_%1").arg(i));
        grid->addWidget(Text3[i], 3, 1 + static_cast<int>(i));
    }
    // The search finds only boxes that already exist, so it has to come after the last one is
    // created.
    for (KeypadBox *box : findChildren<KeypadBox *>())
        box->SetTypingAllowed(true);

    ComCurrent = new QPushButton("Current", this);
    ComCurrent->setObjectName("ComCurrent");
    comExit = new QPushButton("Exit", this);
    comExit->setObjectName("comExit");
    // Buttons of a QDialog are auto-default, so Enter could otherwise press one of them, and Exit
    // writes to the unit.
    comExit->setAutoDefault(false);
    ComCurrent->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ComCurrent);
    buttons->addWidget(comExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(ComCurrent, &QPushButton::clicked, this, &FrmHardwareset::Current);
    connect(comExit, &QPushButton::clicked, this, &FrmHardwareset::Exit);
    // The limits travel as double, which holds a ten-digit number such as 6200000000 exactly. That
    // number is also where the keypad starts when the box is empty.
    connect(Text1, &KeypadBox::Activated, this, [this] {
        Ask(Text1, "Serial Number", static_cast<double>(kSerialMaximum), 10, KeypadMode::Decimal,
            "6200000000", false, static_cast<double>(kSerialMinimum));
    });
    connect(HardVersionText, &KeypadBox::Activated, this, [this] {
        Ask(HardVersionText, "Hardware Version", kHardwareVersionMaximum, 2, KeypadMode::Decimal, "0", true);
    });
    // The box is captured by value, so each connection keeps its own one after the loop has moved
    // on. A byte is at most 0xFF, hence two hexadecimal digits.
    for (KeypadBox *box : Text3)
        connect(box, &KeypadBox::Activated, this, [this, box] {
            Ask(box, "MAC Address Version", 0xFF, 2, KeypadMode::Hexadecimal, "0", true);
        });

    // Last, because it writes into the boxes made above.
    Current();
}

void FrmHardwareset::Current()
{
    const SuFunctions &su = Su();
    std::array<char, kSerialLength> serial{};
    if (su.SuReadSerialNumber(serial.data()) != 0)
        SerialNumberFail();
    Text1->SetStored(QString::fromLatin1(SerialText(serial).c_str()));
    // The whole record is kept, not just the version in dwInfo[1], because Exit() writes a whole
    // record back.
    su.SuReadBoardInfo(&board_);
    HardVersionText->SetStored(QString::number(board_.dwInfo[1]));
    std::array<uint8_t, kMacLength> mac{};
    su.SuReadMac(mac.data());
    for (std::size_t i = 0; i < Text3.size(); ++i)
        Text3[i]->SetStored(QString::fromStdString(MacByteText(mac[i])));
}

// The runner changes the request in place and returns nothing, so its value goes into the box
// however the keypad was left. If the box was empty and the runner changes nothing, the text of
// `empty` is stored.
void FrmHardwareset::Ask(KeypadBox *box, const char *title, double maximum, int digits, KeypadMode mode,
                         const char *empty, bool leadingZero, double minimum)
{
    KeypadRequest request;
    request.title = title;
    request.minimum = minimum;
    request.maximum = maximum;
    request.digits = digits;
    request.mode = mode;
    request.value = box->text().isEmpty() ? empty : box->text().toStdString();
    keypad_(request);
    const std::string value = leadingZero ? WithLeadingZero(request.value) : request.value;
    box->SetStored(QString::fromStdString(value));
}

bool FrmHardwareset::Exit()
{
    // Every box is checked before anything is written.
    const auto serial = SerialFromBox(Text1->text().toStdString());
    // The boxes are checked in the order serial number, version, MAC bytes, and the first bad one
    // gets the focus. Returning here leaves the unit's data untouched and the form open.
    if (!serial) {
        Text1->setFocus();
        return false;
    }
    const auto version = HardwareVersionFromBox(HardVersionText->text().toStdString());
    if (!version) {
        HardVersionText->setFocus();
        return false;
    }
    std::array<uint8_t, kMacLength> mac{};
    for (std::size_t i = 0; i < Text3.size(); ++i) {
        const auto byte = MacByteFromBox(Text3[i]->text().toStdString());
        if (!byte) {
            Text3[i]->setFocus();
            return false;
        }
        mac[i] = *byte;
    }
    const SuFunctions &su = Su();
    // Written first: a failure ends the program before the version and the MAC address are
    // written.
    if (su.SuWriteSerialNumber(serial->data()) != 0)
        SerialNumberFail();
    // Starts from the record Current() last read, so the fields other than dwInfo[1] go back with
    // the values they had.
    QVBOARDINFO board = board_;
    board.dwInfo[1] = *version;
    su.SuWriteBoardInfo(&board);
    su.SuWriteMac(mac.data());
    // Set before accept(), since closeEvent() refuses a close as long as it is false.
    closing_ = true;
    accept();
    return true;
}

// QDialog would take Escape as reject() and leave without the checks and writes of Exit(). Other
// keys keep their usual meaning.
void FrmHardwareset::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void FrmHardwareset::closeEvent(QCloseEvent *event)
{
    if (!closing_)
        event->ignore();
}

} // namespace delvoran
