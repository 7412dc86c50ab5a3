#include "FrmMain.h"

#include "FrmRemote.h"
#include "SetupServices.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace delvoran
{

bool bAppPreExecute(std::optional<port::InstanceLock> &lock)
{
    port::InstanceLock::Error error = port::InstanceLock::Error::None;
    std::string why;
    lock = port::InstanceLock::acquire(kInstanceName, &error, &why);
    if (lock)
        return true;
    if (error == port::InstanceLock::Error::Busy) {
        ShowErrorDialog("0x00060");
        return false;
    }
    LogError(why + "(bAppPreExecute)");
    return false;
}

FrmMain::FrmMain(SetupState &state, QWidget *parent) : QDialog(parent), state_(state)
{
    setObjectName("frmMain");
    setWindowTitle("Setup Utility for Orvelin");
    auto *model = new QHBoxLayout;
    model->addWidget(new QLabel("Model Name", this));
    auto *name = new QLabel("Orvelin 40/100G Ethernet Analyzer", this);
    name->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    model->addWidget(name, 1);

    auto *functions = new QGroupBox("Function", this);
    auto *grid = new QGridLayout(functions);
    auto button = [functions](const char *caption, const char *objectName) {
        auto *b = new QPushButton(caption, functions);
        b->setObjectName(objectName);
        b->setMinimumSize(220, 60);
        return b;
    };
    RemoteButton = button("Remote Control", "RemoteButton");
    TransceiverButton = button("Transceiver Configuration", "TransceiverButton");
    HardwareButton = button("Hardware Setting", "HardwareButton");
    RunningTimerButton = button("Running Timer", "RunningTimerButton");
    // The unit's data (hardware, transceiver table, running time) come with
    // the maintenance functions; until then their buttons stay disabled.
    for (QPushButton *later : {TransceiverButton, HardwareButton, RunningTimerButton}) {
        later->setEnabled(false);
        later->setToolTip("Not available in this version");
    }
    grid->addWidget(RemoteButton, 0, 0);
    grid->addWidget(TransceiverButton, 0, 1);
    grid->addWidget(HardwareButton, 1, 0);
    grid->addWidget(RunningTimerButton, 1, 1);

    WriteBtn = new QPushButton("Write", this);
    WriteBtn->setObjectName("WriteBtn");
    WriteBtn->setEnabled(false);
    WriteBtn->setToolTip("Not available in this version");
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 10);
    ProgressBar1->setValue(0);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(model);
    layout->addWidget(functions);
    layout->addWidget(WriteBtn);
    layout->addWidget(ProgressBar1);
    connect(RemoteButton, &QPushButton::clicked, this, &FrmMain::OpenRemote);
}

bool FrmMain::Load(std::optional<port::InstanceLock> &lock)
{
    if (!bAppPreExecute(lock))
        return false;
    return subReadRemoteCntFile(state_);
}

void FrmMain::OpenRemote()
{
    FrmRemote remote(state_, this);
    remote.exec();
}

} // namespace delvoran
