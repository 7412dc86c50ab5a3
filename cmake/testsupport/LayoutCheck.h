// The screen check of the Qt Widgets tests: walks a window's widget tree and
// names every text that is drawn cut, every two visible sibling controls
// that overlap and a window that does not lie where it belongs.
//
// Texts are taken from what the widgets paint, not from what they hold:
// each visible widget is rendered alone into a recording device, and every
// text item it draws must lie inside the widget's visible part (the widget
// clipped by its parents) and inside the clip it was drawn with. A text that
// a control shortened on purpose ("…") passes when the control carries the
// full text as a tool tip (the widget's own, a tab's, or an item's).
#pragma once

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTextItem>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace ui_test
{

// A paint device that keeps the texts drawn on it: where each lies (device
// pixels) and the clip it was drawn with.
class TextRecorder : public QPaintDevice
{
  public:
    struct Drawn {
        QString text;
        QRectF box;  // the text's ink height and advance width
        QRectF clip; // the painter's clip; null without one
        // The middle of the line's start and end, along the text however
        // it is turned.
        QPointF start, end;
    };

    explicit TextRecorder(QSize size) : size_(size), engine_(this) {}
    QPaintEngine *paintEngine() const override { return const_cast<Engine *>(&engine_); }
    const std::vector<Drawn> &Texts() const { return drawn_; }

  protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        case PdmWidthMM:
            return size_.width() * 254 / 960;
        case PdmHeightMM:
            return size_.height() * 254 / 960;
        default:
            return 0;
        }
    }

  private:
    class Engine : public QPaintEngine
    {
      public:
        explicit Engine(TextRecorder *owner) : QPaintEngine(AllFeatures), owner_(owner) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath &) override {}
        void drawRects(const QRectF *, int) override {}
        void drawLines(const QLineF *, int) override {}
        void drawEllipse(const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
        void drawPoints(const QPointF *, int) override {}
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            const QString text = item.text();
            // A text in a see-through pen leaves its place to a drawing of
            // its own (a turned caption).
            if (text.trimmed().isEmpty() || painter()->pen().color().alpha() == 0)
                return;
            const QFontMetricsF fm(item.font());
            // The ink of the letters: from a capital's top to the baseline,
            // and half the descent below it (a descender cut by a pixel is
            // not a cut text).
            const QRectF local(p.x(), p.y() - fm.capHeight(), item.width(),
                               fm.capHeight() + fm.descent() / 2);
            const QTransform t = painter()->deviceTransform();
            Drawn d;
            d.text = text;
            d.box = t.mapRect(local);
            const double middle = p.y() - fm.capHeight() / 2;
            d.start = t.map(QPointF(p.x(), middle));
            d.end = t.map(QPointF(p.x() + item.width(), middle));
            if (painter()->hasClipping()) {
                d.clip = t.mapRect(painter()->clipBoundingRect());
                // A text drawn into no room at all is never seen (a cell
                // of a column of no width).
                if (d.clip.width() < 2 || d.clip.height() < 2)
                    return;
            }
            owner_->drawn_.push_back(d);
        }
        Type type() const override { return User; }

      private:
        TextRecorder *owner_;
    };

    QSize size_;
    Engine engine_;
    std::vector<Drawn> drawn_;
};

// One widget's description in a failure: its class, object name and place.
inline std::string Describe(const QWidget *w)
{
    std::string s = w->metaObject()->className();
    if (!w->objectName().isEmpty())
        s += " '" + w->objectName().toStdString() + "'";
    const QRect g = w->geometry();
    s += " at (" + std::to_string(g.x()) + "," + std::to_string(g.y()) + " " + std::to_string(g.width()) +
         "x" + std::to_string(g.height()) + ")";
    return s;
}

inline std::string WindowName(const QWidget *window)
{
    std::string s = window->metaObject()->className();
    if (!window->windowTitle().isEmpty())
        s += " \"" + window->windowTitle().toStdString() + "\"";
    return s;
}

// Whether `w` shows a part of its content that scrolls: a scroll area's
// viewport, or a pane with a scroll bar of its own.
inline bool Scrolls(const QWidget *w)
{
    if (w->objectName() == QLatin1String("qt_scrollarea_viewport"))
        return true;
    for (const QObject *o : w->children())
        if (const auto *bar = qobject_cast<const QScrollBar *>(o))
            if (bar->isVisible())
                return true;
    return false;
}

// The part of `w` that its parents let be seen, in its own coordinates
// (empty when none is).
inline QRect VisiblePart(const QWidget *w)
{
    QRect part = w->rect();
    for (const QWidget *p = w; p != nullptr && !p->isWindow(); p = p->parentWidget()) {
        const QWidget *parent = p->parentWidget();
        // What a scroll area shows of its content is the operator's choice.
        if (parent == nullptr || Scrolls(parent))
            break;
        const QRect inParent = parent->rect();
        part = part.intersected(QRect(w->mapFrom(parent, inParent.topLeft()), inParent.size()));
    }
    return part;
}

