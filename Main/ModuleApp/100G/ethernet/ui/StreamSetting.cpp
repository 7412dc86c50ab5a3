/*
 * Lets the user edit a channel's transmit streams: common settings at the top, one grid row per
 * stream, and buttons that act on one or several streams. InitControls imports the parameters into
 * the working copy FData and copies that to FBackup. An edit then runs through FetchInput, which
 * reads the linked controls into FData->Setting, FData->Update and UpdateDisplay; SyncToData
 * carries values the other way after a file load. Applying exports FData and lists the setting
 * groups to send, but a MAC resolve and the stream editor can send group 52 earlier. Closing
 * without OK therefore sends FBackup again, which has to be renewed after each successful apply.
 */
#include "ui/StreamSetting.h"

#include "app/EthernetParams.h"
#include "engine/ArpData.h"
#include "engine/StreamFiles.h"
#include "engine/StreamParams.h"
#include "framework/AppBase.h"
#include "framework/CommControl.h"
#include "framework/CommDef.h"
#include "framework/FolderUtil.h"
#include "framework/MeasControl.h"
#include "framework/ParamConv.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/SelectDialogs.h"
#include "ui/ArpResolve.h"
#include "ui/FrmMain.h"
#include "ui/StreamEntry.h"
#include "ui/StreamFlowID.h"

#include "AmIf.h"
#include "port/numfmt.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <vector>

#pragma weak AmIfBeginSaveFile
#pragma weak AmIfEndFile

namespace ethernet
{

using framework::ui::TParamLink;
using framework::ui::TParamLink_Int;
using framework::ui::TParamLink_List;
using framework::ui::TParamLink_Real;
using framework::ui::TQvPanelButton;

namespace
{

const char *const kControlQuestion = "Some stream control settings will be modified. Continue?";
const char *const kOutOfRange = "The stream control value is out of range";
const char *const kPingRunning = "Cannot execute \"MAC Resolve\", during \"Protocol Ping\" executing";

// Layout: a column of settings at the top, the grid below, the action
// buttons to its right and OK, Apply, Cancel at the right edge.
constexpr int kStreamSettingClientWidth = 1010;
constexpr int kStreamSettingClientHeight = 572;
// Left edge of the OK, Apply, Cancel column. FormCreate also takes the width of the action buttons
// from it, as they fill the room between the grid and this column.
constexpr int kPanelButtonLeft = 910;
constexpr int kStreamSettingGridTop = 168;
constexpr int kStreamSettingRowHeight = 22;
// The widths add up to 704 pixels. FormCreate sums them for the grid's width, so a wider column
// pushes the action buttons to the right and makes them narrower.
constexpr int kColumnWidths[TForm_StreamSetting::kColumnCount] = {44, 44, 110, 150, 220, 60, 76};
// The heading of column 3 stays empty here because UpdateDisplay writes the caption of the control
// unit button into it.
constexpr const char *kHeadings[TForm_StreamSetting::kColumnCount] = {"",     "No.",   "Size (byte)", "",
                                                                      "Name", "Error", "Flow ID"};
constexpr Qt::Alignment kAlignments[TForm_StreamSetting::kColumnCount] = {
    Qt::AlignLeft,    Qt::AlignRight,   Qt::AlignRight, Qt::AlignRight,
    Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignRight};

// Splits the units into two kinds by their place in TGapUnit, so the units from gtPerc to gtGbps
// must stay next to each other in that enumeration. LinkChanged and BtnEnableClick decide by this
// split whether the user is asked first.
bool IsRateUnit(int unit)
{
    return unit >= gtPerc && unit <= gtGbps;
}

// Runs over kStreamEntryCount entries, a separate constant from the kStreamCount behind the grid
// rows and the selection lists.
int EnabledCount(const TStreamData &data)
{
    int n = 0;
    for (int i = 0; i < kStreamEntryCount; ++i)
        n += data.Entry(i).Enabled ? 1 : 0;
    return n;
}

// Accepts both kinds of separator, so "a/b\c" gives "c". A path without a separator comes back
// whole, and one that ends in a separator gives an empty string.
std::string FileNameOnly(const std::string &path)
{
    const std::size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

QLabel *StreamSettingMakeLabel(QWidget *parent, const char *name, const char *text, int x, int y, int w)
{
    auto *l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, 24);
    return l;
}

// The object name is more than a label: Button() finds the widget by it, so a name changed in
// FormCreate must be changed at the lookups too. The parent widget owns the button and deletes it.
TQvPanelButton *StreamSettingMakeButton(QWidget *parent, const char *name, const char *caption, int x, int y,
                                        int w, int h = 32)
{
    auto *b = new TQvPanelButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(caption));
    b->setGeometry(x, y, w, h);
    return b;
}

QLineEdit *StreamSettingMakeEdit(QWidget *parent, const char *name, int x, int y, int w)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(x, y, w, 28);
    return e;
}

} // namespace

// Formats with the unit's own precision and then shortens a run of trailing zeros to a single one:
// "12.5000" becomes "12.50", and "100.000" becomes "100.0".
std::string FormatTotalRate(double rate, TGapUnit unit)
{
    const port::NumberFormat &nf = port::numberFormat();
    const TGapUnitInfo &info = GapUnitInfo[unit];
    std::string text = port::formatFixed(rate, info.Precision, nf.decimal_separator, nf.thousands_separator);
    // Without a decimal separator the zeros belong to the number itself; trimming would turn
    // "1000" into "10", so whole numbers are left as they are.
    if (text.find(nf.decimal_separator) != std::string::npos)
        while (text.size() >= 2 && text[text.size() - 1] == '0' && text[text.size() - 2] == '0')
            text.pop_back();
    return "Total: " + text + " " + info.UnitName;
}

