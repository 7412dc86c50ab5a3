/*
 * Sets up a window of fixed size at the screen's origin around one central widget, which the
 * window then owns and deletes.
 */
#include "SelMainFrm.h"

CQvSelMainFrm::CQvSelMainFrm(QWidget *view)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint)
{
    setWindowTitle(kSelectorTitle);
    if (view == nullptr) {
        view = new QWidget;
        view->setObjectName("SelectorView");
    }
    setCentralWidget(view);
    setFixedSize(kSelectorFrameWidth, kSelectorFrameHeight);
    move(0, 0);
}
