/*
 * Brings the selector up in a fixed order: instance lock, settings, document, view, window, and
 * then the event loop. A failed start skips both the loop and the saving of settings.
 */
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
    doc_ = std::make_unique<CQvSelectorDoc>(Settings);
    if (!doc_->OnNewDocument())
        return false;
    view_ = new CQvSelectorView(*doc_);
    frame_ = std::make_unique<CQvSelMainFrm>(view_);
    frame_->show();
    view_->OnInitialUpdate();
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
    // The window goes first and deletes the view with it, before the document the view was built
    // on.
    frame_.reset();
    view_ = nullptr;
    doc_.reset();
    return ExitInstance(code);
}