// Scales the time up by 1000 until it reaches 1 or the units run out. 0.00025 s becomes 0.25 ms
// and then 250 us, shown as "250.000us". A time of zero takes all three steps and ends as
// "0.000ns".
std::string FormatTotalDuration(double seconds, double frames)
{
    static const char *const units[] = {"s", "ms", "us", "ns"};
    const port::NumberFormat &nf = port::numberFormat();
    double value = seconds;
    int step = 0;
    while (value < 1 && step < 3) {
        value *= 1000;
        ++step;
    }
    const std::string time =
        port::formatFixed(value, 3, nf.decimal_separator, nf.thousands_separator) + units[step];
    // Rounded before the plural is chosen, so that the word agrees with the printed number: 1.4
    // frames read "1 frame", 1.6 read "2 frames".
    const double count = std::round(frames);
    std::string text = port::formatFixed(count, 0, nf.decimal_separator, nf.thousands_separator) + " frame";
    if (count > 1)
        text += "s";
    return "Total " + time + ", " + text;
}

// Qt widgets need a QApplication; with a plain QCoreApplication, or no application object at all,
// the caller gets a null pointer instead of a dialog and must allow for it.
std::unique_ptr<framework::IFormDialog> StreamSettingDialog(TForm_100GMain &owner)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    return std::make_unique<TForm_StreamSetting>(owner);
}

// FArpResolveData points into the owner's resolve manager, so the owner has to outlive the dialog.
// No parameter is read at this stage; that is left to InitControls.
TForm_StreamSetting::TForm_StreamSetting(TForm_100GMain &owner)
    : TForm_DialogBase(owner), FArpResolveData(&owner.Ethernet().ArpResovleMng().Data())
{
    FormCreate(owner.Ethernet().StartupMode(), owner.Ethernet().FrameDef());
}

TForm_StreamSetting::~TForm_StreamSetting()
{
    // FormDestroy: the links go before the controls and the sets; the ARP
    // data is the window's.
    ParamLinks().Clear();
}

