/*
 * Shows a warning table with one row per check entry above a single OK button. The constructor
 * builds the list, fills it and places both controls by fixed pixel positions. Text columns hold
 * display strings, while the two flag columns hold only an integer under Qt::UserRole. RowDelegate
 * reads that integer back when it paints and asks FlagImage for the matching picture, which is cut
 * from a strip drawn in code rather than loaded. OnInitDialog picks the background colour before
 * the base class does its own setup.
 */
#include "CQvApModuleCheckDlg.h"

#include "CQvButtons.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPalette>
#include <QStyledItemDelegate>

namespace
{

constexpr int kOkWidth = 105;
constexpr int kOkHeight = 35;
constexpr int kImageSize = 16;
constexpr int kDialogWidth = 470;
constexpr int kDialogHeight = 240;
constexpr int kMargin = 10;

struct Column {
    const char *text;
    int width;
};
constexpr Column kColumns[] = {{"Module", 110},
                               {"Expected SW Version", 120},
                               {"Installed SW Version", 120},
                               {"FPGA", 50},
                               {"Option", 50}};

// The bitmap of the image list: two 16-pixel images side by side on the
// transparent magenta, a red cross (0) and a green tick (1).
QImage ImageStrip()
{
    QImage strip(2 * kImageSize, kImageSize, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    QPainter p(&strip);
    // Blended edge pixels would be neither pure magenta nor pure pen colour, and StripImage
    // removes only exact magenta, so they would stay as a pink fringe.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(200, 0, 0), 2));
    p.drawLine(3, 3, 12, 12);
    p.drawLine(12, 3, 3, 12);
    p.setPen(QPen(QColor(0, 160, 0), 2));
    // The tick is drawn in strip coordinates: x runs from 18 to 29, inside the second image's 16
    // to 31.
    p.drawLine(kImageSize + 2, 8, kImageSize + 6, 12);
    p.drawLine(kImageSize + 6, 12, kImageSize + 13, 3);
    return strip;
}

// One image of the strip with its magenta made transparent.
QImage StripImage(int index)
{
    // Drawn once on first use; later calls only copy their 16 pixels from it.
    static const QImage strip = ImageStrip();
    // Index 1 copies x 16 to 31. The conversion to ARGB32 is needed because RGB32 cannot store the
    // zero alpha written below.
    QImage image =
        strip.copy(index * kImageSize, 0, kImageSize, kImageSize).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(255, 0, 255))
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
}

// Owner drawing of the rows: text single-line and vertically centred, the
// flag images centred in their cells, grid lines, and the selected row
// highlighted only while the list has the focus.
class RowDelegate : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QWidget *list = option.widget;
        // Without a widget there is no focus to ask for, so the row is then painted as unselected.
        const bool selected = (option.state & QStyle::State_Selected) && list != nullptr && list->hasFocus();
        const QPalette &palette = option.palette;
        painter->save();
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        // Relies on the flag columns being the last ones in the enum: 3 and 4 get an image, 0 to 2
        // get text.
        if (index.column() >= QVMC_COLUMN_FPGA) {
            const QImage image = CQvApModuleCheckDlg::FlagImage(index.data(Qt::UserRole).toInt());
            // In a cell 50 pixels wide the image starts (50 - 16) / 2 = 17 pixels from the left
            // edge.
            const QPoint at(option.rect.x() + (option.rect.width() - image.width()) / 2,
                            option.rect.y() + (option.rect.height() - image.height()) / 2);
            painter->drawImage(at, image);
        } else {
            painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
            const QRect text = option.rect.adjusted(3, 0, -3, 0);
            painter->drawText(
                text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                option.fontMetrics.elidedText(index.data().toString(), Qt::ElideNone, text.width()));
        }
        // Only the bottom and right edges are drawn, since the neighbouring cells supply the other
        // two.
        painter->setPen(palette.mid().color());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // At least 18 pixels, so a 16-pixel image keeps one free pixel above and below even with a
        // small font.
        size.setHeight(std::max(size.height(), kImageSize + 2));
        return size;
    }
};

} // namespace

QImage CQvApModuleCheckDlg::FlagImage(int32_t flag)
{
    // Any nonzero value, negative ones included, counts as set.
    return StripImage(flag != 0 ? 1 : 0);
}

CQvApModuleCheckDlg::CQvApModuleCheckDlg(const std::vector<QvModuleCheckEntry> &entries,
                                         const std::vector<std::string> &titles, QWidget *parent)
    : CQvDialog(IDD_MODULE_CHECK, parent)
{
    setWindowTitle("Warning");
    resize(kDialogWidth, kDialogHeight);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QString::number(IDC_MODULE_CHECK_LIST));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformRowHeights(true);
    m_list->setIconSize(QSize(kImageSize, kImageSize));
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // deleted.
    m_list->setItemDelegate(new RowDelegate(m_list));
    m_list->setColumnCount(static_cast<int>(std::size(kColumns)));
    QStringList headers;
    for (const Column &column : kColumns)
        headers << column.text;
    m_list->setHeaderLabels(headers);
    for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c) {
        m_list->setColumnWidth(c, kColumns[c].width);
        m_list->headerItem()->setTextAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The column widths add up to 450, the same as the list's width, and the last column keeps its
    // 50.
    m_list->header()->setStretchLastSection(false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const QvModuleCheckEntry &entry = entries[i];
        auto *row = new QTreeWidgetItem(m_list);
        // With fewer titles than entries the row still appears, with an empty module cell.
        row->setText(QVMC_COLUMN_MODULE,
                     QString::fromStdString(i < titles.size() ? titles[i] : std::string()));
        row->setText(QVMC_COLUMN_EXPECTED, QString::fromStdString(entry.expectedVersion));
        row->setText(QVMC_COLUMN_INSTALLED, QString::fromStdString(entry.installedVersion));
        row->setData(QVMC_COLUMN_FPGA, Qt::UserRole, entry.fpgaFlag);
        row->setData(QVMC_COLUMN_OPTION, Qt::UserRole, entry.optionFlag);
    }
    // The list is 240 - 30 - 35 = 175 high and ends at y 185, which leaves one margin before the
    // button at y 195.
    m_list->setGeometry(kMargin, kMargin, kDialogWidth - 2 * kMargin,
                        kDialogHeight - 3 * kMargin - kOkHeight);

    m_ok = new CQvPanelButton(0, this);
    m_ok->setText("OK");
    m_ok->setGeometry((kDialogWidth - kOkWidth) / 2, kDialogHeight - kMargin - kOkHeight, kOkWidth,
                      kOkHeight);
    QObject::connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    FocusList = {m_list, m_ok};
    UseFocusList = 1;
}

void CQvApModuleCheckDlg::OnInitDialog()
{
    // The system button-face colour as the background.
    const QColor face = QApplication::palette().color(QPalette::Button);
    // Red goes in the low byte and blue in the third: red 1, green 2, blue 3 gives 0x030201. Both
    // colours are set before the base call so that it already finds them.
    BackColor1 = BackColor2 = static_cast<uint32_t>(face.red() | (face.green() << 8) | (face.blue() << 16));
    CQvDialog::OnInitDialog();
}
