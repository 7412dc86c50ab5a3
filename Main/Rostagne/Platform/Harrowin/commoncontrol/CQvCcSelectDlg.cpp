/*
 * Shows a modal grid of touch buttons and reports which one was clicked. QvCcRunSelectWindow
 * builds the window on the stack and calls Run, which keeps the request and result pointers and
 * starts the modal loop. OnInitDialog then lays the window out from the request: texts are cut and
 * measured first, because the widest line sets the button width, which sets the window size and
 * position. A click reaches Choose, which writes the index and sets m_chosen before done turns
 * that flag into the modal result. The request and result must outlive the modal run, since both
 * are read through the stored pointers.
 */
#include "CQvCcSelectDlg.h"

#include "QvCcWindows.h"

#include "port/ui/message_pump.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include <algorithm>

namespace
{

constexpr int kKey = 35;       // touch key height and width step
constexpr int kColumnGap = 15; // between buttons of a row
constexpr int kRowPitch = 55;  // from one row's top to the next
constexpr int kMargin = 30;    // left and top of the grid

// Used for measuring the title only. A null text counts as empty.
std::string WithoutLineBreaks(const char *text)
{
    std::string out;
    for (const char *c = text != nullptr ? text : ""; *c != '\0'; ++c)
        if (*c != '\n')
            out += *c;
    return out;
}

} // namespace

CQvCcSelectDlg::CQvCcSelectDlg(QWidget *parent) : CQvDialog(kTemplateId, parent)
{
    const QColor face = QApplication::palette().color(QPalette::Button);
    // Packed with red in the lowest byte, so red 16, green 32, blue 48 gives 0x302010.
    BackColor1 = BackColor2 = static_cast<uint32_t>(face.red() | (face.green() << 8) | (face.blue() << 16));
    setObjectName(QStringLiteral("SelectWindow"));
    setFont(QFont(QStringLiteral("Arial"), 10));
    // All 50 buttons are made once and stay hidden until OnInitDialog knows how many the request
    // needs. The dialog is their parent and deletes them.
    for (int i = 0; i < kItemCount; ++i) {
        auto *button = new CQvTouchButton(0, this);
        button->setObjectName(QString::number(kFirstItemId + i));
        button->hide();
        QObject::connect(button, &QPushButton::clicked, this, [this, i] { Choose(i); });
        m_items[static_cast<std::size_t>(i)] = button;
    }
}

// A negative length also gives the full 250.
int CQvCcSelectDlg::LineLimit(int32_t maxLabelLength)
{
    return maxLabelLength <= 0 || maxLabelLength > kLineLimit ? kLineLimit : maxLabelLength;
}

// The limit counts bytes, and the three dots come on top of it. With limit 4, "abcé" has 5 bytes;
// the byte at 4 is the second half of "é", so the cut moves back to 3 and the result is "abc...".
std::string CQvCcSelectDlg::CutLine(const std::string &text, int limit)
{
    const std::size_t max = static_cast<std::size_t>(std::max(limit, 0));
    if (text.size() <= max)
        return text;
    // Back to the start of the character that the cut would split.
    std::size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "...";
}

std::array<std::string, 2> CQvCcSelectDlg::LabelLines(const char *text, int limit)
{
    const std::string t = text != nullptr ? text : "";
    const std::size_t p = t.find('\n');
    // A text that starts with a line break stays whole as one line. Otherwise later breaks remain
    // inside the second line.
    if (p == std::string::npos || p < 1)
        return {CutLine(t, limit), std::string()};
    return {CutLine(t.substr(0, p), limit), CutLine(t.substr(p + 1), limit)};
}

// A width of 100 gives 100 / 35 + 1 = 3 steps, so 105. An exact multiple still gains a step: 70
// also gives 105.
int CQvCcSelectDlg::ButtonWidthFor(int widestLine)
{
    return std::max((std::max(widestLine, 0) / kKey + 1) * kKey, 2 * kKey);
}

int32_t CQvCcSelectDlg::Run(QVSELECTWINDOWINFO *request, QVSELECTWINDOWRESULT *result)
{
    if (request == nullptr || result == nullptr)
        return 0;
    m_request = request;
    m_result = result;
    // Cleared on each run so that an earlier choice can't make a cancelled run return 1.
    m_chosen = false;
    result->dwParamID = request->dwParamID;
    return DoModal() == QDialog::Accepted && m_chosen ? 1 : 0;
}

