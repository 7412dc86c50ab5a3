/*
 * Shows and edits a local copy of the transceiver table. The constructor reads the image from the
 * library, marks it as loaded and draws it; a change of configuration or of the factory/current
 * choice only redraws from that copy. Initialize alters the copy, and Write alone hands it back to
 * the library, so closing the dialog any other way drops the changes.
 */
#include "FrmTransceiver.h"

#include "FrmChousei.h"
#include "SuLibrary.h"

#include "port/msgbox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace delvoran
{

namespace
{
constexpr int kTwipsPerPixel = 15;
} // namespace

FrmTransceiver::FrmTransceiver(QWidget *parent) : QDialog(parent)
{
    setObjectName("frmTransceiver");
    setWindowTitle("Transceiver Factory Configuration");

    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    // The list position is used later as the index into kTransceiverConfigs, so the entries have
    // to stay in table order.
    for (int c = 0; c < kOfferedConfigs; ++c)
        Combo1->addItem(kTransceiverConfigs[static_cast<std::size_t>(c)].text);
    Option1[0] = new QRadioButton("Factory", this);
    Option1[1] = new QRadioButton("Current", this);
    Option1[0]->setObjectName("Option1_0");
    Option1[1]->setObjectName("Option1_1");
    TransList = new QTreeWidget(this);
    TransList->setObjectName("TransList");
    TransList->setRootIsDecorated(false);
    TransList->setSelectionMode(QAbstractItemView::NoSelection);
    comInit = new QPushButton("Initialize", this);
    comInit->setObjectName("comInit");
    comExit = new QPushButton("Write", this);
    comExit->setObjectName("comExit");
    commReset = new QPushButton("Reset", this);
    commReset->setObjectName("commReset");
    commReset->hide();
    // Buttons in a dialog are auto-default otherwise, and Enter could then set off Initialize or
    // Write by accident.
    for (QPushButton *b : {comInit, comExit, commReset})
        b->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(Combo1, 1);
    top->addWidget(Option1[0]);
    top->addWidget(Option1[1]);
    auto *headings = new QHBoxLayout;
    // Over the transmit columns and the receive one.
    headings->addSpacing((kLaneColumnTwips + 5) / kTwipsPerPixel);
    headings->addWidget(new QLabel("Pre Emphasis", this), 5, Qt::AlignHCenter);
    headings->addWidget(new QLabel("Equalizer", this), 1, Qt::AlignHCenter);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(commReset);
    buttons->addStretch();
    buttons->addWidget(comInit);
    buttons->addWidget(comExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(headings);
    layout->addWidget(TransList);
    layout->addLayout(buttons);

    // Loading: configuration 0, "Factory", the library's copy with word 0 := 1.
    Combo1->setCurrentIndex(0);
    Option1[0]->setChecked(true);
    // The image is read and marked before the first ShowTable, and the signals are connected after
    // it, so the settings above do not draw a table that is not loaded yet.
    Su().SuReadTranceiver(image_.data());
    MarkTransceiverLoaded(image_);
    ShowTable();

    connect(Combo1, &QComboBox::currentIndexChanged, this, &FrmTransceiver::ShowTable);
    for (QRadioButton *option : Option1)
        connect(option, &QRadioButton::clicked, this, &FrmTransceiver::ShowTable);
    connect(comInit, &QPushButton::clicked, this, &FrmTransceiver::Initialize);
    connect(comExit, &QPushButton::clicked, this, &FrmTransceiver::Write);
    connect(commReset, &QPushButton::clicked, this, &FrmTransceiver::OpenConsole);
}

void FrmTransceiver::ShowTable()
{
    // Columns, headings and rows are built anew on each call, so a redraw leaves nothing of the
    // previous configuration behind.
    TransList->clear();
    QStringList titles{"Lane"};
    std::vector<int> widths{kLaneColumnTwips};
    for (const TransceiverColumn &c : kTransceiverColumns) {
        titles << c.title;
        widths.push_back(c.twips);
    }
    TransList->setColumnCount(static_cast<int>(titles.size()));
    TransList->setHeaderLabels(titles);
    int total = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        TransList->header()->resizeSection(static_cast<int>(i), widths[i] / kTwipsPerPixel);
        // Adding 5 before the division can round up where the section's own width rounds down: 880
        // twips give a section of 58 pixels but add 59 to the total.
        total += (widths[i] + 5) / kTwipsPerPixel;
    }

    // currentIndex is -1 when nothing is selected; row 0 is used then.
    const int config = std::max(0, Combo1->currentIndex());
    const bool factory = Option1[0]->isChecked();
    const int filled = kTransceiverConfigs[static_cast<std::size_t>(config)].lanes;
    // Each lane gets a row, but lanes from filled upwards show their number only.
    for (int lane = 0; lane < kLanes; ++lane) {
        QStringList cells{QString::number(lane)};
        if (lane < filled)
            for (const TransceiverColumn &c : kTransceiverColumns)
                cells << QString::number(TransceiverValue(image_, config, factory, c.parameter, lane));
        TransList->addTopLevelItem(new QTreeWidgetItem(cells));
    }
    // Without a usable size hint a row counts as 18 pixels; 48 / 15 adds 3, so the list gets 21
    // pixels a lane plus the header and 4.
    const int row = TransList->sizeHintForRow(0) > 0 ? TransList->sizeHintForRow(0) : 18;
    TransList->setFixedSize(total + 4, (row + 48 / kTwipsPerPixel) * kLanes +
                                           TransList->header()->sizeHint().height() + 4);
}

void FrmTransceiver::Initialize()
{
    if (port::messageBox(nullptr, "Current configuration will be overwritten by factory configuration",
                         "Delvoran", MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return;
    // Only image_ changes here; anything but OK above leaves it as it was.
    InitializeTransceiver(image_, std::max(0, Combo1->currentIndex()));
    ShowTable();
}

void FrmTransceiver::Write()
{
    Su().SuWriteTranceiver(image_.data());
    accept();
}

void FrmTransceiver::OpenConsole()
{
    // Runs modally over this dialog; image_ is not read again after it closes.
    FrmChousei console(this);
    console.exec();
}

} // namespace delvoran
