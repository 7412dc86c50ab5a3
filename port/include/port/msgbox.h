// The message-box service: every modal message box of the system goes
// through messageBox().
//
// The programs put the Qt service in place (qtMessageBoxService(), from the
// UI part OrvelinPortUi); tests put a RecordingMessageBox with scripted
// answers. With no service set a box is written to standard error and
// answered with its default button at once: nothing ever blocks.
//
// Types and answers keep their Windows values, so stored and exchanged
// values (style 36, answer 6, ...) mean what they always meant. Texts are
// UTF-8; "\r\n" line breaks are accepted.
#pragma once

#include "port/handles.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Buttons (one of these)
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
inline constexpr UINT MB_TYPEMASK = 0xF;
// Icons
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONSTOP = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_ICONMASK = 0xF0;
// Default button
inline constexpr UINT MB_DEFBUTTON1 = 0x0;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFBUTTON4 = 0x300;
inline constexpr UINT MB_DEFMASK = 0xF00;
// Modality and placement (every box here is modal; kept for callers)
inline constexpr UINT MB_APPLMODAL = 0x0;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr UINT MB_TOPMOST = 0x40000;

// Answers
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

namespace port
{

// The answers of a box's buttons, left to right. An unknown button set is
// taken as MB_OK.
std::vector<int> messageBoxButtons(UINT type);
// The answer of the default button; a default beyond the last button is the
// first button.
int defaultAnswer(UINT type);

class MessageBoxService
{
  public:
    virtual ~MessageBoxService() = default;
    // Shows a modal box and returns the answer (IDOK, IDYES, ...).
    virtual int show(HWND owner, const std::string &text, const std::string &caption, UINT type) = 0;
};

// Puts a service in place; null puts back the default (standard error, default
// answer). Returns the service that was in place.
std::shared_ptr<MessageBoxService> setMessageBoxService(std::shared_ptr<MessageBoxService> service);

// The default service: the box on standard error, answered with its default
// button.
std::shared_ptr<MessageBoxService> standardErrorMessageBoxService();

// Shows a box through the service in place and returns its answer.
int messageBox(HWND owner, const std::string &text, const std::string &caption, UINT type);

// A service for tests: records every box and answers from a script, in
// order; once the script is used up, with the fallback answer (the box's
// default button unless set).
class RecordingMessageBox : public MessageBoxService
{
  public:
    struct Box {
        HWND owner;
        std::string text;
        std::string caption;
        UINT type;
    };

    explicit RecordingMessageBox(std::vector<int> answers = {});
    int show(HWND owner, const std::string &text, const std::string &caption, UINT type) override;

    std::vector<Box> boxes() const;
    // Adds answers to the end of the script.
    void script(std::vector<int> answers);
    // The answer once the script is used up; 0 goes back to the default button.
    void setFallback(int answer);

  private:
    mutable std::mutex mutex_;
    std::vector<Box> boxes_;
    std::vector<int> answers_;
    std::size_t next_ = 0;
    int fallback_ = 0;
};

// The Qt service (QMessageBox, application-modal), defined in OrvelinPortUi.
// `ownerWidget` maps an owner window to the QWidget* that parents the box
// (null: none); without it boxes have no parent. A box asked for from another
// thread is shown on the Qt application's thread while the caller waits.
// Without a Qt application the box is answered as by the default service.
std::shared_ptr<MessageBoxService> qtMessageBoxService(std::function<void *(HWND)> ownerWidget = {});

} // namespace port