// Builds the controls once, without their values. InitControls and UpdateList later write into the
// grid items made here without testing them, so each cell has to be given its item.
void TForm_StreamSetting::FormCreate(int mode, const TFrameFormatDef *def)
{
    setObjectName("Form_StreamSetting");
    setWindowTitle("Stream");
    setFixedSize(kStreamSettingClientWidth, kStreamSettingClientHeight);
    for (TQvPanelButton *b : {CmdOK(), CmdApply(), CmdCancel()})
        b->move(kPanelButtonLeft, b->y());
    // OK marks the close as OK first; Apply also takes the new backup.
    disconnect(CmdOK(), &TQvPanelButton::OnClick, this, nullptr);
    // Removes whatever links the button's click to this dialog already. A connection left in place
    // would run beside the one made below, and a single click would be handled twice.
    disconnect(CmdApply(), &TQvPanelButton::OnClick, this, nullptr);
    connect(CmdOK(), &TQvPanelButton::OnClick, this, [this] { Guarded([this] { CmdOKClick(); }); });
    connect(CmdApply(), &TQvPanelButton::OnClick, this, [this] { Guarded([this] { CmdApplyClick(); }); });

    // Both sets are built with the same mode and frame definition, since they are copied into each
    // other: FData to FBackup when a state is kept, and back in FormClose.
    FData = std::make_unique<TStreamData>(mode, def);
    FBackup = std::make_unique<TStreamData>(mode, def);

    StreamSettingMakeLabel(this, "LblGapUnit", "Control Unit", 8, 12, 150);
    FBtnGapUnit = StreamSettingMakeButton(this, "BtnGapUnit", "", 160, 8, 190);
    FTxtTotalRate = StreamSettingMakeLabel(this, "TxtTotalRate", "", 360, 12, 400);
    StreamSettingMakeLabel(this, "LblStreamType", "Transmission Type", 8, 50, 150);
    FBtnStreamType = StreamSettingMakeButton(this, "BtnStreamType", "", 160, 46, 190);
    StreamSettingMakeLabel(this, "LblDurationType", "Duration", 8, 88, 150);
    FBtnDurationType = StreamSettingMakeButton(this, "BtnDurationType", "", 160, 84, 190);
    // The count and time entries share one place on the form; UpdateDisplay shows at most one of
    // them, according to the duration type.
    FEditDurationCount = StreamSettingMakeEdit(this, "EditDurationCount", 360, 86, 180);
    FEditDurationTime = StreamSettingMakeEdit(this, "EditDurationTime", 360, 86, 180);
    FLblDurationUnit = StreamSettingMakeLabel(this, "LblDurationUnit", "", 546, 88, 50);
    FTxtTotalDuration = StreamSettingMakeLabel(this, "TxtTotalDuration", "", 600, 88, 300);
    StreamSettingMakeLabel(this, "LblTestPattern", "Test Pattern", 8, 126, 150);
    FBtnTestPattern = StreamSettingMakeButton(this, "BtnTestPattern", "", 160, 122, 190);
    FEditWord16 = StreamSettingMakeEdit(this, "EditWord16", 360, 124, 100);

    // Stream n, counted from 0, sits in row n + kFixedRows. Code that turns a row into a stream
    // has to take the fixed rows off again and refuse the heading.
    FGridStream = new QTableWidget(kFixedRows + kStreamCount, kColumnCount, this);
    FGridStream->setObjectName("GridStream");
    FGridStream->horizontalHeader()->hide();
    FGridStream->verticalHeader()->hide();
    FGridStream->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGridStream->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGridStream->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid paints the selected row itself (GridStreamGetCellColor).
    FGridStream->setSelectionMode(QAbstractItemView::NoSelection);
    FGridStream->setFocusPolicy(Qt::StrongFocus);
    // Qt does not make a row lower than the header's minimum section size, which may be more than
    // the height wanted here, so the minimum is lowered before the row heights are set.
    FGridStream->verticalHeader()->setMinimumSectionSize(kStreamSettingRowHeight);
    FGridStream->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FGridStream->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both scroll bars are off, so the grid must be exactly as wide as its columns plus the frame
    // on both sides; anything narrower would cut off the last column.
    int width = 2 * FGridStream->frameWidth();
    for (int c = 0; c < kColumnCount; ++c) {
        FGridStream->setColumnWidth(c, kColumnWidths[c]);
        width += kColumnWidths[c];
    }
    for (int r = 0; r < kFixedRows + kStreamCount; ++r) {
        FGridStream->setRowHeight(r, kStreamSettingRowHeight);
        for (int c = 0; c < kColumnCount; ++c)
            FGridStream->setItem(r, c, new QTableWidgetItem);
    }
    FGridStream->setGeometry(8, kStreamSettingGridTop, width,
                             (kFixedRows + kStreamCount) * kStreamSettingRowHeight +
                                 2 * FGridStream->frameWidth());
    // A click on the heading is left out, because its row less kFixedRows would not be a stream
    // number.
    connect(FGridStream, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (row >= kFixedRows)
            SelectStream(row - kFixedRows);
    });
    // The row is not passed on: the editor opens for the selected stream, and the first click of
    // the double click has already selected it through cellClicked.
    connect(FGridStream, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row >= kFixedRows)
            Guarded([this] { BtnEditEntryClick(); });
    });

    // With a frame width of 1 the grid is 706 wide and spans x 8 to 713. The action buttons then
    // start at 725 and are 910 - 725 - 12 = 173 wide.
    const int bx = FGridStream->geometry().right() + 12;
    const int bw = kPanelButtonLeft - bx - 12;
    struct TAction {
        const char *name;
        const char *caption;
        std::function<void()> click;
    };
    // The order of the table is the order on the screen. At 36 pixels a step the eleventh button
    // starts at 168 + 360 = 528 and ends at 558, within the client height of 572; a twelfth would
    // no longer fit.
    const TAction actions[] = {
        {"BtnSelectionUp", "Up", [this] { BtnSelectionClick(-1); }},
        {"BtnSelectionDown", "Down", [this] { BtnSelectionClick(+1); }},
        {"BtnEditEntry", "Control/Header...", [this] { BtnEditEntryClick(); }},
        {"BtnEnable", "Enable/Disable...", [this] { BtnEnableClick(); }},
        {"BtnErrorIns", "FCS Error Ins...", [this] { BtnErrorInsClick(); }},
        {"BtnCopy", "Copy/Paste to...", [this] { BtnCopyClick(); }},
        {"BtnMove", "Move to...", [this] { BtnMoveClick(); }},
        {"BtnTestFrame", "Test Frame...", [this] { BtnTestFrameClick(); }},
        {"BtnArpResolve", "MAC Resolve...", [this] { BtnArpResolveClick(); }},
        {"BtnSave", "Save", [this] { BtnSaveClick(); }},
        {"BtnLoad", "Load", [this] { BtnLoadClick(); }},
    };
    int y = kStreamSettingGridTop;
    for (const TAction &a : actions) {
        TQvPanelButton *b = StreamSettingMakeButton(this, a.name, a.caption, bx, y, bw, 30);
        // The connection outlives the local table, so the lambda must hold its own copy of the
        // action and not a reference to the table's entry.
        const std::function<void()> click = a.click;
        connect(b, &TQvPanelButton::OnClick, this, [this, click] { Guarded(click); });
        y += 36;
    }
    Button("BtnSelectionUp")->setProperty("Tag", -1);
    Button("BtnSelectionDown")->setProperty("Tag", 1);

    FGridMenu = new QMenu(this);
    struct TMenu {
        const char *name;
        const char *caption;
        std::function<void()> click;
    };
    const TMenu items[] = {{"MenuEditEntry", "Control/Header...", [this] { BtnEditEntryClick(); }},
                           {"MenuCopy", "Copy/Paste to...", [this] { BtnCopyClick(); }},
                           {"MenuMove", "Move to...", [this] { BtnMoveClick(); }}};
    for (const TMenu &m : items) {
        QAction *a = FGridMenu->addAction(QString::fromLatin1(m.caption));
        a->setObjectName(QString::fromLatin1(m.name));
        const std::function<void()> click = m.click;
        connect(a, &QAction::triggered, this, [this, click] { Guarded(click); });
    }
    // A right click selects the stream under the pointer first, since the menu's actions work on
    // the selected stream. On the heading, or below the last row where rowAt gives -1, the
    // selection stays and the menu still opens. Qt reports the point in viewport coordinates,
    // hence the mapping through the viewport.
    connect(FGridStream, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const int row = FGridStream->rowAt(at.y());
        if (row >= kFixedRows)
            SelectStream(row - kFixedRows);
        FGridMenu->popup(FGridStream->viewport()->mapToGlobal(at));
    });
}

// Gives null for an unknown name. The callers use the result without a test, so the names they
// pass must match those set in FormCreate.
TQvPanelButton *TForm_StreamSetting::Button(const char *name) const
{
    return findChild<TQvPanelButton *>(QString::fromLatin1(name));
}

// The Active group is named explicitly so that the colours stay the same when the dialog loses the
// focus. GridStreamGetCellColor also compares against this colour, which works only while both
// sides take it from the same place.
QColor TForm_StreamSetting::WindowTextColor() const
{
    return palette().color(QPalette::Active, QPalette::WindowText);
}

QColor TForm_StreamSetting::HighlightColor() const
{
    return palette().color(QPalette::Active, QPalette::Highlight);
}

QColor TForm_StreamSetting::HighlightTextColor() const
{
    return palette().color(QPalette::Active, QPalette::HighlightedText);
}

QColor TForm_StreamSetting::GridColor() const
{
    return palette().color(QPalette::Active, QPalette::Base);
}

