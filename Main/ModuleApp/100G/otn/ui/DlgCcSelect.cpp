/*
 * Lets the user pick a code from a scrolling two-column list. The first ShowModal builds the list
 * from the country-code table and notes two kinds of scroll target: the button matching the
 * incoming Code, and the first button of each letter. The first show event scrolls to the match,
 * and the letter buttons use the other targets. Clicking a code stores it in Code and closes the
 * dialog, while Escape closes it with Code unchanged. Code has to be set before the first
 * ShowModal, because list and match are worked out once.
 */
#include "otn/ui/DlgCcSelect.h"

#include "otn/ui/CcInfo.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>
#include <cctype>

namespace otn
{

namespace
{

constexpr int kClientWidth = 1050;
constexpr int kClientHeight = 633;
constexpr int kIndexWidth = 120;
// The code grid: the placeholder's pitch, a code button, its label's offset
// and size. Two columns end left of the list's scroll bar.
constexpr QPoint kCodeOrigin{16, 8};
// Button i goes to column i % 2 and row i / 2, so button 5 stands at x = 16 + 428 = 444 and y = 8
// + 2 * 49 = 106.
constexpr QSize kCodePitch{428, 49};
constexpr QSize kCodeButton{92, 35};
constexpr QPoint kLabelOffset{101, 0};
constexpr QSize kLabel{318, 35};
// The letter buttons, two a row.
constexpr QPoint kIndexOrigin{8, 8};
constexpr QSize kIndexButton{48, 35};
constexpr QSize kIndexPitch{54, 41};

std::string Upper(std::string s)
{
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

TForm_CcSelect::TForm_CcSelect(QWidget *owner) : TForm_ScrollBase(owner)
{
    setObjectName("Form_CcSelect");
    setWindowTitle(QStringLiteral("CC Select"));
    resize(kClientWidth, kClientHeight);
    CmdOK()->hide();
    CmdApply()->hide();
    CmdCancel()->hide();
    SetPaneLayout(kClientWidth - kIndexWidth, 0);
    FPaneIndex = new QWidget(this);
    FPaneIndex->setObjectName("PaneIndex");
    FPaneIndex->setGeometry(0, 0, kIndexWidth, height());
}

void TForm_CcSelect::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first, so the move below has the last word on where the list stands.
    TForm_ScrollBase::resizeEvent(event);
    // The list stands right of the letter index.
    PaneClient()->move(kIndexWidth, 0);
    // A resize may come before the constructor has made the index pane.
    if (FPaneIndex != nullptr)
        FPaneIndex->resize(kIndexWidth, height());
}

void TForm_CcSelect::Build()
{
    // Only the incoming code is raised to capitals, so a table entry has to be in capitals itself
    // to match.
    const std::string wanted = Upper(Code);
    const int count = CountryCodeCount();
    for (int i = 0; i < count; ++i) {
        const TCountryCodeInfo info = CountryCodeInfo(i);
        auto *button = new framework::ui::TQvPanelButton(PaneInner());
        button->setObjectName(i == 0 ? QStringLiteral("BtnCode") : QStringLiteral("BtnCode%1").arg(i));
        const QPoint at(kCodeOrigin.x() + (i % 2) * kCodePitch.width(),
                        kCodeOrigin.y() + (i / 2) * kCodePitch.height());
        button->setGeometry(QRect(at, kCodeButton));
        button->setText(QString::fromStdString(info.Code));
        button->setFocusPolicy(Qt::StrongFocus);
        // The click handler outlives this pass of the loop, so it captures its own copy of the
        // code.
        const std::string code = info.Code;
        connect(button, &framework::ui::TQvPanelButton::OnClick, this, [this, code] {
            Code = code;
            done(framework::kModalOk);
        });
        auto *label = new QLabel(PaneInner());
        label->setObjectName(i == 0 ? QStringLiteral("LblName") : QStringLiteral("LblName%1").arg(i));
        label->setGeometry(QRect(at + kLabelOffset, kLabel));
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setText(QString::fromStdString(info.Name));
        FCodeButtons.push_back(button);
        FNameLabels.push_back(label);
        // The first match wins, and an empty Code matches nothing, which leaves the list at its
        // top.
        if (FFirstButton == nullptr && !wanted.empty() && info.Code == wanted)
            FFirstButton = button;
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(info.Code[0])));
        if (letter >= 'A' && letter <= 'Z' && FTopButton[static_cast<std::size_t>(letter - 'A')] == nullptr)
            FTopButton[static_cast<std::size_t>(letter - 'A')] = button;
    }
    // The list's size, the bar's step of one row.
    int bottom = 0;
    for (auto *b : FCodeButtons)
        bottom = std::max(bottom, b->y() + kCodePitch.height());
    // The inner pane has to span all rows for the last one to be reachable. With five codes the
    // last row starts at 106, so bottom is 155.
    PaneInner()->resize(kCodeOrigin.x() + 2 * kCodePitch.width() + kInnerBorder, bottom + kInnerBorder);
    SbVert()->setSingleStep(kCodePitch.height());
    int n = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // Letters without a code get no button, and n counts only the buttons made, so the index
        // has no gaps.
        if (FTopButton[static_cast<std::size_t>(letter - 'A')] == nullptr)
            continue;
        auto *b = new framework::ui::TQvPanelButton(FPaneIndex);
        b->setObjectName(n == 0 ? QStringLiteral("BtnIndex") : QStringLiteral("BtnIndex%1").arg(n));
        b->setText(QString(QChar(letter)));
        b->setProperty("Tag", static_cast<int>(letter));
        b->setGeometry(QRect(QPoint(kIndexOrigin.x() + (n % 2) * kIndexPitch.width(),
                                    kIndexOrigin.y() + (n / 2) * kIndexPitch.height()),
                             kIndexButton));
        connect(b, &framework::ui::TQvPanelButton::OnClick, this, [this, letter] { IndexClick(letter); });
        FIndexButtons.push_back(b);
        ++n;
    }
}