void CQvCcSelectDlg::OnInitDialog()
{
    CQvDialog::OnInitDialog();
    UseFocusList = 1;
    FocusList.assign(m_items.begin(), m_items.end());
    m_boldFont = font();
    m_boldFont.setFamily(QStringLiteral("Arial"));
    m_boldFont.setPointSize(10);
    m_boldFont.setBold(true);
    m_boldFont.setStyleStrategy(QFont::PreferAntialias);
    if (m_request == nullptr)
        return;
    const QVSELECTWINDOWINFO &request = *m_request;
    SetTitle(QString::fromUtf8(request.lpszTitle != nullptr ? request.lpszTitle : ""));
    setWindowTitle(Title);

    // Bounds every later index into m_items and m_lines, whatever count the request carries.
    const int count = std::clamp(request.nItemCount, 0, kItemCount);
    const int limit = LineLimit(request.nMaxLabelLength);
    const QFontMetrics measure(m_boldFont);
    int widest = 0;
    for (int i = 0; i < count; ++i) {
        const char *text = request.lplpszItems != nullptr ? request.lplpszItems[i] : nullptr;
        m_lines[static_cast<std::size_t>(i)] = LabelLines(text, limit);
        for (const std::string &line : m_lines[static_cast<std::size_t>(i)])
            widest = std::max(widest, measure.horizontalAdvance(QString::fromUtf8(line.c_str())));
    }

    m_buttonWidth = ButtonWidthFor(widest);
    // Without a column count all items share one row. The minimum of 1 keeps the division below
    // valid when there are no items.
    const int columns = request.nColumns > 0 ? request.nColumns : std::max(count, 1);
    // Rounds up: 7 items in 3 columns need 3 rows.
    const int rows = count / columns + (count % columns != 0 ? 1 : 0);
    const int frameWidth = frameGeometry().width() - width();
    const int frameHeight = frameGeometry().height() - height();
    // x and y are outer sizes, frame included. Three columns of 70 give 3 * 85 + 45 = 300.
    int x = columns * (m_buttonWidth + kColumnGap) + 45;
    const int y = rows * kRowPitch + frameHeight + 40;

    const QFontMetrics caption(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    const int titleWidth =
        caption.horizontalAdvance(QString::fromUtf8(WithoutLineBreaks(request.lpszTitle).c_str()));
    m_titleMargin = 0;
    // A long title widens the window, and half of the extra width shifts the grid so it stays
    // centred. A title of 300 against x = 300 gives x = 360 and a margin of 30.
    if (titleWidth + 60 > x) {
        m_titleMargin = (titleWidth + 60 - x) / 2;
        x = titleWidth + 60;
    }
    setFixedSize(x - frameWidth, y - frameHeight);

    const QRect main = MainWindowRect();
    int left = main.center().x() - x / 2;
    int top = main.center().y() - y / 2;
    const QScreen *screen = QGuiApplication::screenAt(main.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect work = screen->availableGeometry();
        left = std::max(left, work.left());
        top = std::max(top, work.top());
        // QRect::right() is the last column inside the rectangle, hence the + 1 for the edge.
        if (left + x > work.right() + 1)
            left = work.right() + 1 - x;
        if (top + y > work.bottom() + 1)
            top = work.bottom() + 1 - y;
    }
    move(left, top);

    for (int i = 0; i < kItemCount; ++i) {
        CQvTouchButton *button = m_items[static_cast<std::size_t>(i)];
        if (i >= count) {
            button->hide();
            continue;
        }
        const auto &lines = m_lines[static_cast<std::size_t>(i)];
        // Items fill row by row. Item 4 of 3 columns with 70 wide buttons sits in column 1, row 1,
        // at x = 85 + 30 and y = 55 + 30, plus the title margin.
        button->setGeometry((i % columns) * (m_buttonWidth + kColumnGap) + m_titleMargin + kMargin,
                            (i / columns) * kRowPitch + kMargin, m_buttonWidth, kKey);
        const std::string caption = lines[1].empty() ? lines[0] : lines[0] + "\n" + lines[1];
        button->setText(QString::fromUtf8(caption.c_str()));
        button->SetTextAlign(request.dwAlignment & 0x300, false);
        // One bit per item, lowest bit first: item 10 is bit 2 of byte 1. Without the bit array
        // every item is enabled.
        const bool enabled =
            request.lpEnableBits == nullptr || (request.lpEnableBits[i / 8] & (1u << (i % 8))) != 0;
        button->setEnabled(enabled);
        button->show();
    }
    // Only the low 32 bits count, read as signed, so -1 stays -1 and no item gets the initial
    // focus.
    const int current = static_cast<int32_t>(static_cast<uint64_t>(request.llCurrentIndex) & 0xFFFFFFFFu);
    if (current >= 0 && current < count)
        m_items[static_cast<std::size_t>(current)]->setFocus();
}

void CQvCcSelectDlg::done(int result)
{
    // Only a chosen item ends the window with a result.
    CQvDialog::done(result == QDialog::Accepted && m_chosen ? QDialog::Accepted : QDialog::Rejected);
}

// m_chosen has to be set before done, which would otherwise turn the accept into a reject.
void CQvCcSelectDlg::Choose(int index)
{
    if (m_result == nullptr || m_request == nullptr || index >= m_request->nItemCount ||
        !m_items[static_cast<std::size_t>(index)]->isEnabled())
        return;
    m_result->llSelectedIndex = index;
    m_chosen = true;
    done(QDialog::Accepted);
}

// Falls back to the primary screen when there is no parent, and to an empty rectangle when there
// is no screen either.
QRect CQvCcSelectDlg::MainWindowRect() const
{
    if (const QWidget *owner = parentWidget())
        return owner->window()->frameGeometry();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->geometry();
    return {};
}

void QvCcReleaseMouseCapture()
{
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
}

int32_t QvCcRunSelectWindow(QVSELECTWINDOWINFO *request, QVSELECTWINDOWRESULT *result, HWND owner)
{
    // Widgets can't be created without a QApplication, so this answers like a cancelled window.
    if (QApplication::instance() == nullptr)
        return 0;
    CQvCcSelectDlg window(port::ui::WidgetOf(owner));
    return window.Run(request, result);
}
