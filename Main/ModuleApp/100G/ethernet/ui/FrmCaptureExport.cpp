/*
 * Lets the user pick the files of a capture export with four toggle buttons, which are themselves
 * the only store of the choice. Toggle maps an export type to its button, and FileTypes and
 * SetFileTypes turn the button states into a bit mask and back through it. Clicks and SetFileTypes
 * both end in BtnToggleClick, which keeps OK disabled while the mask is 0.
 */
#include "ui/FrmCaptureExport.h"

#include "framework/FolderUtil.h"

#include <QRect>

namespace ethernet
{
namespace ui
{

namespace
{

using framework::ui::TQvPanelButton;

constexpr int kClientWidth = 640;
constexpr int kClientHeight = 210;
constexpr int kCommandLeft = 538;

TQvPanelButton *MakeToggle(QWidget *parent, const char *name, const char *caption, const QRect &place)
{
    auto *b = new TQvPanelButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(caption));
    b->SetStyle(framework::ui::btToggle);
    // Starts checked, so a dialog on which SetFileTypes is never called offers all four types.
    b->SetChecked(true);
    b->setGeometry(place);
    return b;
}

QLabel *MakeLabel(QWidget *parent, const char *name, const char *caption, int left, int top)
{
    auto *l = new QLabel(QString::fromLatin1(caption), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(left, top);
    l->adjustSize();
    return l;
}

} // namespace

TForm_CaptureExport::TForm_CaptureExport(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

TForm_CaptureExport::TForm_CaptureExport(QWidget *owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

void TForm_CaptureExport::FormCreate()
{
    setObjectName("Form_CaptureExport");
    setWindowTitle(QStringLiteral("Capture Export"));
    setFixedSize(kClientWidth, kClientHeight);
    CmdApply()->hide();
    CmdOK()->move(kCommandLeft, CmdOK()->y());
    // Cancel takes the height of the hidden Apply button, which keeps its position although it
    // isn't shown.
    CmdCancel()->move(kCommandLeft, CmdApply()->y());

    LblBinary = MakeLabel(this, "LblBinary", "Binary", 16, 24);
    BtnLibpcap = MakeToggle(this, "BtnLibpcap", "libpcap", QRect(96, 16, 160, 35));
    LblText = MakeLabel(this, "LblText", "Text", 16, 80);
    BtnTable = MakeToggle(this, "BtnTable", "Table", QRect(96, 72, 160, 35));
    BtnSelected = MakeToggle(this, "BtnSelected", "Selected bytes", QRect(264, 72, 160, 35));
    BtnAll = MakeToggle(this, "BtnAll", "All bytes", QRect(96, 120, 160, 35));
    BtnFolder = new TQvPanelButton(this);
    BtnFolder->setObjectName("BtnFolder");
    BtnFolder->setText(QStringLiteral("Open Folder"));
    BtnFolder->setGeometry(16, 164, 160, 35);

    // Must come after the four toggles are made, since Toggle returns the member pointers, null
    // until then. This loop and those below also need the export types to be consecutive from
    // cfPcap to cfDetailAll.
    for (int type = cfPcap; type <= cfDetailAll; ++type)
        connect(Toggle(type), &TQvPanelButton::OnClick, this, [this] { BtnToggleClick(); });
    connect(BtnFolder, &TQvPanelButton::OnClick, this, [this] { BtnFolderClick(); });
}

TQvPanelButton *TForm_CaptureExport::Toggle(int type) const
{
    switch (type) {
    case cfPcap:
        return BtnLibpcap;
    case cfTableAll:
        return BtnTable;
    case cfDetailSelected:
        return BtnSelected;
    default:
        return BtnAll;
    }
}

TCaptureExportTypes TForm_CaptureExport::FileTypes() const
{
    TCaptureExportTypes types = 0;
    // Type n is bit n of the mask: types 1 and 2 together give 2 | 4 = 6. A new type needs a case
    // in Toggle, or it would read the "All bytes" button.
    for (int type = cfPcap; type <= cfDetailAll; ++type)
        if (Toggle(type)->Checked())
            types = static_cast<TCaptureExportTypes>(types | (1u << type));
    return types;
}

void TForm_CaptureExport::SetFileTypes(TCaptureExportTypes types)
{
    for (int type = cfPcap; type <= cfDetailAll; ++type)
        Toggle(type)->SetChecked((types & (1u << type)) != 0);
    // Called directly so that OK follows the new states whether or not SetChecked raises OnClick.
    BtnToggleClick();
}

void TForm_CaptureExport::BtnToggleClick()
{
    CmdOK()->setEnabled(FileTypes() != 0);
}

void TForm_CaptureExport::BtnFolderClick()
{
    framework::OpenFolder(CaptureDataFolder());
}

} // namespace ui
} // namespace ethernet
