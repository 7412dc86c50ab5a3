/*
 * Puts the alarm and buzzer objects on screen with Qt Widgets and registers the functions that
 * make those windows for the whole process. The alarm window owns no alarm data: it reads rows
 * from the dialog object it is given, passes Clear back to it, and leaves a refresh callback there
 * for as long as it lives. The buzzer window goes the other way, with calls from other threads
 * queued to the thread its dialog belongs to. Both entry points first check for an application
 * object, since no widget can be made without one.
 */
#include "QvAlarmWindows.h"

#include "CQvButtons.h"
#include "CQvBzBuzzerTestDlg.h"
#include "CQvDialog.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

namespace
{

constexpr int kOkId = 1;
constexpr int kClearId = 4191;
constexpr int kListId = 4149;
constexpr QSize kButtonSize(105, 35);
// 259 x 131 dialog units of "Arial" 10, in pixels.
constexpr QSize kDialogSize(518, 262);

// Items are made the first time a row is seen, and later calls rewrite only the time column, so a
// refresh leaves the labels and the item objects in place.
void Fill(QTableWidget *list, const CQvErErrorDlg &dialog)
{
    const auto &rows = dialog.GetRows();
    list->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i);
        if (list->item(r, 0) == nullptr) {
            list->setItem(r, 0, new QTableWidgetItem(QString::fromUtf8(rows[i].label)));
            list->setItem(r, 1, new QTableWidgetItem());
        }
        list->item(r, 1)->setText(QString::fromStdString(rows[i].time));
    }
}

// The buzzer's test window over CQvBzBuzzerTestDlg: the tone messages come
// from the buzzer's thread and are handled on the window's own thread.
class TestWindow : public IQvBzTestWindow
{
  public:
    // The dialog belongs to the thread that runs this constructor, which must be the Qt
    // application's thread; the calls below are delivered there.
    TestWindow() : dialog_(new CQvBzBuzzerTestDlg) {}
    ~TestWindow() override { delete dialog_.data(); }
    void Show(bool visible) override
    {
        // The closure keeps its own guarded pointer instead of this, so a queued call does not
        // depend on the TestWindow still being there. On the dialog's own thread the call runs at
        // once, otherwise it is queued.
        QPointer<CQvBzBuzzerTestDlg> dialog = dialog_;
        QMetaObject::invokeMethod(dialog_.data(), [dialog, visible] {
            if (dialog)
                dialog->setVisible(visible);
        });
    }
    void PostTone(WPARAM on, LPARAM frequency) override
    {
        QPointer<CQvBzBuzzerTestDlg> dialog = dialog_;
        // Both values are copied into the closure, so several queued tones each keep their own
        // frequency and are handled in the order they were posted.
        QMetaObject::invokeMethod(dialog_.data(), [dialog, on, frequency] {
            if (dialog)
                dialog->OnToneMessage(on, frequency);
        });
    }

  private:
    QPointer<CQvBzBuzzerTestDlg> dialog_;
};

// The "System Alarm" dialog (template 4001) on the control library's dialog:
// OK (1) and Clear (4191) as panel buttons, the list (4149) with its two
// columns; the focus list OK, Clear, list.
class CQvErErrorDlgWindow : public CQvDialog
{
  public:
    CQvErErrorDlgWindow(CQvErErrorDlg &dialog, QWidget *parent)
        : CQvDialog(kTemplateId, parent), m_dialog(dialog), m_ok(new CQvPanelButton(0, this)),
          m_clear(new CQvPanelButton(0, this)), m_list(new QTableWidget(0, 2, this))
    {
        const QColor face = QApplication::palette().color(QPalette::Button);
        // Packs the colour with red in the lowest byte: red 1, green 2 and blue 3 give 0x030201.
        BackColor1 = BackColor2 =
            static_cast<uint32_t>(face.red() | (face.green() << 8) | (face.blue() << 16));
        setObjectName(QStringLiteral("SystemAlarm"));
        resize(kDialogSize);
        setFont(QFont(QStringLiteral("Arial"), 10));
        m_ok->setText(QStringLiteral("OK"));
        m_ok->setObjectName(QString::number(kOkId));
        m_clear->setText(QStringLiteral("Clear"));
        m_clear->setObjectName(QString::number(kClearId));
        m_ok->setGeometry(10, 10, 80, 28);
        m_clear->setGeometry(100, 10, 80, 28);
        m_list->setObjectName(QString::number(kListId));
        m_list->setGeometry(10, 54, kDialogSize.width() - 20, kDialogSize.height() - 64);
        QObject::connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
        QObject::connect(m_clear, &QPushButton::clicked, this, [this] { m_dialog.OnClear(); });
    }
    // The refresh callback holds this, and the dialog object outlives the window, so it must be
    // dropped here or the next check would call into a destroyed window.
    ~CQvErErrorDlgWindow() override { m_dialog.SetRefresh({}); }

  protected:
    void OnInitDialog() override
    {
        CQvDialog::OnInitDialog();
        UseFocusList = 1;
        FocusList = {m_ok, m_clear, m_list};
        SetTitle(QString::fromUtf8(CQvErErrorDlg::kTitle));
        setWindowTitle(Title);
        // Both buttons 105 x 35, keeping their top-left corners.
        for (QPushButton *b : {static_cast<QPushButton *>(m_ok), static_cast<QPushButton *>(m_clear)})
            b->setGeometry(QRect(b->pos(), kButtonSize));
        // clear() removes the header items too, so the column titles have to be set after it.
        m_list->clear();
        m_list->setRowCount(0);
        m_list->setHorizontalHeaderLabels({QString::fromUtf8(CQvErErrorDlg::ColumnTitle(0)),
                                           QString::fromUtf8(CQvErErrorDlg::ColumnTitle(1))});
        m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
        m_list->verticalHeader()->hide();
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_list->setShowGrid(true);
        const int width = m_list->viewport()->width();
        // Multiplying before dividing loses less than a pixel: 2 fifths of 498 are 996 / 5 = 199.
        m_list->setColumnWidth(0, width * CQvErErrorDlg::ColumnFifths(0) / 5);
        m_list->setColumnWidth(1, width * CQvErErrorDlg::ColumnFifths(1) / 5);
        // From here on a check made while the window is open updates the times; the Fill that
        // follows shows the rows as they stand now.
        m_dialog.SetRefresh([this] { Fill(m_list, m_dialog); });
        Fill(m_list, m_dialog);
    }

  private:
    static constexpr uint32_t kTemplateId = 4001;
    CQvErErrorDlg &m_dialog;
    CQvPanelButton *m_ok;
    CQvPanelButton *m_clear;
    QTableWidget *m_list;
};

} // namespace

void QvErRunErrorDlgWindow(CQvErErrorDlg &dialog, HWND)
{
    if (QApplication::instance() == nullptr)
        return;
    // The window lives on the stack for the length of the modal loop, so its refresh callback is
    // gone again before the caller continues.
    CQvErErrorDlgWindow window(dialog, nullptr);
    window.DoModal();
}

std::unique_ptr<IQvBzTestWindow> QvBzMakeTestWindow()
{
    if (QApplication::instance() == nullptr)
        return nullptr;
    return std::make_unique<TestWindow>();
}

void QvInstallAlarmWindows()
{
    QvErSetErrorDlgRunner(&QvErRunErrorDlgWindow);
    CQvBzBuzzerMng::SetTestWindowFactory(&QvBzMakeTestWindow);
}
