#include "ui/StreamEntry.h"

#include "framework/Parameter.h"

#include <QDialog>

namespace ethernet
{

TForm_StreamEntry::TForm_StreamEntry(QWidget *owner)
    : framework::TForm_DialogBase(owner), FBackup(std::make_unique<TStreamEntry>(nullptr, -1))
{
    setWindowTitle(QStringLiteral("Stream Control/Header"));
}

TForm_StreamEntry::~TForm_StreamEntry() = default;

void TForm_StreamEntry::SetParameters(framework::TParamMgr &params)
{
    framework::TForm_DialogBase::SetParameters(params);
}

void TForm_StreamEntry::SetEntry(int stream_no, TStreamEntry &entry)
{
    FStreamNo = stream_no;
    FEntry = &entry;
    FBackup = std::make_unique<TStreamEntry>(nullptr, stream_no);
    FBackup->Copy(entry);
}

void TForm_StreamEntry::RestoreBackup()
{
    if (FStreamData != nullptr && FBackup->Number() >= 0)
        FStreamData->Entry(FBackup->Number()).Copy(*FBackup);
}

void TForm_StreamEntry::CmdOKClick()
{
    done(QDialog::Accepted);
}

void TForm_StreamEntry::CmdCancelClick()
{
    done(QDialog::Rejected);
}

int EditStreamEntry(QWidget *parent, framework::TForm_App *main_form, framework::TParamMgr &params,
                    TStreamData &data, TArpData *arp_data, int stream_no, TStreamEntryOwner owner)
{
    TForm_StreamEntry form(parent);
    form.SetMainForm(main_form);
    form.SetStreamData(&data);
    form.SetArpResolveData(arp_data);
    form.SetEntryOwner(std::move(owner));
    form.SetParameters(params);
    form.SetEntry(stream_no, data.Entry(stream_no));
    const int result = form.ShowModal();
    if (result != QDialog::Accepted)
        form.RestoreBackup();
    return result;
}

} // namespace ethernet
