/*
 * Keeps a tab bar, its dialog pages and a bound parameter item in step. Each tab carries its
 * page's address as tab data, and any change of the current tab, by key, mouse or value, shows
 * that page and hides the others. Keys depend on the input mode: in navigate mode Enter starts
 * selection, in select mode arrows move the tab, Enter writes the index to the item and Escape
 * reads it back. Losing the focus also ends selection.
 */
#include "CQvTabCtrl.h"

#include "CQvDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace
{
} // namespace

CQvTabCtrl::CQvTabCtrl(QWidget *parent) : QTabBar(parent), CQvCtCtrlBase(this)
{
    setFocusPolicy(Qt::StrongFocus);
    // The page of the current tab is the one shown.
    connect(this, &QTabBar::currentChanged, this, [this](int current) {
        for (int i = 0; i < count(); ++i)
            if (CQvDialog *page = PageOf(i))
                page->setVisible(i == current);
    });
}

int CQvTabCtrl::AddPage(const QString &label, CQvDialog *page)
{
    int index = addTab(label);
    // Only the address is kept, as an integer in the tab's data, so the page must outlive its tab.
    // PageOf turns it back into a pointer.
    setTabData(index, QVariant::fromValue(reinterpret_cast<quintptr>(page)));
    // The first tab becomes current inside addTab, when its data is not yet set and the
    // currentChanged handler finds no page. So the new page's visibility has to be set here.
    if (page)
        page->setVisible(index == currentIndex());
    return index;
}

CQvDialog *CQvTabCtrl::PageOf(int tab) const
{
    if (tab < 0 || tab >= count())
        return nullptr;
    return reinterpret_cast<CQvDialog *>(tabData(tab).value<quintptr>());
}

void CQvTabCtrl::OnInputModeChanged(int32_t oldMode, int32_t newMode)
{
    QvCtTellModeChange(this, oldMode, newMode);
}

bool CQvTabCtrl::OnKeyNavigate(QKeyEvent *key)
{
    return QvCtEnterStartsMode(*this, key->key(), QVCT_MODE_SELECT);
}

bool CQvTabCtrl::OnKeySelect(QKeyEvent *key)
{
    // Arrows count as handled even on the first or last tab, so they never reach the base class in
    // select mode.
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (currentIndex() > 0)
            setCurrentIndex(currentIndex() - 1);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (currentIndex() < count() - 1)
            setCurrentIndex(currentIndex() + 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        WriteValue();
        ChangeInputMode(QVCT_MODE_NAVIGATE);
        return true;
    case Qt::Key_Escape:
        // Reading the item again undoes the tab moves made since Enter, because arrows change only
        // the tab and not the item.
        UpdateValue();
        ChangeInputMode(QVCT_MODE_NAVIGATE);
        return true;
    default:
        return false;
    }
}

void CQvTabCtrl::UpdateValue()
{
    QVPARAMINFO info{};
    std::vector<uint8_t> value;
    if (!ReadItem(info, value))
        return;
    const int64_t tab = QvCtValueAsInteger(value.data(), info.dwSize, info.dwKind == 1);
    // A value outside the tabs leaves the current tab alone, but the enable state is still
    // applied.
    if (tab >= 0 && tab < count())
        setCurrentIndex(static_cast<int>(tab));
    EnableControl(info.bEnable != 0);
}

void CQvTabCtrl::WriteValue()
{
    if (currentIndex() >= 0)
        WriteItemInteger(currentIndex());
}

bool CQvTabCtrl::event(QEvent *event)
{
    if (QvCtSwallowBlockedInput(this, event))
        return true;
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int32_t mode = QvCtInputMode();
        if ((mode == QVCT_MODE_NAVIGATE && OnKeyNavigate(key)) ||
            (mode == QVCT_MODE_SELECT && OnKeySelect(key)))
            return true;
    }
    return QTabBar::event(event);
}

void CQvTabCtrl::paintEvent(QPaintEvent *event)
{
    QTabBar::paintEvent(event);
    if (!isEnabled() || !hasFocus() || currentIndex() < 0)
        return;
    QPainter painter(this);
    const QRect tab = tabRect(currentIndex());
    const uint32_t face = static_cast<uint32_t>(palette().color(QPalette::Button).rgb());
    // Swaps red and blue from Qt's order to that of the frame colours: 0xFFF0E1D2 becomes
    // 0x00D2E1F0.
    const uint32_t faceRef = ((face >> 16) & 0xFF) | (face & 0xFF00) | ((face & 0xFF) << 16);
    // Over the standard focus marking.
    QvCtDrawNestedFrames(painter, tab, 2, faceRef);
    if (QvCtInputMode() == QVCT_MODE_SELECT) {
        QvCtDrawNestedFrames(painter, tab, 2, QVCT_FOCUS_FRAME_COLOR);
    } else {
        const uint32_t text = static_cast<uint32_t>(palette().color(QPalette::ButtonText).rgb());
        const uint32_t textRef = ((text >> 16) & 0xFF) | (text & 0xFF00) | ((text & 0xFF) << 16);
        // Drawn one pixel further in, so the outer ring keeps the face colour.
        QvCtDrawNestedFrames(painter, tab.adjusted(1, 1, -1, -1), 1, textRef);
    }
}

void CQvTabCtrl::mousePressEvent(QMouseEvent *event)
{
    QTabBar::mousePressEvent(event);
    if (tabAt(event->position().toPoint()) >= 0)
        setFocus(Qt::MouseFocusReason);
}

void CQvTabCtrl::focusOutEvent(QFocusEvent *event)
{
    QTabBar::focusOutEvent(event);
    ChangeInputMode(QVCT_MODE_NAVIGATE);
}

void CQvTabCtrl::changeEvent(QEvent *event)
{
    QvCtNotifyIfDisabledUnfocused(this, *this, event);
    QTabBar::changeEvent(event);
}
