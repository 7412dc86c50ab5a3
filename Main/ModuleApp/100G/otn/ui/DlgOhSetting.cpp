/*
 * Presents the overhead of up to two layers as pages of 4 by 16 cells and edits it on working
 * copies. ShowSettings builds the pages of the valid layers, LoadData fills the copies from the
 * parameters, and ShowBytes puts them into the cells. A click on a cell opens a pop-up or a
 * sub-dialog that works on its own copy and hands the result back on OK. Nothing reaches the
 * parameters until StoreValues writes all valid pages, so FValidLayers must be filled before
 * loading, showing or storing.
 */
#include "otn/ui/DlgOhSetting.h"

#include "otn/app/OtnParams.h"
#include "otn/ui/DlgOh3rdByte.h"
#include "otn/ui/DlgOhFTFL.h"
#include "otn/ui/DlgOhPSI.h"
#include "otn/ui/DlgOhTTI.h"
#include "otn/ui/OhFields.h"

#include "framework/AppBase.h"
#include "framework/CommDef.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/DialogControls.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ParamLink.h"

#include <QLabel>
#include <QStackedWidget>

#include <algorithm>
#include <cstdio>

namespace otn
{

namespace
{

constexpr int kDlgOhSettingClientWidth = 1069;
constexpr int kDlgOhSettingClientHeight = 463;
constexpr int kMinWidth = 520;
constexpr int kMinHeight = 200;
constexpr int kPaneControlHeight = 51;
constexpr int kPagesWidth = 950;

constexpr const char *kDefaultQuestion = "OK to initialize all OH settings?";

QString DlgOhSettingQ(const std::string &s)
{
    return QString::fromStdString(s);
}

// A byte run from the parameters' default values: byte j is bits 8 (j mod 8)
// of the default of parameter first + j div 8; a missing parameter reads 0.
void ReadDefaultBytes(const framework::TParamMgr &params, std::uint16_t first, std::span<std::uint8_t> bytes)
{
    // Keeps the 64-bit default across eight bytes, so each parameter is looked up once. Byte 10,
    // for example, is bits 16 to 23 of parameter first + 1.
    std::uint64_t value = 0;
    for (std::size_t j = 0; j < bytes.size(); ++j) {
        if (j % 8 == 0) {
            // Cleared for each new parameter; otherwise a missing one would repeat the bytes of
            // its predecessor.
            value = 0;
            if (const framework::TParameter *p =
                    params.FindFromID(static_cast<std::uint16_t>(first + j / 8))) {
                // Resetting a clone yields the default while the live parameter keeps its value.
                const std::unique_ptr<framework::TParameter> copy = p->Clone();
                copy->Reset();
                // A parameter of another kind than integer reads as 0, like a missing one.
                if (const auto *i = dynamic_cast<const framework::TIntParameter *>(copy.get()))
                    value = static_cast<std::uint64_t>(i->Value());
            }
        }
        bytes[j] = static_cast<std::uint8_t>(value >> (8 * (j % 8)));
    }
}

void ReadBytes(const framework::TParamMgr &params, std::uint16_t first, std::span<std::uint8_t> bytes,
               bool defaults)
{
    if (defaults)
        ReadDefaultBytes(params, first, bytes);
    else
        ReadParamBytes(params, first, bytes);
}

// Gives the first parameter of a trail trace. A trace is 64 bytes at 8 per parameter, so the TCM
// traces lie 8 identifiers apart: the third one starts at ID_TCM_TTI + 16. The TCM result has no
// page base, and callers ask for it on page 0 only.
std::uint16_t TtiParam(int page, int type)
{
    const std::uint16_t base = TForm_OhSetting::PageBase(page);
    if (type == otSM)
        return static_cast<std::uint16_t>(ID_SM_TTI + base);
    if (type == otPM)
        return static_cast<std::uint16_t>(ID_PM_TTI + base);
    return static_cast<std::uint16_t>(ID_TCM_TTI + 8 * (type - otTCM1));
}

// Views the structure itself as bytes, without a copy, so writing to the span changes ftfl. The
// member order and size of TohFTFL thereby fix which parameter each byte belongs to. The span is
// valid only as long as ftfl.
std::span<std::uint8_t> FtflBytes(TohFTFL &ftfl)
{
    return {reinterpret_cast<std::uint8_t *>(&ftfl), sizeof ftfl};
}

// One trail trace as 64 bytes and back.
void ReadTti(const framework::TParamMgr &params, std::uint16_t first, TOhTTI &tti, bool defaults)
{
    std::array<std::uint8_t, 64> b{};
    ReadBytes(params, first, b, defaults);
    SetTtiBytes(tti, b);
}

} // namespace

TForm_OhSetting::TForm_OhSetting(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    namespace dialog = framework::ui::dialog;
    setObjectName("Form_OhSetting");
    setWindowTitle(QStringLiteral("OH Preset"));
    // Resizable down to its minimum.
    setMinimumSize(kMinWidth, kMinHeight);
    // Lifts the upper size limit so that only the minimum restricts resizing.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(kDlgOhSettingClientWidth, kDlgOhSettingClientHeight);
    CmdOK()->move(kDlgOhSettingClientWidth - 107, 16);
    CmdApply()->move(kDlgOhSettingClientWidth - 107, 64);
    CmdCancel()->move(kDlgOhSettingClientWidth - 107, 112);
    FCmdDefault =
        dialog::NewButton(this, "CmdDefault", QStringLiteral("Default"),
                          QRect(kDlgOhSettingClientWidth - 107, kDlgOhSettingClientHeight - 51, 91, 35));
    connect(FCmdDefault, &framework::ui::TQvPanelButton::OnClick, this, [this] { CmdDefaultClick(); });

    FPaneControl = new QWidget(this);
    FPaneControl->setObjectName("PaneControl");
    FPaneControl->setGeometry(0, 0, kPagesWidth, kPaneControlHeight);
    for (int page = 0; page < kPageCount; ++page) {
        auto *b = dialog::NewStyledButton(FPaneControl, page == 0 ? "BtnHo" : "BtnLo", QString(),
                                          QRect(16 + page * 160, 8, 150, 35), framework::ui::btSelect);
        b->setProperty("Tag", page);
        // Stays hidden until ShowSettings finds the layer valid and gives the button its caption.
        b->hide();
        connect(b, &framework::ui::TQvPanelButton::OnClick, this, [this, page] { BtnLayerClick(page); });
        FLayerButtons[static_cast<std::size_t>(page)] = b;
    }
    FOhPages = new QStackedWidget(this);
    FOhPages->setObjectName("OhPages");
    FOhPages->setGeometry(0, kPaneControlHeight, kPagesWidth, kDlgOhSettingClientHeight - kPaneControlHeight);
    for (int page = 0; page < kPageCount; ++page) {
        auto *w = new QWidget(FOhPages);
        w->setObjectName(page == 0 ? "PageHo" : "PageLo");
        FOhPages->addWidget(w);
        FPages[static_cast<std::size_t>(page)] = w;
    }
    // The map's geometry.
    QWidget *ho = FPages[0];
    // Hidden widgets that carry the layout as geometry. The first supplies only a position, the
    // next two only sizes, and the editor one both. They sit on page 0, but their values serve
    // both pages.
    const struct {
        const char *Name;
        QRect Geometry;
    } placeholders[] = {{"PlaceHolder_OH", QRect(40, 28, 1, 1)},
                        {"PlaceHolder_Byte", QRect(0, 0, 56, 94)},
                        {"PlaceHolder_Label", QRect(0, 0, 52, 44)},
                        {"PlaceHolder_Editor", QRect(40, 76, 52, 36)}};
    for (const auto &p : placeholders) {
        auto *w = new QWidget(ho);
        w->setObjectName(p.Name);
        w->setGeometry(p.Geometry);
        w->hide();
    }
}

void TForm_OhSetting::InitControls()
{
    ShowSettings();
}

void TForm_OhSetting::ShowSettings()
{
    QWidget *ho = FPages[0];
    auto *oh = ho->findChild<QWidget *>("PlaceHolder_OH");
    auto *byte = ho->findChild<QWidget *>("PlaceHolder_Byte");
    auto *label = ho->findChild<QWidget *>("PlaceHolder_Label");
    auto *editor = ho->findChild<QWidget *>("PlaceHolder_Editor");
    // The placeholders are deleted at the end of the first run, so a later call finds none and
    // returns before building the cells twice.
    if (oh == nullptr || byte == nullptr || label == nullptr || editor == nullptr)
        return; // laid out once
    FOrigin = oh->pos();
    FCell = byte->size();
    FLabel = label->size();
    FEditorOrigin = editor->pos();
    FEditor = editor->size();

    for (int page = 0; page < kPageCount; ++page) {
        // A page without a valid layer gets no cells and no data, and stays out of FValidLayers,
        // which the other methods go by.
        if (!IsLayerValid(static_cast<std::uint8_t>(PageLayer(page))))
            continue;
        FValidLayers.insert(page);
        std::string name;
        GetLayerName(static_cast<std::uint8_t>(PageLayer(page)), name);
        FLayerButtons[static_cast<std::size_t>(page)]->setText(DlgOhSettingQ(name));
        FLayerButtons[static_cast<std::size_t>(page)]->show();
        BuildPage(page, *FPages[static_cast<std::size_t>(page)]);
        LoadData(page, false);
    }
    // Needs both the cells and the data of the pages, hence after the loop.
    ShowBytes();
    // Reopens the page stored by StoreValues; if that layer is no longer valid, page 0 is taken.
    int shown = static_cast<int>(Parameters()->GetIntValue(ID_OH_PRESET_LAYER, 0));
    if (FValidLayers.count(shown) == 0)
        shown = 0;
    BtnLayerClick(shown);
    // With a single layer there is nothing to switch, so the button strip goes and everything
    // below moves up by its height of 51. At the initial size, the window shrinks from 463 to 412
    // and the Default button moves from 412 to 361.
    if (FValidLayers.size() <= 1) {
        FPaneControl->hide();
        FOhPages->move(0, 0);
        resize(width(), height() - kPaneControlHeight);
        FCmdDefault->move(FCmdDefault->x(), FCmdDefault->y() - kPaneControlHeight);
    }
    // Their absence is what marks the layout as done.
    delete oh;
    delete byte;
    delete label;
    delete editor;
}

// Fills one page with headings, field labels and one control per byte. The control's type decides
// later what ShowBytes writes to it and what a click does.
void TForm_OhSetting::BuildPage(int page, QWidget &parent)
{
    const auto layer = static_cast<std::uint8_t>(PageLayer(page));
    QFont bold = font();
    bold.setBold(true);
    for (int col = 1; col <= 16; ++col) {
        auto *h = new QLabel(QString::number(col), &parent);
        h->setFont(bold);
        h->setAlignment(Qt::AlignCenter);
        h->setGeometry(FOrigin.x() + (col - 1) * FCell.width(), FOrigin.y() - 24, FLabel.width(), 20);
    }
    for (int row = 1; row <= 4; ++row) {
        auto *h = new QLabel(QString::number(row), &parent);
        h->setFont(bold);
        h->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        h->setGeometry(8, FOrigin.y() + (row - 1) * FCell.height(), 24, FCell.height());
    }
    DrawOhLabels(&parent, PageLayer(page), FOrigin, FCell, FLabel);

    for (int row = 1; row <= 4; ++row)
        for (int col = 1; col <= 16; ++col) {
            const TOhByteInfo *info = GetOhByte(layer, row, col);
            // Without an entry or a label the kind falls back to olOther, which leads to an editor
            // or a plain "--" cell.
            const TOhLabelInfo *l = info != nullptr ? info->Label : nullptr;
            const TOhLabelKind kind = l != nullptr ? l->Kind : olOther;
            const bool bip = kind == olSM || kind == olTCM || kind == olPM;
            const QRect at(FEditorOrigin.x() + (col - 1) * FCell.width(),
                           FEditorOrigin.y() + (row - 1) * FCell.height(), FEditor.width(), FEditor.height());
            QWidget *control = nullptr;
            // Uses l without a check: the branches that call it need a kind other than olOther,
            // and such a kind can only come from an existing label.
            auto makeButton = [&](const QString &caption, bool hex) {
                auto *b = new TOhEditButton(&parent);
                b->LayerIndex = page;
                b->LabelName = l->Name;
                b->Kind = kind;
                b->TcmNo = l->TcmNo;
                b->Col = col;
                b->Row = row;
                b->ShowHexValue = hex;
                // TCM numbers start at 1, so number 3 gives otTCM1 + 2. The max keeps a label with
                // number 0 from landing below otTCM1; for FTFL and PSI buttons the value is not
                // used.
                b->TtiType = kind == olSM   ? otSM
                             : kind == olPM ? otPM
                                            : static_cast<TOhTtiType>(otTCM1 + std::max(0, l->TcmNo - 1));
                b->setText(caption);
                connect(b, &framework::ui::TQvPanelButton::OnClick, this, [this, b] { EditButtonClick(*b); });
                return b;
            };
            // Index counts the bytes within a field: 0 opens the trail trace, 2 is the third byte,
            // shown in hex. TCM traces are loaded and stored for page 0 only, so on page 1 that
            // cell gets no TTI button and falls to the branches below.
            if (bip && info->Index == 0 && !(kind == olTCM && page == 1))
                control = makeButton(QStringLiteral("TTI"), false);
            else if (bip && info->Index == 2)
                control = makeButton(QString(), true);
            else if (kind == olFTFL)
                control = makeButton(QStringLiteral("FTFL"), false);
            else if (kind == olPSI)
                control = makeButton(QString(), true);
            else if (info != nullptr && info->Flags.Contains(ofPreset)) {
                auto *e = new TOhEditor(&parent);
                e->LayerIndex = page;
                e->Col = col;
                e->Row = row;
                // Typing goes through the pop-up, which the event filter opens, so the line edit
                // itself only displays.
                e->setReadOnly(true);
                e->setAlignment(Qt::AlignCenter);
                e->installEventFilter(this);
                control = e;
            } else {
                auto *t = new QLabel(QStringLiteral("--"), &parent);
                t->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                t->setAlignment(Qt::AlignCenter);
                control = t;
            }
            control->setObjectName(QStringLiteral("Cell%1_%2_%3").arg(page).arg(row).arg(col));
            control->setGeometry(at);
            // Each branch above has set control, so a built page has no gaps. The index runs row
            // by row, as in FOhData.
            FEditors[static_cast<std::size_t>(page)][static_cast<std::size_t>((row - 1) * 16 + col - 1)] =
                control;
        }
}

// Fills the working copies of one page, from the current values or from the defaults. The
// parameters themselves stay unchanged either way.
void TForm_OhSetting::LoadData(int page, bool defaults)
{
    const framework::TParamMgr &params = *Parameters();
    const std::uint16_t base = PageBase(page);
    const auto p = static_cast<std::size_t>(page);
    ReadBytes(params, static_cast<std::uint16_t>(ID_OH + base), FOhData[p], defaults);
    ReadTti(params, TtiParam(page, otSM), FTtiData[p][otSM], defaults);
    ReadTti(params, TtiParam(page, otPM), FTtiData[p][otPM], defaults);
    // Only page 0 has TCM traces; StoreValues has the same condition, and the two must stay in
    // step.
    if (page == 0)
        for (int t = otTCM1; t <= otTCM6; ++t)
            ReadTti(params, TtiParam(page, t), FTtiData[p][static_cast<std::size_t>(t)], defaults);
    ReadBytes(params, static_cast<std::uint16_t>(ID_FTFL_FWD + base), FtflBytes(FFtflData[p]), defaults);
    ReadBytes(params, static_cast<std::uint16_t>(ID_PSI + base), FPsiData[p], defaults);
}

void TForm_OhSetting::ShowBytes()
{
    for (int page : FValidLayers)
        for (int i = 0; i < 64; ++i) {
            QWidget *w = FEditors[static_cast<std::size_t>(page)][static_cast<std::size_t>(i)];
            const QString hex = DlgOhSettingQ(
                HexCellText(FOhData[static_cast<std::size_t>(page)][static_cast<std::size_t>(i)]));
            // TTI and FTFL buttons have ShowHexValue false and keep their captions; the "--"
            // labels match neither cast and are passed over.
            if (auto *b = dynamic_cast<TOhEditButton *>(w); b != nullptr && b->ShowHexValue)
                b->setText(hex);
            else if (auto *e = dynamic_cast<TOhEditor *>(w))
                e->setText(hex);
        }
}

int TForm_OhSetting::ShownPage() const
{
    return FOhPages->currentIndex();
}

QWidget *TForm_OhSetting::Cell(int page, int row, int col) const
{
    if (page < 0 || page >= kPageCount || row < 1 || row > 4 || col < 1 || col > 16)
        return nullptr;
    return FEditors[static_cast<std::size_t>(page)][static_cast<std::size_t>((row - 1) * 16 + col - 1)];
}

void TForm_OhSetting::BtnLayerClick(int tag)
{
    // A page whose layer is not valid was never built, so the request is dropped and the present
    // page stays.
    if (FValidLayers.count(tag) == 0)
        return;
    FOhPages->setCurrentIndex(tag);
    for (int page = 0; page < kPageCount; ++page)
        FLayerButtons[static_cast<std::size_t>(page)]->SetChecked(page == tag);
}

void TForm_OhSetting::CmdDefaultClick()
{
    if (!framework::AppInstance->ShowQuestion(framework::ChannelOf(OwnerForm()), kDefaultQuestion))
        return;
    // Resets all valid pages, not just the shown one. Only the working copies change, so Cancel
    // still leaves the parameters as they were.
    for (int page : FValidLayers)
        LoadData(page, true);
    ShowBytes();
}

bool TForm_OhSetting::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *e = dynamic_cast<TOhEditor *>(watched);
        e != nullptr && framework::ui::dialog::OpensEditor(*e, *event)) {
        EditorClick(*e);
        // A key press that opened the pop-up is consumed here; other events that open it still go
        // on to the line edit.
        return event->type() == QEvent::KeyPress;
    }
    return TForm_DialogBase::eventFilter(watched, event);
}