// Without an application instance the message is dropped, so a caller cannot count on the user
// having seen it.
void TForm_StreamSetting::ShowError(const std::string &text) const
{
    if (framework::AppInstance != nullptr)
        framework::AppInstance->ShowErrorMessage(framework::ChannelOf(OwnerForm()), text);
}

// Without an application instance the answer is no, which makes the callers give up the change.
bool TForm_StreamSetting::Ask(const std::string &text) const
{
    return framework::AppInstance != nullptr &&
           framework::AppInstance->ShowQuestion(framework::ChannelOf(OwnerForm()), text);
}

// Qt does not support exceptions that leave a slot called by a signal, so they end here as an
// error message. Nothing is rolled back: what the action had already changed in FData stays
// changed.
void TForm_StreamSetting::Guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const framework::Exception &e) {
        ShowError(e.Message());
    } catch (const std::exception &e) {
        ShowError(e.what());
    }
}

// Dereferences Parameters(), which must therefore be set; FormClose tests it before coming this
// way.
std::unique_ptr<TStreamParams> TForm_StreamSetting::MakeParams() const
{
    return std::make_unique<TStreamParams>(*Parameters(), StreamParamID, StreamModifierParamID);
}

// Used when a stream is switched on or off, pasted over or moved, because an address resolved
// earlier need not fit what now stands under that number.
void TForm_StreamSetting::ClearResolve(int stream_no)
{
    if (FArpResolveData != nullptr)
        FArpResolveData->ClearArpResolveData(true, stream_no);
}

// ------------------------------------------------------------------ set-up

void TForm_StreamSetting::InitControls()
{
    // Both flags steer FormClose. If FClosed were still set from an earlier showing, FormClose
    // would return at once and a cancel would withdraw nothing.
    FIs_CmdOK = false;
    FClosed = false;
    // 1. The working copy and the backup from the parameters.
    std::unique_ptr<TStreamParams> sp = MakeParams();
    FData->ImportParams(*sp);
    FData->Update();
    // Copied after Update, so that the backup matches the working copy as first shown, including
    // whatever Update changed.
    FBackup->Copy(*FData);
    if (FArpResolveData != nullptr)
        FArpResolveData->ClearArpResolveDataAll(false, false);
    // 2. The links of the common settings.
    framework::ui::TParamLinkMgr &links = ParamLinks();
    // The handler stays off until the values are shown. Otherwise filling the controls could run
    // LinkChanged, which would read half-filled controls into FData.
    links.SetOnChange(nullptr);
    links.Clear();
    framework::TParamMgr &params = *Parameters();
    const std::pair<std::uint16_t, QWidget *> bound[] = {
        {ID_CONTROL_UNIT, FBtnGapUnit},          {ID_TRANSMISSION_TYPE, FBtnStreamType},
        {ID_DURATION_TYPE_UI, FBtnDurationType}, {ID_DURATION_COUNT, FEditDurationCount},
        {ID_DURATION_TIME, FEditDurationTime},   {ID_TEST_PATTERN, FBtnTestPattern},
        {ID_TEST_PATTERN_WORD16, FEditWord16},
    };
    // A parameter absent from the set leaves its control without a link. FetchInput then keeps the
    // value already in FData, and SyncToData passes over the control.
    for (const auto &[id, control] : bound)
        if (framework::TParameter *p = params.FindFromID(id))
            links.AddLink(*p, *control);
    links.ShowValues();
    links.SetOnChange([this](TParamLink &link) { Guarded([this, &link] { LinkChanged(link); }); });
    // 3. Headings, alignments, the full grid, the display.
    for (int c = 0; c < kColumnCount; ++c) {
        QTableWidgetItem *head = FGridStream->item(0, c);
        head->setText(QString::fromLatin1(kHeadings[c]));
        head->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        for (int r = kFixedRows; r < kFixedRows + kStreamCount; ++r)
            FGridStream->item(r, c)->setTextAlignment(kAlignments[c] | Qt::AlignVCenter);
    }
    UpdateDisplay();
}

// ------------------------------------------------------------------ display

void TForm_StreamSetting::UpdateDisplay()
{
    // The totals and error states are read as they stand, so FData->Update has to run after a
    // change and before this method.
    const TStreamData &d = *FData;
    // 1. The total rate.
    FTxtTotalRate->setVisible(d.SyncRate);
    FTxtTotalRate->setText(QString::fromStdString(FormatTotalRate(d.Total.ActualRate, d.Setting.GapUnit)));
    QPalette pal = FTxtTotalRate->palette();
    // The colour follows HasError for the whole set, the same test on which ApplySettings refuses.
    pal.setColor(QPalette::WindowText, d.HasError() ? ErrorTextColor() : WindowTextColor());
    FTxtTotalRate->setPalette(pal);
    // 2. The rate column's heading.
    FGridStream->item(0, 3)->setText(FBtnGapUnit->text());
    // 3. Duration.
    const int type = d.Setting.DurationType;
    // Type 2 shows the count entry and type 1 the time entry in seconds. Type 0 shows neither and
    // leaves the total duration blank.
    FEditDurationCount->setVisible(type == 2);
    FEditDurationTime->setVisible(type == 1);
    FLblDurationUnit->setText(type == 1 ? "s" : type == 2 ? "count" : "");
    FTxtTotalDuration->setText(type == 0 ? QString()
                                         : QString::fromStdString(FormatTotalDuration(d.Total.ActualDuration,
                                                                                      d.Total.ActualFrames)));
    // 4.
    FEditWord16->setVisible(d.Setting.TestPattern == 2);
    // 5.
    UpdateList();
    // 6. MAC resolve for a stream that can take part.
    bool resolvable = false;
    // One stream that passes is enough to enable the button, so the loop stops at the first.
    for (int i = 0; i < kStreamCount && !resolvable; ++i) {
        const TStreamEntry &e = d.Entry(i);
        resolvable = e.HeaderPattern.IsArpValidStreamPre(e.Enabled, i, asIPall);
    }
    Button("BtnArpResolve")->setEnabled(resolvable);
}