void TForm_CcSelect::IndexClick(char letter)
{
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (up < 'A' || up > 'Z')
        return;
    framework::ui::TQvPanelButton *b = FTopButton[static_cast<std::size_t>(up - 'A')];
    if (b == nullptr)
        return;
    // The target is kInnerBorder above the button, which leaves a margin over the row.
    ScrollTo(b->y() - kInnerBorder);
    b->setFocus();
}

int TForm_CcSelect::ShowModal()
{
    if (!FBuilt) {
        FBuilt = true;
        Build();
    }
    setMinimumSize(size());
    if (FFirstButton == nullptr) {
        // Nothing of the list has the focus.
        setFocusPolicy(Qt::StrongFocus);
        setFocus();
    }
    return TForm_ScrollBase::ShowModal();
}

void TForm_CcSelect::showEvent(QShowEvent *event)
{
    TForm_ScrollBase::showEvent(event);
    FormShow();
}

void TForm_CcSelect::FormShow()
{
    // A window can get further show events, for instance when it is restored, and those must not
    // undo the user's scrolling.
    if (FShown)
        return;
    FShown = true;
    if (FFirstButton != nullptr) {
        ScrollTo(FFirstButton->y() - kInnerBorder);
        FFirstButton->setFocus();
    } else {
        ScrollTo(0);
    }
}

void TForm_CcSelect::keyPressEvent(QKeyEvent *event)
{
    // The Cancel button is hidden, so Escape is handled here. With Shift, Ctrl or Alt held the key
    // goes to the base form instead.
    if (event->key() == Qt::Key_Escape &&
        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
        done(framework::kModalCancel);
        return;
    }
    TForm_ScrollBase::keyPressEvent(event);
}

} // namespace otn
