#include "CQvUnitCheckDlg.h"

#include "CQvButtons.h"
#include "QvFactDialog.h"

#include <QLabel>
#include <QPainter>

namespace
{

constexpr QSize kDialogSize(600, 360);
constexpr int kHeadingTop = 32;
constexpr int kColumnTop = 104;
constexpr int kColumnHeadingHeight = 20;
constexpr int kFieldTop = kColumnTop + kColumnHeadingHeight + 4;
constexpr int kFieldHeight = 170;

// The columns left to right: heading, left edge, width, field id.
struct Column {
    const char *heading;
    int left;
    int width;
    uint32_t field;
};
constexpr Column kColumns[] = {{"Program", 12, 250, IDC_UNIT_CHECK_PROGRAM},
                               {"Unit ID", 266, 90, IDC_UNIT_CHECK_UNIT},
                               {"Expected", 360, 110, IDC_UNIT_CHECK_EXPECTED},
                               {"Installed", 474, 110, IDC_UNIT_CHECK_INSTALLED}};

} // namespace

CQvUnitCheckDlg::CQvUnitCheckDlg(QWidget *parent) : CQvDialog(IDD_UNIT_CHECK, parent)
{
    QvSetUpFactDialog(*this, kDialogSize);

    QLabel *heading = QvFactText("Version Mismatch", QRect(12, kHeadingTop, 300, 20), this);
    heading->setObjectName(QString::number(IDC_UNIT_CHECK_HEADING));
    QvFactText("A Version of Main Application and Firmware or FPGA object is mismatched.",
               QRect(12, kHeadingTop + 24, kDialogSize.width() - 24, 20), this);
    QvFactText("Install newly object.", QRect(12, kHeadingTop + 44, kDialogSize.width() - 24, 20), this);

    for (const Column &column : kColumns) {
        QvFactText(column.heading, QRect(column.left, kColumnTop, column.width, kColumnHeadingHeight), this);
        QLabel *field =
            QvFactText(QString(), QRect(column.left, kFieldTop, column.width, kFieldHeight), this);
        field->setObjectName(QString::number(column.field));
        const bool right =
            column.field == IDC_UNIT_CHECK_EXPECTED || column.field == IDC_UNIT_CHECK_INSTALLED;
        field->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        switch (column.field) {
        case IDC_UNIT_CHECK_PROGRAM:
            m_program = field;
            break;
        case IDC_UNIT_CHECK_UNIT:
            m_unit = field;
            break;
        case IDC_UNIT_CHECK_EXPECTED:
            m_expected = field;
            break;
        default:
            m_installed = field;
            break;
        }
    }

    m_ok = QvFactOkButton(*this);
}

CQvUnitCheckDlg::~CQvUnitCheckDlg() = default;

void CQvUnitCheckDlg::OnInitDialog()
{
    CQvDialog::OnInitDialog();
    UseFocusList = 1;
    FocusList = {m_ok};
    SetTitle(QStringLiteral("Version Check"));
    QvSizeFactOkButton(*m_ok);

    // One line per row in each column, so that the rows line up.
    QString program, expected, installed, unit;
    for (const QvUnitCheckRow &row : m_rows) {
        program += row.program + '\n';
        expected += row.expected + '\n';
        installed += row.installed + '\n';
        unit += row.unit + '\n';
    }
    m_program->setText(program);
    m_expected->setText(expected);
    m_installed->setText(installed);
    m_unit->setText(unit);
}

void CQvUnitCheckDlg::paintEvent(QPaintEvent *event)
{
    CQvDialog::paintEvent(event);
    // Thin lines between the column headings and one under them.
    QPainter painter(this);
    painter.setPen(QPen(QColor(0, 0, 0), 1));
    const int bottom = kColumnTop + kColumnHeadingHeight;
    painter.drawLine(kColumns[0].left, bottom, kColumns[3].left + kColumns[3].width, bottom);
    for (std::size_t i = 1; i < std::size(kColumns); ++i) {
        const int x = kColumns[i].left - 2;
        painter.drawLine(x, kColumnTop, x, bottom);
    }
}