void TForm_StreamSetting::UpdateList()
{
    // Painting is held back while the texts and colours of all rows change, so the grid is redrawn
    // once and does not flicker. It must be switched on again at the end, or the grid would stay
    // frozen.
    FGridStream->setUpdatesEnabled(false);
    for (int n = 0; n < kStreamCount; ++n) {
        TStreamEntry &e = FData->Entry(n);
        // The order must match kHeadings, kColumnWidths and kAlignments, and CellTextColor refers
        // to the size and rate cells by their numbers 2 and 3.
        const std::string cells[kColumnCount] = {
            e.Enabled ? "On" : "Off",
            std::to_string(n + 1),
            e.SizeString(),
            e.RateString(false),
            e.Name(),
            e.ErrorInsertion == 1 ? "FCS" : "-",
            e.TestFrame ? std::to_string(e.FlowID) : "-",
        };
        // A cell too narrow for its text shows it shortened; the whole
        // text is the cell's tool tip.
        for (int c = 0; c < kColumnCount; ++c) {
            QTableWidgetItem *item = FGridStream->item(kFixedRows + n, c);
            item->setText(QString::fromStdString(cells[c]));
            item->setToolTip(item->text());
        }
    }
    PaintGrid();
    FGridStream->setUpdatesEnabled(true);
}

// Disabled comes before invalid: a stream that is off is grey in each column, even with a size out
// of range. For an enabled stream only the faulty cell, size or rate, takes the error colour.
QColor TForm_StreamSetting::CellTextColor(int stream_no, int col) const
{
    const TStreamEntry &e = FData->Entry(stream_no);
    if (!e.Enabled)
        return GrayTextColor();
    if ((col == 2 && !e.IsValidFrameSize()) || (col == 3 && !e.IsValidGapSize()))
        return ErrorTextColor();
    return WindowTextColor();
}

// Leaves both colours untouched for a fixed row, so the caller has to supply them there; PaintGrid
// colours the heading itself.
void TForm_StreamSetting::GridStreamGetCellColor(int row, int col, QColor &background, QColor &text) const
{
    if (row < kFixedRows)
        return; // fixed cells keep their look
    const bool selected = row == FSelectedRow;
    background = selected ? HighlightColor() : GridColor();
    text = CellTextColor(row - kFixedRows, col);
    // Only normal text changes to the highlight's text colour. Grey and error colours are kept, so
    // a disabled or faulty stream can still be told apart while it is selected.
    if (selected && text == WindowTextColor())
        text = HighlightTextColor();
}

// Colours are stored in the grid items and not worked out at paint time, so this has to run after
// a change of the selection, of a stream's enabled state or of its validity.
void TForm_StreamSetting::PaintGrid()
{
    const QColor fixed = palette().color(QPalette::Active, QPalette::Button);
    for (int c = 0; c < kColumnCount; ++c) {
        FGridStream->item(0, c)->setBackground(fixed);
        FGridStream->item(0, c)->setForeground(WindowTextColor());
    }
    for (int r = kFixedRows; r < kFixedRows + kStreamCount; ++r)
        for (int c = 0; c < kColumnCount; ++c) {
            QColor background, text;
            GridStreamGetCellColor(r, c, background, text);
            FGridStream->item(r, c)->setBackground(background);
            FGridStream->item(r, c)->setForeground(text);
        }
}

// Counted from 0, while the texts show the number plus 1. The handlers use it as an index straight
// away and rely on SelectStream to keep the row within the streams.
int TForm_StreamSetting::SelectedStreamNo() const
{
    return FSelectedRow - kFixedRows;
}

// A row outside the streams is ignored, so Up on the first stream and Down on the last leave the
// selection where it is.
void TForm_StreamSetting::SelectStream(int stream_no)
{
    const int row = stream_no + kFixedRows;
    if (row < kFixedRows || row >= FGridStream->rowCount())
        return;
    FSelectedRow = row;
    PaintGrid();
}

// ------------------------------------------------------------------ links and data

void TForm_StreamSetting::FetchInput()
{
    framework::ui::TParamLinkMgr &links = ParamLinks();
    TStreamData::TSetting &s = FData->Setting;
    // Reads one linked control as an integer and returns the fallback when there is no link, so a
    // setting without a control keeps its value in FData.
    auto value = [&links](std::uint16_t id, std::int64_t fallback) {
        TParamLink *link = links.FindFromID(id);
        if (link == nullptr)
            return fallback;
        // An integer entry is read with CurrentValue, the counterpart of the SetCurrentValue in
        // SyncToData; other links, such as lists, give IntValue.
        if (auto *i = dynamic_cast<TParamLink_Int *>(link))
            return i->CurrentValue();
        return link->IntValue();
    };
    s.StreamType = static_cast<int>(value(ID_TRANSMISSION_TYPE, s.StreamType));
    s.GapUnit = static_cast<TGapUnit>(value(ID_CONTROL_UNIT, s.GapUnit));
    s.DurationType = static_cast<int>(value(ID_DURATION_TYPE_UI, s.DurationType));
    s.DurationCount = value(ID_DURATION_COUNT, s.DurationCount);
    // The duration time is a real number and would lose its fraction in the integer path above.
    // Without a real link the old time stays.
    if (auto *real = dynamic_cast<TParamLink_Real *>(links.FindFromID(ID_DURATION_TIME)))
        s.DurationTime = real->CurrentValue();
    s.TestPattern = static_cast<int>(value(ID_TEST_PATTERN, s.TestPattern));
    s.Word16 = static_cast<int>(value(ID_TEST_PATTERN_WORD16, s.Word16));
}

