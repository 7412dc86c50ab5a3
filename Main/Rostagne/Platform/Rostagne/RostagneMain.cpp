// The main program of the measuring system.
#include "CQvRostagne.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    CQvRostagne theApp;
    return theApp.Run();
}
