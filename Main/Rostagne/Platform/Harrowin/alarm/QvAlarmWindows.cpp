#include "QvAlarmWindows.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

constexpr int kOkId = 1;
constexpr int kClearId = 4191;
constexpr int kListId = 4149;
constexpr QSize kButtonSize(105, 35);
// 259 x 131 dialog units of "Arial" 10, in pixels.
constexpr QSize kDialogSize(518, 262);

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

class TestWindow : public IQvBzTestWindow
{
  public:
    TestWindow() : label_(new QLabel(QStringLiteral("Off")))
    {
        label_->setWindowTitle(QStringLiteral("BuzzerTest"));
        label_->setMinimumSize(160, 40);
        label_->setAlignment(Qt::AlignCenter);
    }
    ~TestWindow() override { delete label_.data(); }
    void Show(bool visible) override
    {
        QPointer<QLabel> label = label_;
        QMetaObject::invokeMethod(label_.data(), [label, visible] {
            if (label)
                label->setVisible(visible);
        });
    }
    void PostTone(WPARAM on, LPARAM frequency) override
    {
        QPointer<QLabel> label = label_;
        const QString text = on != 0 ? QStringLiteral("On - %1 Hz").arg(static_cast<long long>(frequency))
                                     : QStringLiteral("Off");
        QMetaObject::invokeMethod(label_.data(), [label, text] {
            if (label)
                label->setText(text);
        });
    }

  private:
    QPointer<QLabel> label_;
};

} // namespace

void QvErRunErrorDlgWindow(CQvErErrorDlg &dialog, HWND)
{
    if (QApplication::instance() == nullptr)
        return;
    QDialog window;
    window.setObjectName(QStringLiteral("SystemAlarm"));
    window.setWindowTitle(QString::fromUtf8(CQvErErrorDlg::kTitle));
    window.resize(kDialogSize);
    window.setFont(QFont(QStringLiteral("Arial"), 10));

    auto *list = new QTableWidget(0, 2, &window);
    list->setObjectName(QString::number(kListId));
    list->setHorizontalHeaderLabels(
        {QString::fromUtf8(CQvErErrorDlg::ColumnTitle(0)), QString::fromUtf8(CQvErErrorDlg::ColumnTitle(1))});
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(true);

    auto *ok = new QPushButton(QStringLiteral("OK"), &window);
    ok->setObjectName(QString::number(kOkId));
    auto *clear = new QPushButton(QStringLiteral("Clear"), &window);
    clear->setObjectName(QString::number(kClearId));
    for (QPushButton *b : {ok, clear})
        b->setFixedSize(kButtonSize);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(clear);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(&window);
    layout->addLayout(buttons);
    layout->addWidget(list);
    // The focus list: OK, Clear, the list.
    QWidget::setTabOrder(ok, clear);
    QWidget::setTabOrder(clear, list);

    auto widths = [list] {
        const int width = list->viewport()->width();
        list->setColumnWidth(0, width * CQvErErrorDlg::ColumnFifths(0) / 5);
        list->setColumnWidth(1, width * CQvErErrorDlg::ColumnFifths(1) / 5);
    };
    dialog.SetRefresh([list, &dialog] { Fill(list, dialog); });
    Fill(list, dialog);
    QObject::connect(ok, &QPushButton::clicked, &window, &QDialog::accept);
    QObject::connect(clear, &QPushButton::clicked, &window, [&dialog] { dialog.OnClear(); });
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    widths();
    window.exec();
    dialog.SetRefresh({});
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