// Needed when FData has changed behind the controls, as after a file load: the next FetchInput
// would otherwise overwrite the new common settings with the old entries. A missing link is
// skipped, but one of an unexpected kind raises EParameterError, because control and data would
// drift apart unnoticed.
void TForm_StreamSetting::SyncToData()
{
    framework::ui::TParamLinkMgr &links = ParamLinks();
    const TStreamData::TSetting &s = FData->Setting;
    const std::pair<std::uint16_t, std::int64_t> ints[] = {
        {ID_TRANSMISSION_TYPE, s.StreamType},  {ID_CONTROL_UNIT, s.GapUnit},
        {ID_DURATION_TYPE_UI, s.DurationType}, {ID_DURATION_COUNT, s.DurationCount},
        {ID_TEST_PATTERN, s.TestPattern},      {ID_TEST_PATTERN_WORD16, s.Word16},
    };
    for (const auto &[id, v] : ints) {
        TParamLink *link = links.FindFromID(id);
        if (link == nullptr)
            continue;
        if (auto *i = dynamic_cast<TParamLink_Int *>(link))
            i->SetCurrentValue(v);
        else if (auto *l = dynamic_cast<TParamLink_List *>(link))
            l->SelectValue(v);
        else
            throw framework::EParameterError("Wrong parameter link type");
        link->Update();
    }
    if (TParamLink *link = links.FindFromID(ID_DURATION_TIME)) {
        auto *real = dynamic_cast<TParamLink_Real *>(link);
        if (real == nullptr)
            throw framework::EParameterError("Wrong parameter link type");
        real->SetCurrentValue(s.DurationTime);
        real->Update();
    }
    UpdateDisplay();
}

// Shared last step of the edit handlers. The order counts: Update has to work on the settings just
// fetched, and the display shows what Update worked out.
void TForm_StreamSetting::DataChanged()
{
    FetchInput();
    FData->Update();
    UpdateDisplay();
}

bool TForm_StreamSetting::ConfirmControlChange() const
{
    return Ask(kControlQuestion);
}

void TForm_StreamSetting::LinkChanged(TParamLink &link)
{
    if (link.ID() == ID_CONTROL_UNIT) {
        // FData still holds the old unit at this point, because DataChanged has not run yet; the
        // link already holds the new one.
        const int current = FData->Setting.GapUnit;
        const int next = static_cast<int>(link.IntValue());
        // Asks only when the unit crosses between the rate units and the others with at least two
        // streams enabled. With three streams on, a change from gtPerc to gtGbps passes without a
        // question, while one to a unit outside that range asks.
        if (IsRateUnit(current) != IsRateUnit(next) && EnabledCount(*FData) > 1 && !ConfirmControlChange()) {
            // On a refusal the list goes back to the old unit and the method returns before
            // DataChanged, so FData is never touched.
            if (auto *l = dynamic_cast<TParamLink_List *>(&link))
                l->SelectValue(current);
            link.Update();
            return;
        }
    }
    DataChanged();
}

// ------------------------------------------------------------------ actions on the set

void TForm_StreamSetting::BtnSelectionClick(int tag)
{
    SelectStream(SelectedStreamNo() + tag);
}

void TForm_StreamSetting::BtnEnableClick()
{
    std::vector<framework::TMultiSelItem> list;
    for (int i = 0; i < kStreamCount; ++i)
        list.push_back({"Stream " + std::to_string(i + 1), FData->Entry(i).Enabled});
    if (!framework::SelectMultiple(this, "Stream Enable/Disable", list, 4, false))
        return;
    int chosen = 0;
    for (const framework::TMultiSelItem &item : list)
        chosen += item.Checked ? 1 : 0;
    // In a rate unit, going from one enabled stream to several needs consent: 1 to 3 asks, 2 to 3
    // does not. The question comes before the loop, so a refusal leaves the streams as they were.
    if (IsRateUnit(FData->Setting.GapUnit) && EnabledCount(*FData) == 1 && chosen > 1 &&
        !ConfirmControlChange())
        return;
    for (int i = 0; i < kStreamCount; ++i) {
        TStreamEntry &e = FData->Entry(i);
        // Compared before the new state is stored, so only streams that really change lose their
        // resolved address.
        if (e.Enabled != list[static_cast<std::size_t>(i)].Checked)
            ClearResolve(i);
        e.Enabled = list[static_cast<std::size_t>(i)].Checked;
    }
    DataChanged();
}

void TForm_StreamSetting::BtnErrorInsClick()
{
    std::vector<framework::TMultiSelItem> list;
    for (int i = 0; i < kStreamCount; ++i)
        list.push_back({"Stream " + std::to_string(i + 1), FData->Entry(i).ErrorInsertion == 1});
    if (!framework::SelectMultiple(this, "Stream FCS Error Insertion", list, 4, true))
        return;
    // Insertion is either 1 or 0 after this. An entry with another value was offered unchecked and
    // becomes 0 unless the user ticks it.
    for (int i = 0; i < kStreamCount; ++i)
        FData->Entry(i).ErrorInsertion = list[static_cast<std::size_t>(i)].Checked ? 1 : 0;
    DataChanged();
}

void TForm_StreamSetting::BtnCopyClick()
{
    std::vector<framework::TMultiSelItem> list;
    for (int i = 0; i < kStreamCount; ++i)
        list.push_back({"Stream " + std::to_string(i + 1), false});
    if (!framework::SelectMultiple(this, "Paste to", list, 4, false))
        return;
    const int source = SelectedStreamNo();
    // The source is taken out even if ticked: pasting it onto itself would gain nothing and would
    // clear its resolved address.
    list[static_cast<std::size_t>(source)].Checked = false;
    for (int i = 0; i < kStreamCount; ++i) {
        if (!list[static_cast<std::size_t>(i)].Checked)
            continue;
        TStreamEntry &target = FData->Entry(i);
        // The target's own on/off state is kept across the copy. A paste therefore never changes
        // the number of enabled streams and needs no control question.
        const bool enabled = target.Enabled;
        FData->CopyEntry(source, i);
        target.Enabled = enabled;
        ClearResolve(i);
    }
    DataChanged();
}

