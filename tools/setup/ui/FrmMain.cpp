/*
 * Builds the main menu, runs its start-up and carries the flash write from the button to the
 * closing of the form. Load() does the start-up steps in order and stops at the first that fails.
 * The function buttons build their form on the stack and show it through Run(). Write() gives the
 * library call to a worker thread; when that ends, Written() starts a chain of timer shots to
 * Step(), and the last step accepts the form. Meanwhile writing_ tells eventFilter() and done() to
 * keep input out and the form open.
 */
#include "FrmMain.h"

#include "FrmHardwareset.h"
#include "FrmPasswd.h"
#include "FrmPlimsk.h"
#include "FrmRemote.h"
#include "FrmTransceiver.h"
#include "SetupServices.h"
#include "SuLibrary.h"

#include "port/msgbox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <memory>
#include <string>

namespace delvoran
{

// The lock is put into the caller's optional, so it outlasts this call. Only a lock held elsewhere
// brings up a dialog; other errors go to the log with their reason, and both give false.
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
    grid->addWidget(RemoteButton, 0, 0);
    grid->addWidget(TransceiverButton, 0, 1);
    grid->addWidget(HardwareButton, 1, 0);
    grid->addWidget(RunningTimerButton, 1, 1);

    WriteBtn = new QPushButton("Write", this);
    WriteBtn->setObjectName("WriteBtn");
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    // The range equals kWriteSteps, so each Step() moves the bar by one tenth.
    ProgressBar1->setRange(0, 10);
    ProgressBar1->setValue(0);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(model);
    layout->addWidget(functions);
    layout->addWidget(WriteBtn);
    layout->addWidget(ProgressBar1);
    connect(RemoteButton, &QPushButton::clicked, this, &FrmMain::OpenRemote);
    connect(TransceiverButton, &QPushButton::clicked, this, &FrmMain::OpenTransceiver);
    connect(HardwareButton, &QPushButton::clicked, this, &FrmMain::OpenHardware);
    connect(RunningTimerButton, &QPushButton::clicked, this, &FrmMain::OpenRunningTimer);
    connect(WriteBtn, &QPushButton::clicked, this, &FrmMain::Write);
    // exec() returns only when the form is closed, which the Open functions need because their
    // form is a local variable.
    runForm_ = [](QDialog &form) { form.exec(); };
}

bool FrmMain::Load(std::optional<port::InstanceLock> &lock)
{
    // The unit's data comes first because the function forms work on what the library has read.
    // Any result but 0 ends the program here, before the lock is tried.
    const int32_t read = Su().SuReadAll();
    if (read != 0) {
        port::messageBox(nullptr, "Flash read fail (Err Code = " + std::to_string(read) + ")", "Delvoran",
                         MB_OK | MB_ICONSTOP);
        EndProgram(kEndFailure);
    }
    if (!bAppPreExecute(lock))
        return false;
    return subReadRemoteCntFile(state_);
}

void FrmMain::Run(QDialog &form)
{
    runForm_(form);
}

void FrmMain::OpenRemote()
{
    FrmRemote remote(state_, this);
    Run(remote);
}

void FrmMain::OpenTransceiver()
{
    FrmTransceiver transceiver(this);
    Run(transceiver);
}

void FrmMain::OpenHardware()
{
    // Asked before the form is built, since its constructor already reads the unit's data.
    if (!AskMaintenancePassword(this))
        return;
    FrmHardwareset hardware(this);
    Run(hardware);
}

void FrmMain::OpenRunningTimer()
{
    // The button stays disabled until the inner block has ended, so the form is destroyed before
    // another can be opened.
    RunningTimerButton->setEnabled(false);
    {
        FrmPlimsk plimsk(this);
        Run(plimsk);
    }
    RunningTimerButton->setEnabled(true);
}

void FrmMain::Write()
{
    // A second call while a write is running would start a second worker on the same library.
    if (writing_)
        return;
    writing_ = true;
    WriteBtn->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Installed on the application rather than the form, because mouse and key events go to the
    // child widgets and a filter on the form alone would miss them.
    qApp->installEventFilter(this);
    // The transfer runs beside the event loop, so the form keeps repainting;
    // nothing else calls the library meanwhile (the input is shut out).
    const auto writeAll = Su().SuWriteAll;
    // Shared by the worker's function and the handler below, so the result lives until both are
    // done with it.
    auto result = std::make_shared<std::atomic<int32_t>>(0);
    QThread *worker = QThread::create([writeAll, result] { result->store(writeAll()); });
    // Connected before start(), so a quick finish is not missed. With the form as context the
    // handler runs in the form's thread, where widgets may be touched, and is dropped if the form
    // is gone.
    connect(worker, &QThread::finished, this, [this, worker, result] {
        worker->deleteLater();
        Written(result->load());
    });
    worker->start();
}

void FrmMain::Written(int32_t result)
{
    if (result != 0) {
        // Laid over the wait cursor of Write() for the message box; the restore below brings the
        // wait cursor back for the steps.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        port::messageBox(nullptr, "Flash write fail (Err Code = " + std::to_string(result) + ")", "Delvoran",
                         MB_OK | MB_ICONSTOP);
        QApplication::restoreOverrideCursor();
    }
    // Whatever the result: the unit restarts meanwhile.
    ProgressBar1->setValue(0);
    QTimer::singleShot(stepMs_, this, &FrmMain::Step);
}

void FrmMain::Step()
{
    ProgressBar1->setValue(ProgressBar1->value() + 1);
    // Each shot arms the next one. With 10 steps of 2000 ms the bar reaches 10 after 20 seconds,
    // the test fails and the form is finished.
    if (ProgressBar1->value() < kWriteSteps) {
        QTimer::singleShot(stepMs_, this, &FrmMain::Step);
        return;
    }
    ProgressBar1->setValue(ProgressBar1->maximum());
    // Undoes what Write() set up. The filter and the flag go before accept(), so a close event of
    // the form is no longer swallowed.
    qApp->removeEventFilter(this);
    writing_ = false;
    WriteBtn->setEnabled(true);
    QApplication::restoreOverrideCursor();
    accept();
}

// Sees the events of every object in the application. The widget test must precede the cast, and
// window() tells the form's own children from others: a click on WriteBtn is dropped, one in a
// message box without parent passes.
bool FrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // While writing, the form takes no input and cannot be closed; other
    // windows (the failure's box) work as usual.
    if (!writing_ || !watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != this)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::Close:
        // Returning true stops delivery; ignoring the event as well is what refuses a Close.
        // Painting and timers take the default branch, so the bar keeps moving.
        event->ignore();
        return true;
    default:
        return false;
    }
}

// reject() also ends up here, with Rejected, so a way out that is not an input event is stopped
// too. The accept() of Step() passes.
void FrmMain::done(int result)
{
    if (writing_ && result != Accepted)
        return; // no leaving while the unit restarts
    QDialog::done(result);
}

} // namespace delvoran
