// The main program of the measuring system.
#include "CQvLog.h"
#include "CQvRostagne.h"

#include "port/msgbox.h"
#include "port/ui/message_pump.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{

// A run without anybody at the screen: every box is written to standard
// error and the log and answered with its default button.
class UnattendedBoxes : public port::MessageBoxService
{
  public:
    int show(HWND, const std::string &text, const std::string &caption, UINT type) override
    {
        const int answer = port::defaultAnswer(type);
        const std::string line =
            "Message box \"" + caption + "\": \"" + text + "\" answered " + std::to_string(answer);
        std::fprintf(stderr, "Rostagne: %s\n", line.c_str());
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
    if (boxes != nullptr && std::strcmp(boxes, "stderr") == 0)
        port::setMessageBoxService(std::make_shared<UnattendedBoxes>());
    else
        port::setMessageBoxService(
            port::qtMessageBoxService([](HWND owner) -> void * { return port::ui::WidgetOf(owner); }));
    CQvRostagne theApp;
    return theApp.Run();
}