void TForm_OhSetting::EditorClick(TOhEditor &editor)
{
    char title[32];
    std::snprintf(title, sizeof title, "Overhead (%d,%d)", editor.Row, editor.Col);
    // A reference into the working copy, so the assignment after the pop-up is all that is needed
    // to keep the new value.
    std::uint8_t &byte = CellByte(editor.LayerIndex, editor.Row, editor.Col);
    // A temporary parameter that only gives the pop-up its title, its hex format and its range of
    // 0 to 255.
    framework::TIntParameter param(0, title, byte, 0, 255, framework::fpHex, 1, 0);
    param.SetValue(byte);
    std::int64_t value = byte;
    if (!framework::ui::EditIntParameter(this, param, value))
        return;
    // Clamping before the cast keeps an oversized value at the limit: 300 becomes 255, whereas a
    // bare cast would wrap it to 44.
    byte = static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 255));
    ShowBytes();
}

// Chooses the sub-dialog by the button's kind. Each dialog gets a copy of its data, and the copy
// replaces the original only on OK.
void TForm_OhSetting::EditButtonClick(TOhEditButton &button)
{
    const int page = button.LayerIndex;
    const auto p = static_cast<std::size_t>(page);
    const std::string caption = windowTitle().toStdString() + " - " + button.LabelName;
    const bool bip = button.Kind == olSM || button.Kind == olTCM || button.Kind == olPM;
    const TOhByteInfo *info = GetOhByte(static_cast<std::uint8_t>(PageLayer(page)), button.Row, button.Col);
    // Splits the SM, TCM and PM buttons: index 0 is the trace, and the remaining ones are the
    // third bytes made by BuildPage.
    if (bip && info != nullptr && info->Index == 0) {
        TForm_OhTTISetting dlg(this);
        dlg.setWindowTitle(DlgOhSettingQ(caption + " TTI"));
        dlg.Data = FTtiData[p][static_cast<std::size_t>(button.TtiType)];
        if (dlg.ShowModal() == framework::kModalOk)
            FTtiData[p][static_cast<std::size_t>(button.TtiType)] = dlg.Data;
    } else if (bip) {
        TForm_Oh3rdByteSetting dlg(this);
        dlg.setWindowTitle(DlgOhSettingQ(caption + "[3]"));
        dlg.Kind = button.Kind;
        dlg.Value = CellByte(page, button.Row, button.Col);
        if (dlg.ShowModal() == framework::kModalOk)
            CellByte(page, button.Row, button.Col) = dlg.Value;
    } else if (button.Kind == olFTFL) {
        TForm_OhFTFLSetting dlg(this);
        dlg.setWindowTitle(DlgOhSettingQ(caption));
        dlg.Data = FFtflData[p];
        if (dlg.ShowModal() == framework::kModalOk)
            FFtflData[p] = dlg.Data;
    } else if (button.Kind == olPSI) {
        TForm_OhPSISetting dlg(this);
        dlg.setWindowTitle(DlgOhSettingQ(caption));
        dlg.Layer = PageLayer(page);
        if (HasMultiplexStructure(dlg.Layer)) {
            // The multiplex structure from the transmit slot assignment.
            TChAssignInfo assign;
            // Slot i goes to PSI[2 + i] as its number with bit 7 set, so 5 becomes 0x85. If the
            // assignment cannot be read, the bytes loaded before stay. The dialog locks these
            // cells, so they are filled in before it gets its data.
            if (ReadTxTsAssignment(*Parameters(), assign))
                for (int i = 0; i < kTsSlotCount; ++i)
                    FPsiData[p][static_cast<std::size_t>(kMsiFirst + i)] =
                        static_cast<std::uint8_t>(assign.ChNoMap[static_cast<std::size_t>(i)] | 0x80);
        }
        dlg.Data = FPsiData[p];
        if (dlg.ShowModal() == framework::kModalOk) {
            FPsiData[p] = dlg.Data;
            // The map cell of the PSI button displays the overhead byte, so PSI[0] is copied there
            // too; otherwise the two would differ on screen and in the parameters.
            CellByte(page, button.Row, button.Col) = dlg.Data[0];
        }
    }
    // Serves all branches, and does no harm after a cancelled dialog since it only redraws the
    // copies.
    ShowBytes();
}

