/*
 * Shows the installer version, serial number and running time in a modal dialog. The constructor
 * creates the labels and the OK button; OnInitDialog fills them through the three Read functions,
 * so the values are read when the dialog is run.
 */
#include "CQvVersionDlg.h"

#include "CQvButtons.h"
#include "QvFactDialog.h"
#include "QvInstallInfo.h"

#include "port/paths.h"

#include <QLabel>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>

namespace
{

constexpr QSize kVersionDialogSize(360, 190);
constexpr const char *kNoSerialNumber = "----------";

// The tick count of one running-time record (10-minute ticks), 0 when the
// file cannot be read, is short or its check byte does not match.
uint32_t RunningTicks(const char *systemPath)
{
    std::ifstream in(port::nativePath(systemPath), std::ios::binary);
    std::array<unsigned char, 5> bytes{};
    if (!in.read(reinterpret_cast<char *>(bytes.data()), bytes.size()))
        return 0;
    // The check byte is the low byte of the sum of the four count bytes. Bytes 10, 1, 0, 0 need a
    // check byte of 11 and give, lowest byte first, 10 + 256 = 266 ticks.
    const unsigned sum = bytes[0] + bytes[1] + bytes[2] + bytes[3];
    if ((sum & 0xFFu) != bytes[4])
        return 0;
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

} // namespace

CQvVersionDlg::CQvVersionDlg(QWidget *parent) : CQvDialog(IDD_VERSION, parent)
{
    QvSetUpFactDialog(*this, kVersionDialogSize);

    const char *labels[] = {"Installer Version", "Serial Number", "Running Timer"};
    const uint32_t ids[] = {IDC_VERSION_INSTALLER, IDC_VERSION_SERIAL, IDC_VERSION_RUNNING};
    QLabel *fields[3] = {};
    for (int i = 0; i < 3; ++i) {
        // The lines start at 36, 64 and 92. A value field runs from 150 to 344, which leaves the
        // same 16 pixel margin as on the left.
        const int top = 36 + i * 28;
        QvFactText(labels[i], QRect(16, top, 130, 22), this);
        fields[i] = QvFactText(QString(), QRect(150, top, kVersionDialogSize.width() - 166, 22), this);
        fields[i]->setObjectName(QString::number(ids[i]));
    }
    m_installer = fields[0];
    m_serial = fields[1];
    m_running = fields[2];

    m_ok = QvFactOkButton(*this);
}

CQvVersionDlg::~CQvVersionDlg() = default;

QString CQvVersionDlg::ReadInstallerVersion()
{
    return QString::fromStdString(QvInstallerVersion());
}

QString CQvVersionDlg::ReadSerialNumber()
{
    const std::string serial = QvSerialNumber();
    return serial.empty() ? QString(kNoSerialNumber) : QString::fromStdString(serial);
}

QString CQvVersionDlg::ReadRunningTime()
{
    uint32_t ticks = RunningTicks("C:\\Plimsk1.dat");
    // The larger count wins, so one unreadable record, which counts as 0, does not hide the other.
    // Six ticks make an hour: 266 gives "44 hour 20 minutes", and two failed reads give "0 hour 0
    // minutes".
    ticks = std::max(ticks, RunningTicks("C:\\Plimsk2.dat"));
    return QString::asprintf("%d hour %d minutes", static_cast<int>(ticks / 6),
                             static_cast<int>(ticks % 6) * 10);
}

void CQvVersionDlg::OnInitDialog()
{
    CQvDialog::OnInitDialog();
    UseFocusList = 1;
    FocusList = {m_ok};
    SetTitle(QStringLiteral("Version"));
    QvSizeFactOkButton(*m_ok);
    m_installer->setText(ReadInstallerVersion());
    m_serial->setText(ReadSerialNumber());
    m_running->setText(ReadRunningTime());
}

void ShowVersionDialog()
{
    // The dialog lives on the stack with no parent, and DoModal has to return before it is
    // destroyed.
    CQvVersionDlg dialog(nullptr);
    dialog.DoModal();
}
