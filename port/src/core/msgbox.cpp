/*
 * Answers message box requests through a replaceable service. A request goes to the service held
 * in a mutex-guarded slot or, when the slot is empty, to one that writes the box to stderr and
 * picks the default button. That default is worked out from the type bits, by way of the ordered
 * list of buttons they stand for. The recording service logs each box and replies from its
 * scripted answers first, then its fallback, then the default button.
 */
#include "port/msgbox.h"

#include <cstdio>

namespace port
{

namespace
{

class StandardErrorBox : public MessageBoxService
{
  public:
    int show(HWND owner, const std::string &text, const std::string &caption, UINT type) override
    {
        int answer = defaultAnswer(type);
        std::fprintf(stderr, "port: message box (owner %p, type 0x%x) \"%s\": \"%s\" -> %d\n",
                     static_cast<void *>(owner), static_cast<unsigned>(type), caption.c_str(), text.c_str(),
                     answer);
        return answer;
    }
};

struct MessageBoxSlot {
    std::mutex mutex;
    std::shared_ptr<MessageBoxService> current;
};

MessageBoxSlot &messageBoxSlot()
{
    static MessageBoxSlot s;
    return s;
}

} // namespace

std::vector<int> messageBoxButtons(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
        return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default:
        return {IDOK};
    }
}

int defaultAnswer(UINT type)
{
    std::vector<int> buttons = messageBoxButtons(type);
    // The default-button bits count in steps of 0x100, so the shift gives a zero-based position.
    // MB_YESNO with MB_DEFBUTTON2 gives 1, which is IDNO; MB_DEFBUTTON3 gives 2, past the end of
    // that list, and falls back to IDYES.
    std::size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons[0];
}

std::shared_ptr<MessageBoxService> standardErrorMessageBoxService()
{
    static const std::shared_ptr<MessageBoxService> box = std::make_shared<StandardErrorBox>();
    return box;
}

std::shared_ptr<MessageBoxService> setMessageBoxService(std::shared_ptr<MessageBoxService> next)
{
    MessageBoxSlot &s = messageBoxSlot();
    std::lock_guard lock(s.mutex);
    // After the swap `next` holds the previous service, so a caller can put it back later. Passing
    // null empties the slot.
    std::swap(s.current, next);
    return next;
}

int messageBox(HWND owner, const std::string &text, const std::string &caption, UINT type)
{
    // This copy keeps the service alive until show() returns, even if another thread replaces it
    // meanwhile.
    std::shared_ptr<MessageBoxService> current;
    {
        MessageBoxSlot &s = messageBoxSlot();
        std::lock_guard lock(s.mutex);
        current = s.current;
    }
    if (!current)
        return standardErrorMessageBoxService()->show(owner, text, caption, type);
    // Not under the lock: a modal box runs an event loop, which may show
    // another box.
    return current->show(owner, text, caption, type);
}

RecordingMessageBox::RecordingMessageBox(std::vector<int> answers) : answers_(std::move(answers)) {}

int RecordingMessageBox::show(HWND owner, const std::string &text, const std::string &caption, UINT type)
{
    std::lock_guard lock(mutex_);
    boxes_.push_back({owner, text, caption, type});
    if (next_ < answers_.size())
        return answers_[next_++];
    // A fallback of 0 counts as not set.
    return fallback_ != 0 ? fallback_ : defaultAnswer(type);
}

std::vector<RecordingMessageBox::Box> RecordingMessageBox::boxes() const
{
    std::lock_guard lock(mutex_);
    return boxes_;
}

void RecordingMessageBox::script(std::vector<int> answers)
{
    std::lock_guard lock(mutex_);
    // next_ is left alone, so answers not yet used still come first.
    answers_.insert(answers_.end(), answers.begin(), answers.end());
}

void RecordingMessageBox::setFallback(int answer)
{
    std::lock_guard lock(mutex_);
    fallback_ = answer;
}

} // namespace port
