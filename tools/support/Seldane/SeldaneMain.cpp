// Seldane unit-id ["-debug"]: the slave-mode relay and its window. The
// unit id is only shown; "-debug" (any case) writes the log. Any other
// number of arguments ends the program at once.
//
// Exit codes: 2 "Selector", 1 "Shutdown" confirmed (the selector then
// powers the PC off); every other end, a closed window or an end asked for
// from outside, gives 0.
#include "Relay.h"
#include "RelayLog.h"
#include "RelaySettings.h"
#include "SeldaneWindow.h"

#include "port/icmp.h"
#include "port/msgbox.h"
#include "port/net_interfaces.h"
#include "port/paths.h"
#include "port/ui/termination.h"

#include <QApplication>

#include <cstdlib>
#include <memory>

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3)
        return 0;
    const int unitId = std::atoi(argv[1]);
    const bool debug = argc == 3 && port::namesEqualNoCase(argv[2], "-debug");

    RelayLog log;
    if (debug && !log.Open(RelayLog::DefaultPath()))
        return 0;
    log.Write(kEvStarted);

    int code = 0;
    {
        QApplication app(argc, argv);
        port::setMessageBoxService(port::qtMessageBoxService());
        SeldaneWindow window(unitId, log);
        // An end asked for from outside closes the window the normal way.
        port::ui::OnTerminationRequest([&window] { window.close(); });
        window.show();

        // Without a pinger the relay is not started; the window stays.
        std::unique_ptr<Relay> relay;
        if (std::shared_ptr<port::Pinger> pinger = port::systemPinger()) {
            const RelaySettings settings = ReadRelaySettings(
                port::programPath("Seldane.ini"), port::onUnitsNetwork(port::localIpv4Addresses()));
            relay = std::make_unique<Relay>(settings, std::move(pinger), log);
            if (!relay->Start())
                relay.reset();
        }
        code = app.exec();
        if (code != 1 && code != 2)
            code = 0;
        relay.reset();
    }
    log.Write(kEvEnded);
    log.Close();
    return code;
}