bool TForm_OhSetting::StoreValues()
{
    framework::TParamMgr &params = *Parameters();
    for (int page : FValidLayers) {
        const std::uint16_t base = PageBase(page);
        const auto p = static_cast<std::size_t>(page);
        // A negative result means the identifier belongs to no group, and then none is reported as
        // changed.
        const std::int64_t group = framework::FindSetID(static_cast<std::uint16_t>(ID_OH + base));
        if (group >= 0)
            AddChangedGroup(static_cast<std::uint16_t>(group), false);
        // Writes the copies under the same identifiers LoadData read them from; a change to one
        // needs the same change in the other.
        WriteParamBytes(params, static_cast<std::uint16_t>(ID_OH + base), FOhData[p]);
        WriteParamBytes(params, TtiParam(page, otSM), TtiBytes(FTtiData[p][otSM]));
        WriteParamBytes(params, TtiParam(page, otPM), TtiBytes(FTtiData[p][otPM]));
        if (page == 0)
            for (int t = otTCM1; t <= otTCM6; ++t)
                WriteParamBytes(params, TtiParam(page, t),
                                TtiBytes(FTtiData[p][static_cast<std::size_t>(t)]));
        WriteParamBytes(params, static_cast<std::uint16_t>(ID_FTFL_FWD + base), FtflBytes(FFtflData[p]));
        WriteParamBytes(params, static_cast<std::uint16_t>(ID_PSI + base), FPsiData[p]);
    }
    // Remembers the page in view, which ShowSettings uses to pick the first page.
    params.SetIntValue(ID_OH_PRESET_LAYER, ShownPage());
    return true;
}

} // namespace otn