void TForm_StreamSetting::BtnMoveClick()
{
    std::vector<std::string> items;
    for (int i = 0; i < kStreamCount; ++i)
        items.push_back("Stream " + std::to_string(i + 1));
    const int source = SelectedStreamNo();
    // A temporary parameter that belongs to no set; it only feeds the list editor, with the source
    // stream preselected. Confirming that preselection counts as no move.
    framework::TListParameter param(0, "Move to", items, source, 1, framework::TParamFlags{});
    int target = source;
    if (!framework::ui::EditListParameter(this, param, target, false, 0) || target == source)
        return;
    FData->MoveEntry(source, target);
    // The selection follows the moved stream, so the next action still applies to it.
    SelectStream(target);
    ClearResolve(source);
    ClearResolve(target);
    DataChanged();
}

void TForm_StreamSetting::BtnEditEntryClick()
{
    // The editor changes the working copy in place and puts the stream it
    // shows back unless it ends with OK.
    TStreamEntryOwner owner;
    owner.UpdateDisplay = [this] { UpdateDisplay(); };
    // A parameter error during the export is shown here and turned into false, so the editor only
    // has to deal with sent or not sent.
    owner.SendStreamSettings = [this] {
        try {
            return ExportAndSend52(*FData);
        } catch (const framework::EParameterError &e) {
            ShowError(e.Message());
            return false;
        }
    };
    owner.DialogOwner = this;
    EditStreamEntry(this, OwnerForm(), *Parameters(), *FData, FArpResolveData, SelectedStreamNo(),
                    std::move(owner));
    // Runs however the editor ended, as the working copy may have been changed and put back in the
    // meantime and the grid has to match it again.
    DataChanged();
}

void TForm_StreamSetting::BtnTestFrameClick()
{
    // The flow id window runs as a pop-up of this dialog: its ShowModal
    // makes the dialog busy and refuses while another pop-up is open.
    TForm_StreamFlowID dialog(this);
    dialog.setWindowTitle(
        QString::fromStdString(framework::ui::PopupTitle(dialog.windowTitle().toStdString())));
    // The window gets its own values and they are read back only after kModalOk, so a cancel
    // leaves FData alone.
    for (int i = 0; i < kStreamCount; ++i) {
        dialog.SetTestFrame(i, FData->Entry(i).TestFrame);
        dialog.SetFlowID(i, static_cast<std::uint32_t>(FData->Entry(i).FlowID));
    }
    if (dialog.ShowModal() != framework::kModalOk)
        return;
    for (int i = 0; i < kStreamCount; ++i) {
        FData->Entry(i).TestFrame = dialog.GetTestFrame(i);
        FData->Entry(i).FlowID = static_cast<int>(dialog.GetFlowID(i));
    }
    DataChanged();
}

void TForm_StreamSetting::BtnArpResolveClick()
{
    // 1. Not while ping runs.
    if (OwnerForm() != nullptr && OwnerForm()->Channel().MeasControl().IsStarted(framework::mfPing)) {
        ShowError(kPingRunning);
        return;
    }
    if (FArpResolveData == nullptr)
        return;
    // 2. The module resolves with the streams as edited.
    FetchInput();
    FData->Update();
    // From here the module may hold edits that were never applied, which is why FormClose sends
    // the backup again unless the dialog ends with OK.
    ExportAndSend52(*FData);
    // 3. Every stream into the resolve list.
    std::unique_ptr<TStreamParams> sp = MakeParams();
    // The list is emptied first, so that streams from an earlier resolve do not stay beside the
    // ones imported now.
    FArpResolveData->ClearStream();
    for (int i = 0; i < kStreamCount; ++i)
        FArpResolveData->ImportStream(*FData, *sp, i);
    // 4. The resolve window for all streams.
    if (OwnerForm() != nullptr)
        ShowArpResolve(this, *OwnerForm(), *FArpResolveData, *Parameters(), true, 0);
    // 5. The newly resolved addresses into their streams.
    for (int i = 0; i < kStreamCount; ++i)
        FArpResolveData->ExportStream(*FData, *sp, i, false);
    DataChanged();
}

// ------------------------------------------------------------------ files

void TForm_StreamSetting::BtnSaveClick()
{
    // 1. Saving applies the settings first, as Apply does: what was sent
    // becomes the state a later Cancel goes back to (else Cancel would put
    // the parameters back and send only group 52 of them, leaving the
    // module's other stream groups at the saved values).
    if (!ApplySettings())
        return;
    TakeBackup();
    framework::TForm_App *form = OwnerForm();
    if (form == nullptr || framework::AppInstance == nullptr)
        return;
    // 2-3. The name, in the setting folder.
    const std::string ext = std::string(".") + framework::AppInstance->DefaultFileExtension;
    std::string name = framework::MakeTimestampFileName(ext, form->Channel().UnitID(),
                                                        form->Channel().SlotID(), form->Channel().PortID());
    const std::string folder = SettingFolder();
    if (!framework::InputText(this, "Save Stream", name, folder, 260) || name.empty())
        return;
    // 4. The extension forced, the channel's settings written.
    if (name.size() < ext.size() || !framework::SameText(name.substr(name.size() - ext.size()), ext))
        name += ext;
    // The two parts are simply joined, so SettingFolder() has to end in a separator.
    const std::string path = folder + name;
    void *file = nullptr;
    // The function is a weak symbol whose address is null when no library supplies it. That is
    // treated like a failed open, as is a nonzero result.
    if (AmIfBeginSaveFile == nullptr || AmIfBeginSaveFile(path.c_str(), &file) != 0) {
        ShowError("Cannot open file");
        return;
    }
    // Ends the file on each way out of the method, also when DoSave throws. It is set up only
    // after a successful open, so a failed one ends nothing.
    struct TEnd {
        void *file;
        ~TEnd()
        {
            if (AmIfEndFile != nullptr)
                AmIfEndFile(file);
        }
    } end{file};
    framework::AppInstance->DoSave(form->Channel().Channel(), file, path, framework::kFileTypeSettings);
}

