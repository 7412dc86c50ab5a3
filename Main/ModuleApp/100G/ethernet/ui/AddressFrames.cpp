/*
 * Lays out the edits of an address side by side with fixed positions and sizes, without a Qt
 * layout. The IPv4 and IPv6 frames share one loop, while the MAC frame places its two halves
 * itself. The edits and separators are children of their frame, which deletes them, so the stored
 * pointers are valid only while the frame lives.
 */
#include "ui/AddressFrames.h"

#include <QLabel>
#include <QLineEdit>

#include <string>

namespace ethernet
{

namespace
{

constexpr int kEditHeight = 25;

QLineEdit *MakeEdit(QWidget *parent, const std::string &name, int x, int width)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromStdString(name));
    edit->setAlignment(Qt::AlignCenter);
    edit->setGeometry(x, 0, width, kEditHeight);
    return edit;
}

void MakeSeparator(QWidget *parent, const char *text, int x, int width)
{
    auto *label = new QLabel(QString::fromLatin1(text), parent);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(x, 0, width, kEditHeight);
}

// count edits of width, separated by text; the frame fits them.
std::vector<QLineEdit *> MakeEdits(QFrame &frame, int count, int width, const char *separator)
{
    constexpr int kGap = 10;
    std::vector<QLineEdit *> edits;
    int x = 0;
    for (int i = 0; i < count; ++i) {
        // A separator stands before each edit but the first, so four edits of 40 give 4 * 40 + 3 *
        // 10 = 190, and eight of 46 give 438.
        if (i > 0) {
            MakeSeparator(&frame, separator, x, kGap);
            x += kGap;
        }
        edits.push_back(MakeEdit(&frame, "EditIp" + std::to_string(i + 1), x, width));
        x += width;
    }
    frame.setFixedSize(x, kEditHeight);
    return edits;
}

} // namespace

TFrame_AdderssMac::TFrame_AdderssMac(QWidget *parent) : QFrame(parent)
{
    FEditHi = MakeEdit(this, "EditHi", 0, 72);
    MakeSeparator(this, "-", 72, 10);
    FEditLo = MakeEdit(this, "EditLo", 82, 72);
    setFixedSize(154, kEditHeight);
}

TFrame_AddressIPv4::TFrame_AddressIPv4(QWidget *parent) : QFrame(parent)
{
    FEdits = MakeEdits(*this, 4, 40, ".");
}

TFrame_AddressIPv6::TFrame_AddressIPv6(QWidget *parent) : QFrame(parent)
{
    FEdits = MakeEdits(*this, 8, 46, ":");
}

} // namespace ethernet