// The tool tips a widget carries for its texts: its own, its tabs', its
// items' (the visible rows of an item view, or of the view a viewport or
// header belongs to).
inline QStringList ToolTipsOf(const QWidget *w)
{
    QStringList tips;
    if (!w->toolTip().isEmpty())
        tips << w->toolTip();
    if (const auto *tabs = qobject_cast<const QTabBar *>(w))
        for (int i = 0; i < tabs->count(); ++i)
            tips << tabs->tabToolTip(i);
    const QAbstractItemView *view = qobject_cast<const QAbstractItemView *>(w);
    for (const QWidget *p = w->parentWidget(); view == nullptr && p != nullptr && !p->isWindow();
         p = p->parentWidget())
        view = qobject_cast<const QAbstractItemView *>(p);
    if (view != nullptr && view->model() != nullptr) {
        const QAbstractItemModel *m = view->model();
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < m->rowCount(root) && r < 2000; ++r)
            for (int c = 0; c < m->columnCount(root); ++c)
                tips << m->index(r, c, root).data(Qt::ToolTipRole).toString();
        for (int c = 0; c < m->columnCount(root); ++c)
            tips << m->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString();
        for (int r = 0; r < m->rowCount(root) && r < 2000; ++r)
            tips << m->headerData(r, Qt::Vertical, Qt::ToolTipRole).toString();
    }
    return tips;
}

// Qt's own parts of a composite widget (a scroll area's viewport and bars,
// a tab widget's bar and stack, a tab bar's scroll buttons) are laid out by
// Qt.
inline bool QtInternal(const QWidget *w)
{
    return w->objectName().startsWith(QLatin1String("qt_")) ||
           (w->parentWidget() != nullptr && qobject_cast<const QTabBar *>(w->parentWidget()) != nullptr);
}

// The texts `w` itself draws that are cut: outside its visible part, or
// outside the clip they were drawn with, or shortened with no tool tip
// carrying the whole text.
inline void CheckTexts(const QWidget *window, QWidget *w, std::vector<std::string> &faults)
{
    // A scroll area's viewport shows its content in part; its texts are held
    // to the clips they are drawn with (their cells).
    const bool scrolls = w->objectName() == QLatin1String("qt_scrollarea_viewport");
    const QRect part = scrolls ? QRect(-100000, -100000, 200000, 200000) : VisiblePart(w);
    const auto *view = scrolls ? qobject_cast<const QAbstractItemView *>(w->parentWidget()) : nullptr;
    if (part.isEmpty() || (scrolls && VisiblePart(w).isEmpty()))
        return;
    TextRecorder device(w->size());
    w->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    // A text drawn several times at one place (a style draws a progress
    // text once per clip) is seen through the union of its clips.
    std::map<std::tuple<QString, int, int>, std::pair<QRectF, QRectF>> texts;
    std::map<std::tuple<QString, int, int>, std::pair<QPointF, QPointF>> ends;
    for (const TextRecorder::Drawn &d : device.Texts()) {
        const auto key = std::make_tuple(d.text, qRound(d.box.x()), qRound(d.box.y()));
        auto at = texts.find(key);
        if (at == texts.end()) {
            texts.emplace(key, std::make_pair(d.box, d.clip));
            ends.emplace(key, std::make_pair(d.start, d.end));
        } else if (!at->second.second.isNull())
            at->second.second = d.clip.isNull() ? QRectF() : at->second.second.united(d.clip);
    }
    // A glyph's advance may pass its ink by a pixel or two.
    const QRectF seen = QRectF(part).adjusted(-2, -1, 2, 1);
    for (const auto &[key, where] : texts) {
        const QString &text = std::get<0>(key);
        const auto &[box, clip] = where;
        QRectF room = clip;
        if (scrolls && !clip.isNull()) {
            // A cell at the viewport's edge is shown as far as it is
            // scrolled in.
            constexpr double kFar = 1e6;
            if (clip.left() <= 0)
                room.setLeft(-kFar);
            if (clip.top() <= 0)
                room.setTop(-kFar);
            if (clip.right() >= w->width() - 1)
                room.setRight(kFar);
            if (clip.bottom() >= w->height() - 1)
                room.setBottom(kFar);
        }
        QRectF allowed = clip.isNull() ? seen : room.adjusted(-2, -1, 2, 1).intersected(seen);
        // In an item view a text belongs to the cell it is drawn in (the
        // whole span of a spanned cell), whatever clip it was drawn with: a
        // caption the view's own drawing turns or places is held to its
        // cell as the style's texts are.
        if (view != nullptr) {
            // The cell under the text's middle, else under its start or
            // its end (a text aligned to one side runs off the other).
            QModelIndex at = view->indexAt(box.center().toPoint());
            const auto &[start, end] = ends.at(key);
            if (!at.isValid())
                at = view->indexAt(start.toPoint());
            if (!at.isValid())
                at = view->indexAt(end.toPoint());
            if (at.isValid())
                allowed = allowed.intersected(QRectF(view->visualRect(at)).adjusted(-2, -1, 2, 1));
        }
        std::string why;
        const QWidget *over = nullptr;
        for (const QObject *o : w->children())
            if (const auto *child = qobject_cast<const QWidget *>(o))
                if (!child->isWindow() && child->isVisible() && !QtInternal(child) &&
                    QRectF(child->geometry()).adjusted(1, 1, -1, -1).intersects(box))
                    over = child;
        if (!allowed.contains(box))
            why = "cut";
        else if (over != nullptr)
            why = "covered by " + Describe(over);
        else if (text.contains(QChar(0x2026))) {
            const QString shown = text.left(text.indexOf(QChar(0x2026)));
            bool carried = false;
            for (const QString &tip : ToolTipsOf(w))
                carried = carried || (tip.startsWith(shown) && tip.size() > shown.size());
            if (!carried)
                why = "shortened with no tool tip";
        }
        if (why.empty())
            continue;
        const auto px = [](double v) { return std::to_string(qRound(v)); };
        faults.push_back(WindowName(window) + ": " + Describe(w) + ": text \"" + text.toStdString() + "\" " +
                         why + " (text " + px(box.left()) + ".." + px(box.right()) + " x " + px(box.top()) +
                         ".." + px(box.bottom()) + ", room " + px(allowed.left()) + ".." +
                         px(allowed.right()) + " x " + px(allowed.top()) + ".." + px(allowed.bottom()) + ")");
    }
}

