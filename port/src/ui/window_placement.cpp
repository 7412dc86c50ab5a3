/*
 * Moves top-level windows over the main window as they are shown. KeepWindowsOverMain installs an
 * application-wide event filter, which passes a window being shown to PlaceOverMain; that ties it
 * to its opener and moves it inside the main window or the screen. PanelArea finds the main window
 * through the same filter, held in g_placement. The application object must exist before
 * KeepWindowsOverMain is called, or nothing is installed.
 */
#include "port/ui/window_placement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace port::ui
{

namespace
{

// `r` moved (not resized) into `room` as far as it fits; its top-left
// corner stays inside `room` when it is larger.
QRect MovedInto(QRect r, const QRect &room)
{
    // Right and bottom come first so that left and top win when `r` is too large. With room 0 to
    // 99 and r 50 to 199, the first step gives -50 to 99 and the left one then 0 to 149.
    if (r.right() > room.right())
        r.moveRight(room.right());
    if (r.bottom() > room.bottom())
        r.moveBottom(room.bottom());
    if (r.left() < room.left())
        r.moveLeft(room.left());
    if (r.top() < room.top())
        r.moveTop(room.top());
    return r;
}

class Placement : public QObject
{
  public:
    // The main window owns the filter as its QObject parent, so the filter is deleted along with
    // it.
    explicit Placement(QWidget *mainWindow) : QObject(mainWindow), main_(mainWindow) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow() && w != main_)
                PlaceOverMain(w, main_);
        }
        // False lets the event go on to the widget, which still has to handle its own Show.
        return false;
    }

    QWidget *Main() const { return main_; }

  private:
    QPointer<QWidget> main_;
};

// Turns null by itself when the main window takes the filter with it, so later calls never reach a
// deleted object.
QPointer<Placement> g_placement;

} // namespace

void PlaceOverMain(QWidget *window, QWidget *mainWindow)
{
    if (window == nullptr || !window->isWindow() || window == mainWindow)
        return;
    // Tool tips, menus and a combo box's list place themselves at their
    // control.
    const Qt::WindowType type = window->windowType();
    if (type == Qt::ToolTip || type == Qt::Desktop || qobject_cast<QMenu *>(window) != nullptr ||
        window->inherits("QComboBoxPrivateContainer"))
        return;
    // Above the window that opened it.
    QWidget *opener = QApplication::activeModalWidget();
    // A modal dialog being shown can itself be the active modal widget; it must not become its own
    // transient parent.
    if (opener == window || (opener != nullptr && !opener->isVisible()))
        opener = nullptr;
    if (opener == nullptr)
        opener = mainWindow;
    if (window->parentWidget() == nullptr && opener != nullptr && opener->windowHandle() != nullptr &&
        window->windowHandle() != nullptr && window->windowHandle()->transientParent() == nullptr)
        window->windowHandle()->setTransientParent(opener->windowHandle());
    // Inside the main window, else inside the screen.
    QRect room;
    const QRect frame = window->frameGeometry();
    if (mainWindow != nullptr && mainWindow->isVisible()) {
        const QRect main = mainWindow->frameGeometry();
        if (frame.width() <= main.width() && frame.height() <= main.height())
            room = main;
    }
    // Still empty when the main window is absent, hidden, or smaller than the window in either
    // direction.
    if (room.isEmpty()) {
        const QScreen *screen = window->screen();
        if (mainWindow != nullptr && mainWindow->screen() != nullptr)
            screen = mainWindow->screen();
        if (screen == nullptr)
            return;
        room = screen->availableGeometry();
    }
    const QRect placed = MovedInto(frame, room);
    if (placed.topLeft() != frame.topLeft())
        window->move(window->pos() + (placed.topLeft() - frame.topLeft()));
}

QRect PanelArea(const QWidget *w)
{
    QWidget *main = g_placement ? g_placement->Main() : nullptr;
    if (main != nullptr && main->isVisible())
        return main->frameGeometry();
    const QScreen *screen = w != nullptr ? w->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

void KeepWindowsOverMain(QWidget *mainWindow)
{
    auto *app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    // The previous filter goes first, so that a repeated call does not leave two of them. A null
    // main window then simply ends the placing.
    if (g_placement) {
        app->removeEventFilter(g_placement);
        delete g_placement.data();
    }
    if (mainWindow == nullptr)
        return;
    g_placement = new Placement(mainWindow);
    app->installEventFilter(g_placement);
}

} // namespace port::ui
