// The main program of the measuring system.
#include "CQvLog.h"
#include "CQvMainWnd.h"
#include "CQvRostagne.h"

#include "port/msgbox.h"
#include "port/ui/message_pump.h"
#include "port/ui/termination.h"

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{

// A run without anybody at the screen: every box goes to the log and, by
// the default service, to standard error, answered with its default button.
class UnattendedBoxes : public port::MessageBoxService
{
  public:
    std::shared_ptr<port::MessageBoxService> standardError;

    int show(HWND owner, const std::string &text, const std::string &caption, UINT type) override
    {
        const int answer = standardError->show(owner, text, caption, type);
        const std::string line =
            "Message box \"" + caption + "\": \"" + text + "\" answered " + std::to_string(answer);
        CQvLog::GetInstance()->OperationLog(line.c_str(), __FILE__, __LINE__);
        return answer;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Boxes are shown as windows, owned by the widget of their owner; with
    // ORVELIN_BOXES=stderr they are written to standard error and the log
    // and answered with their default button.
    const char *boxes = std::getenv("ORVELIN_BOXES");
    if (boxes != nullptr && std::strcmp(boxes, "stderr") == 0) {
        auto unattended = std::make_shared<UnattendedBoxes>();
        unattended->standardError = port::standardErrorMessageBoxService();
        port::setMessageBoxService(unattended);
    } else {
        port::setMessageBoxService(
            port::qtMessageBoxService([](HWND owner) -> void * { return port::ui::WidgetOf(owner); }));
    }
    CQvRostagne theApp;
    // Ctrl+C or a stop from outside ends as a session end does: settings,
    // window state and backups are kept, the units disconnected.
    port::ui::OnTerminationRequest([&theApp] {
        if (CQvMainWnd *main = theApp.MainWnd())
            main->EndOnRequest();
        else
            QCoreApplication::quit();
    });
    return theApp.Run();
}