void TForm_StreamSetting::BtnLoadClick()
{
    framework::TForm_App *form = OwnerForm();
    if (form == nullptr)
        return;
    const std::vector<std::string> extensions(SettingFileExtensions.begin(), SettingFileExtensions.end());
    const std::string path = framework::SelectFile(this, "Load", SettingFolder(), extensions);
    if (path.empty())
        return;
    try {
        LoadStreamSettingFile(ReadChannelSettings, path, *MakeParams(), *FData);
    } catch (const framework::EStreamError &e) {
        // A stream error is shown with the file's name in front, without the folder; a parameter
        // error is shown with its message alone. Both return before the resolve data and the
        // controls are touched.
        ShowError(FileNameOnly(path) + ": " + e.Message());
        return;
    } catch (const framework::EParameterError &e) {
        ShowError(e.Message());
        return;
    }
    // Addresses resolved so far belong to the streams just replaced.
    if (FArpResolveData != nullptr)
        FArpResolveData->ClearArpResolveDataAll(false, false);
    // DataChanged would be wrong here, as its FetchInput would put the old control values over the
    // loaded settings. So FData is updated first and then written to the controls, which also
    // refreshes the display.
    FData->Update();
    SyncToData();
}

// ------------------------------------------------------------------ store, apply, close

bool TForm_StreamSetting::StoreValues()
{
    // Fetched and updated again even though ApplySettings has just done so, so that the export
    // does not depend on who calls this method.
    FetchInput();
    FData->Update();
    std::unique_ptr<TStreamParams> sp = MakeParams();
    FData->ExportParams(*sp);
    // Sent as 44, 50, 52, then the groups already listed.
    AddChangedGroup(SETID_STREAM_PROTOCOL, true);
    // The calls run in the reverse of the sending order given above: SETID_STREAM_PROTOCOL, the
    // group that ExportAndSend52 sends, is added first and goes out last.
    AddChangedGroup(SETID_STREAM_MODIFIER, true);
    AddChangedGroup(SETID_STREAM_EXT, true);
    if (OwnerForm() != nullptr)
        OwnerForm()->Channel().WriteOperationLog(SETID_RESOLVE, *Parameters());
    return true;
}

bool TForm_StreamSetting::ApplySettings()
{
    FetchInput();
    FData->Update();
    // Tested before the base class takes over, so a faulty set is not passed on to its apply. The
    // false result also tells CmdApplyClick and BtnSaveClick to leave the backup as it is.
    if (FData->HasError()) {
        ShowError(kOutOfRange);
        return false;
    }
    return TForm_DialogBase::ApplySettings();
}

void TForm_StreamSetting::CmdOKClick()
{
    // Set before the base class runs, because a successful OK closes the dialog within that call
    // and FormClose reads the flag then.
    FIs_CmdOK = true;
    TForm_DialogBase::CmdOKClick();
    // A refused apply leaves the dialog open: a later Cancel must still
    // withdraw what a resolve sent.
    if (!FClosed)
        FIs_CmdOK = false;
}

void TForm_StreamSetting::CmdApplyClick()
{
    // The backup moves on only after a successful apply; otherwise a later cancel would return to
    // a state that was never applied.
    if (ApplySettings())
        TakeBackup();
}

void TForm_StreamSetting::TakeBackup()
{
    FBackup->Copy(*FData);
    if (FArpResolveData != nullptr)
        FArpResolveData->ClearArpResolveUpdateFlagAll();
}

// The streams go into the shared parameters first, because the send reads from there. The
// parameters therefore stay changed even when sending fails or, without a communication control,
// is not tried and false is returned.
bool TForm_StreamSetting::ExportAndSend52(TStreamData &data)
{
    std::unique_ptr<TStreamParams> sp = MakeParams();
    data.ExportParams(*sp);
    framework::TCommControl *comm = CommControl();
    return comm != nullptr && comm->SendParameters(SETID_STREAM_PROTOCOL, *Parameters(), nullptr);
}

void TForm_StreamSetting::FormClose()
{
    // Reached from both done and closeEvent, and one way of closing can pass through both. The
    // flag is set before any work, so the backup is sent at most once per showing.
    if (FClosed)
        return;
    FClosed = true;
    if (FArpResolveData != nullptr)
        FArpResolveData->ClearArpResolveUpdateFlagAll();
    if (FIs_CmdOK || Parameters() == nullptr)
        return;
    // Withdraws what a MAC resolve sent meanwhile.
    Guarded([this] {
        // The export inside ExportAndSend52 puts the backup into the parameters as well, so they
        // and the module go back together. Guarded turns an error into a message, and the dialog
        // still closes.
        FData->Copy(*FBackup);
        ExportAndSend52(*FData);
    });
}

void TForm_StreamSetting::done(int result)
{
    // The result code plays no part in the decision to withdraw; FormClose goes by FIs_CmdOK
    // alone.
    FormClose();
    TForm_DialogBase::done(result);
}

void TForm_StreamSetting::closeEvent(QCloseEvent *event)
{
    // Covers closing by the window's own close button. It runs before the base class handles the
    // event, while the links and parameters are still in place.
    FormClose();
    TForm_DialogBase::closeEvent(event);
}

} // namespace ethernet
