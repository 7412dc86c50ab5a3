/*
 * Shows the on-screen keypad and turns its clicks into calls on a Keypad built from the caller's
 * request. Digits, letters, CLR and backspace change keypad_ and then call Show(), which copies
 * its text to the display. Enter calls keypad_.Enter() before accepting, while Exit leaves without
 * that call. No result is returned; the caller looks at its request afterwards.
 */
#include "FrmNumber1.h"

#include "OnScreenKeyboard.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace delvoran
{

FrmNumber1::FrmNumber1(KeypadRequest &request, QWidget *parent) : QDialog(parent), keypad_(request)
{
    setObjectName("frmNumber1");
    setWindowTitle(QString::fromStdString(request.title));
    display_ = new QLabel(this);
    display_->setObjectName("Label1");
    display_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    display_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    display_->setMinimumHeight(40);
    QFont big = display_->font();
    big.setPointSize(big.pointSize() * 2);
    display_->setFont(big);
    range_ = new QLabel(QString::fromStdString(keypad_.RangeLine()), this);
    range_->setObjectName("Label2");

    auto *grid = new QGridLayout;
    auto button = [this](const QString &caption, const QString &name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setMinimumSize(56, 44);
        // Keeps the Enter key from pressing whichever button the dialog would choose as default.
        b->setAutoDefault(false);
        return b;
    };
    // A 0 marks a place without a button. The character '0' is not 0, so the digit zero does get
    // one.
    const char pad[4][3] = {{'7', '8', '9'}, {'4', '5', '6'}, {'1', '2', '3'}, {'0', 0, 0}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            const char key = pad[r][c];
            if (key == 0)
                continue;
            // The name carries the digit, not the position: '7' - '0' gives Command1_7 in the top
            // left corner.
            QPushButton *b = button(QString(QChar(key)), QString("Command1_%1").arg(key - '0'));
            connect(b, &QPushButton::clicked, this, [this, key] {
                keypad_.Press(key);
                Show();
            });
            grid->addWidget(b, r, c);
        }
    // The letters go three to a row below the digits: E has n = 4, so it lands in row 4 / 3 + 4 =
    // 5, column 1.
    for (int n = 0; n < 6; ++n) {
        const char key = static_cast<char>('A' + n);
        QPushButton *b = button(QString(QChar(key)), QString("Alphabet_%1").arg(n));
        // Outside hexadecimal mode the buttons are hidden but still exist, so Button("A") finds
        // one even then.
        b->setVisible(keypad_.LettersShown());
        connect(b, &QPushButton::clicked, this, [this, key] {
            keypad_.Press(key);
            Show();
        });
        grid->addWidget(b, n / 3 + 4, n % 3);
    }
    QPushButton *clear = button("CLR", "ClearButton");
    connect(clear, &QPushButton::clicked, this, [this] {
        keypad_.Clear();
        Show();
    });
    QPushButton *back = button("<=", "ComBS");
    connect(back, &QPushButton::clicked, this, [this] {
        keypad_.Backspace();
        Show();
    });
    QPushButton *enter = button("Enter", "ComOK");
    connect(enter, &QPushButton::clicked, this, [this] {
        // Comes before accept(), as exec() returns once the dialog is accepted and the caller then
        // uses the request.
        keypad_.Enter();
        accept();
    });
    QPushButton *exit = button("Exit", "Exit");
    connect(exit, &QPushButton::clicked, this, [this] {
        CloseOnScreenKeyboard();
        reject();
    });
    grid->addWidget(clear, 0, 3);
    grid->addWidget(back, 1, 3);
    // Two rows high, 2 and 3, which puts Exit in row 4 beside the first letters.
    grid->addWidget(enter, 2, 3, 2, 1);
    grid->addWidget(exit, 4, 3);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(display_);
    layout->addWidget(range_);
    layout->addLayout(grid);
    // Shows the starting value before any key is pressed.
    Show();
}

void FrmNumber1::Show()
{
    display_->setText(QString::fromStdString(keypad_.Display()));
}

QString FrmNumber1::DisplayText() const
{
    return display_->text();
}

QString FrmNumber1::RangeText() const
{
    return range_->text();
}

// Gives null when no button has exactly this caption.
QPushButton *FrmNumber1::Button(const QString &caption) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

void RunKeypad(KeypadRequest &request, QWidget *parent)
{
    FrmNumber1 keypad(request, parent);
    keypad.exec();
}

} // namespace delvoran