// Two visible sibling controls of one parent that overlap (one lying wholly
// on the other, as a button over a grid, is placed so on purpose, and
// neighbours may share a border line of one pixel), and a
// control that runs off its parent (but for what a scroll area scrolls).
inline void CheckOverlaps(const QWidget *window, const QWidget *parent, std::vector<std::string> &faults)
{
    std::vector<const QWidget *> shown;
    for (const QObject *o : parent->children())
        if (const auto *w = qobject_cast<const QWidget *>(o))
            if (!w->isWindow() && w->isVisible() && !QtInternal(w) && !w->geometry().isEmpty() &&
                !w->testAttribute(Qt::WA_TransparentForMouseEvents))
                shown.push_back(w);
    const bool scrolled = Scrolls(parent);
    for (const QWidget *w : shown)
        if (!scrolled && !parent->rect().contains(w->geometry()))
            faults.push_back(WindowName(window) + ": " + Describe(w) + " runs off " + Describe(parent));
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            if (const QRect a = shown[i]->geometry(), b = shown[j]->geometry(), both = a.intersected(b);
                !both.isEmpty() && both.width() > 1 && both.height() > 1 && !a.contains(b) && !b.contains(a))
                faults.push_back(WindowName(window) + ": " + Describe(shown[i]) + " and " +
                                 Describe(shown[j]) + " overlap in " + Describe(parent));
}

// The whole check of one shown window: every text its visible widgets draw,
// the overlaps of sibling controls, and the window inside `screen` (and
// inside `owner`'s frame when given).
inline std::vector<std::string> CheckWindow(QWidget *window, const QRect &screen, const QRect &owner = {})
{
    std::vector<std::string> faults;
    const QRect frame = window->frameGeometry();
    const auto rect = [](const QRect &r) {
        return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
               "x" + std::to_string(r.height()) + ")";
    };
    if (!screen.contains(frame))
        faults.push_back(WindowName(window) + ": the window " + rect(frame) + " is not inside the screen " +
                         rect(screen));
    if (!owner.isEmpty() && !owner.contains(frame))
        faults.push_back(WindowName(window) + ": the window " + rect(frame) +
                         " is not inside the main window " + rect(owner));
    std::vector<QWidget *> todo{window};
    while (!todo.empty()) {
        QWidget *w = todo.back();
        todo.pop_back();
        CheckTexts(window, w, faults);
        CheckOverlaps(window, w, faults);
        for (QObject *o : w->children())
            if (auto *child = qobject_cast<QWidget *>(o))
                if (!child->isWindow() && child->isVisible())
                    todo.push_back(child);
    }
    return faults;
}

inline std::string Listed(const std::vector<std::string> &faults)
{
    std::string s;
    for (const std::string &f : faults)
        s += "  " + f + "\n";
    return s;
}

