#include "SelectorApp.h"

#include "port/msgbox.h"

#include <QApplication>

bool CQvSelectorApp::InitInstance()
{
    port::InstanceLock::Error error = port::InstanceLock::Error::None;
    lock_ = port::InstanceLock::acquire(kSelectorInstanceName, &error);
    if (!lock_) {
        port::messageBox(nullptr, kSelectorAlreadyRunning, "Selector", MB_OK);
        return false;
    }
    Settings.Load();
    frame_ = std::make_unique<CQvSelMainFrm>();
    frame_->show();
    return true;
}

int CQvSelectorApp::ExitInstance(int code)
{
    Settings.Save();
    return code;
}

int CQvSelectorApp::Run()
{
    if (!InitInstance())
        return 0;
    const int code = QApplication::exec();
    frame_.reset();
    return ExitInstance(code);
}
