#include "Brivane/ui/ViewerProgram.h"

#include "Brivane/ui/FrmResultBrivane.h"

#include "port/instance_channel.h"
#include "port/msgbox.h"
#include "port/sync.h"
#include "port/ui/termination.h"

#include <QApplication>
#include <QPointer>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace brivane
{

std::string AnswerInstanceRequest(const std::string &request, TForm_ResultBrivane &window)
{
    if (request != kReloadRequest)
        return "?";
    // The channel's thread only asks; the window acts on its own thread.
    QMetaObject::invokeMethod(
        &window,
        [w = QPointer<TForm_ResultBrivane>(&window)] {
            if (w)
                w->BringForwardAndReload();
        },
        Qt::QueuedConnection);
    return "OK";
}

int RunBrivane(int argc, char **argv)
{
    const std::string file = argc > 1 ? argv[1] : "";
    const std::string productSwitch = argc > 2 ? argv[2] : "";

    port::InstanceLock::Error error = port::InstanceLock::Error::None;
    std::optional<port::InstanceLock> lock = port::InstanceLock::acquire(kInstanceName, &error);
    if (!lock && error == port::InstanceLock::Error::Busy) {
        // The hand-over is lost when the first one does not answer.
        port::InstanceChannel::request(kInstanceName, kReloadRequest);
        return 0;
    }

    QApplication app(argc, argv);
    // With ORVELIN_BOXES=stderr boxes go to standard error, answered at once.
    const char *boxes = std::getenv("ORVELIN_BOXES");
    if (boxes == nullptr || std::strcmp(boxes, "stderr") != 0)
        port::setMessageBoxService(port::qtMessageBoxService());

    TForm_ResultBrivane window(SelectViewerMode(productSwitch), file);
    port::ui::OnTerminationRequest([&window] { window.close(); });
    // Declared after the window, so that it stops before the window goes.
    std::unique_ptr<port::InstanceChannel> channel;
    if (lock)
        channel = port::InstanceChannel::listen(kInstanceName, [&window](const std::string &request) {
            return AnswerInstanceRequest(request, window);
        });
    window.show();
    app.exec();
    return 0;
}

} // namespace brivane