// Walks the windows a program opens from a control: clicks a button, and
// when the click shows a window (a modal one is seen from inside its own
// loop) hands it to `Seen`, walks its tab pages and its buttons in turn to
// the depth given, and closes it. Each window (class and title) is walked
// once; its buttons captioned as in `Skipped` are never clicked.
class WindowWalker
{
  public:
    std::function<void(QWidget *window, int depth)> Seen;
    int MaxDepth = 3;
    QStringList Skipped = {"OK",   "Cancel", "Close",     "Apply", "Yes", "No",
                           "Exit", "Enter",  "Shut Down", "Start", "Stop"};

    // Clicks `button`; what it opened is seen, walked and closed.
    void Click(QAbstractButton *button, int depth = 0)
    {
        const std::set<QWidget *> before = Shown();
        // A modal window runs its own loop inside the click: the timer is
        // served there.
        QTimer probe;
        probe.setInterval(15);
        QObject::connect(&probe, &QTimer::timeout, [this, &before, depth] { TakeNew(before, depth); });
        probe.start();
        Press(*button);
        // What the click posted.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        probe.stop();
        TakeNew(before, depth);
    }

    // Sees `window`, shows each of its tab pages and clicks its buttons.
    void Walk(QWidget *window, int depth)
    {
        const QPointer<QWidget> alive(window);
        QApplication::processEvents();
        if (Seen)
            Seen(window, depth);
        const QString key =
            QString::fromLatin1(window->metaObject()->className()) + "|" + window->windowTitle();
        if (depth >= MaxDepth || walked_.count(key) != 0)
            return;
        walked_.insert(key);
        std::vector<QPointer<QTabWidget>> tabs;
        for (QTabWidget *t : window->findChildren<QTabWidget *>())
            if (t->isVisible())
                tabs.emplace_back(t);
        if (tabs.empty())
            ClickButtons(window, key, depth);
        for (const QPointer<QTabWidget> &t : tabs)
            for (int i = 0; alive && t && i < t->count(); ++i) {
                t->setCurrentIndex(i);
                QApplication::processEvents();
                if (Seen && i > 0)
                    Seen(window, depth);
                ClickButtons(window, key, depth);
            }
    }

    // The names of the windows seen, in order.
    std::vector<std::string> Windows;

  private:
    static std::set<QWidget *> Shown()
    {
        std::set<QWidget *> shown;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shown.insert(w);
        return shown;
    }

    static void Press(QAbstractButton &b)
    {
        const QPointF at(b.width() / 2.0, b.height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, b.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, b.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        const QPointer<QAbstractButton> alive(&b);
        QApplication::sendEvent(&b, &press);
        if (alive)
            QApplication::sendEvent(&b, &release);
    }

    void ClickButtons(QWidget *window, const QString &key, int depth)
    {
        const QPointer<QWidget> alive(window);
        std::vector<QPointer<QAbstractButton>> buttons;
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            if (b->window() == window && b->isVisible() && b->isEnabled() &&
                qobject_cast<QCheckBox *>(b) == nullptr && qobject_cast<QRadioButton *>(b) == nullptr &&
                !Skipped.contains(b->text().remove('&').trimmed()) && !QtInternal(b))
                buttons.emplace_back(b);
        for (const QPointer<QAbstractButton> &b : buttons) {
            if (!alive || !window->isVisible())
                return;
            const QString id = key + "|" + b->objectName() + "|" + b->text();
            if (!b || !b->isVisible() || !b->isEnabled() || clicked_.count(id) != 0)
                continue;
            clicked_.insert(id);
            Click(b, depth + 1);
        }
    }

    // The windows shown since `before`: seen, walked and closed.
    void TakeNew(const std::set<QWidget *> &before, int depth)
    {
        std::vector<QPointer<QWidget>> opened;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && before.count(w) == 0 && w->windowType() != Qt::ToolTip &&
                qobject_cast<QMenu *>(w) == nullptr && !w->inherits("QComboBoxPrivateContainer"))
                opened.emplace_back(w);
        for (const QPointer<QWidget> &w : opened) {
            if (!w || !w->isVisible() || taking_.count(w.data()) != 0)
                continue;
            QWidget *const raw = w.data();
            taking_.insert(raw);
            Windows.push_back(WindowName(w));
            Walk(w, depth);
            // Escape, then the window's close, then the dialog's end: a
            // dialog whose Cancel is hidden takes no Escape.
            if (w)
                if (auto *d = qobject_cast<QDialog *>(w.data()))
                    d->reject();
            if (w && w->isVisible())
                w->close();
            if (w && w->isVisible())
                if (auto *d = qobject_cast<QDialog *>(w.data()))
                    d->done(QDialog::Rejected);
            QApplication::processEvents();
            taking_.erase(raw);
        }
    }

    std::set<QString> walked_;
    std::set<QString> clicked_;
    std::set<QWidget *> taking_; // the windows being walked, which a nested probe leaves alone
};

} // namespace ui_test
