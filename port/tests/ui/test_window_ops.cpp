/*
 * Exercises the window operations that take a handle instead of a widget. One test attaches a
 * child widget and reads each effect back from Qt itself; the other passes handles that have no
 * widget on the calling thread and expects every operation to return false.
 */
#include "port/message.h"
#include "port/ui/message_pump.h"
#include "port/ui/window_ops.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QWidget>

#include <thread>

using namespace port;

namespace
{

class WindowOps : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_window_ops";
        static char *argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv);
    }
    static LRESULT Quiet(HWND, UINT, WPARAM, LPARAM) { return 0; }
};

// Counts its paint events.
class PaintCounter : public QWidget
{
  public:
    using QWidget::QWidget;
    // Lets the test tell a repaint done within the call from one merely scheduled.
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

TEST_F(WindowOps, ActOnTheAttachedWidget)
{
    QWidget top;
    top.resize(600, 400);
    top.move(30, 40);
    // A child rather than a top-level widget, so that moves are relative to the parent and there
    // is a z-order to change. The parent deletes it along with the others.
    auto *child = new PaintCounter(&top);
    auto *sibling = new QWidget(&top);
    auto *edit = new QLineEdit(child);
    HWND hwnd = ui::AttachWindow(child, &Quiet);
    ASSERT_NE(hwnd, nullptr);
    // A child counts as visible only while its ancestors are shown.
    top.show();

    ASSERT_TRUE(ui::MoveWindowByHandle(hwnd, 10, 20, 300, 200, true));
    EXPECT_EQ(child->geometry(), QRect(10, 20, 300, 200));

    ASSERT_TRUE(ui::HideWindowByHandle(hwnd));
    EXPECT_FALSE(child->isVisible());
    ASSERT_TRUE(ui::ShowWindowByHandle(hwnd));
    EXPECT_TRUE(child->isVisible());

    // Puts the sibling on top first, so the raise has something to change.
    sibling->raise();
    ASSERT_TRUE(ui::RaiseWindowByHandle(hwnd));
    EXPECT_EQ(top.children().last(), child); // last child = top of the z-order

    ASSERT_TRUE(ui::EnableWindowByHandle(hwnd, false));
    // Asks the nested edit, since disabling a widget in Qt also disables its descendants.
    EXPECT_FALSE(edit->isEnabled());
    ASSERT_TRUE(ui::EnableWindowByHandle(hwnd, true));
    EXPECT_TRUE(edit->isEnabled());

    child->setFocusPolicy(Qt::StrongFocus);
    ASSERT_TRUE(ui::FocusWindowByHandle(hwnd));
    // The window's focus widget is checked instead of hasFocus(), which would also need the window
    // to be active.
    EXPECT_EQ(top.focusWidget(), child);

    // Flushes paints still pending from the steps above, so the count rises by exactly one. No
    // events run after the call, so that paint must happen inside it.
    QApplication::processEvents();
    const int before = child->paints;
    ASSERT_TRUE(ui::RepaintWindowByHandle(hwnd, true));
    EXPECT_EQ(child->paints, before + 1);

    ui::WindowRect rect;
    ASSERT_TRUE(ui::WindowRectByHandle(hwnd, rect));
    // The rectangle is in screen coordinates, unlike the parent-relative (10, 20) given to the
    // move.
    const QPoint origin = child->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(rect.left, origin.x());
    EXPECT_EQ(rect.top, origin.y());
    EXPECT_EQ(rect.right - rect.left, 300);
    EXPECT_EQ(rect.bottom - rect.top, 200);
}

TEST_F(WindowOps, RefuseHandlesWithoutAWidgetOfThisThread)
{
    HWND message = CreateMessageWindow(&Quiet);
    HWND gone = nullptr;
    {
        // The widget dies at the end of this block and leaves a stale handle behind.
        QWidget w;
        gone = ui::AttachWindow(&w, &Quiet);
    }
    HWND foreign = nullptr;
    // The handle belongs to another thread, which has already ended when the handle is tried.
    std::thread other([&] { foreign = CreateMessageWindow(&Quiet); });
    other.join();
    ui::WindowRect rect;
    for (HWND h : {static_cast<HWND>(nullptr), message, gone, foreign}) {
        EXPECT_FALSE(ui::ShowWindowByHandle(h));
        EXPECT_FALSE(ui::HideWindowByHandle(h));
        EXPECT_FALSE(ui::MoveWindowByHandle(h, 0, 0, 10, 10, true));
        EXPECT_FALSE(ui::RaiseWindowByHandle(h));
        EXPECT_FALSE(ui::EnableWindowByHandle(h, true));
        EXPECT_FALSE(ui::FocusWindowByHandle(h));
        EXPECT_FALSE(ui::RepaintWindowByHandle(h, false));
        EXPECT_FALSE(ui::WindowRectByHandle(h, rect));
    }
    DestroyWindow(message);
}

} // namespace
