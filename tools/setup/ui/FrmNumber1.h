// The keypad form: the display (Label1), the range line (Label2), the digit
// buttons Command1_0 to Command1_9, the letters Alphabet_0 to Alphabet_5
// ("A" to "F", hexadecimal only), "CLR", "<=", "Enter" and "Exit". The
// arithmetic is Keypad's.
#pragma once

#include "Keypad.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace delvoran
{

class FrmNumber1 : public QDialog
{
    Q_OBJECT
  public:
    FrmNumber1(KeypadRequest &request, QWidget *parent = nullptr);
    QString DisplayText() const;
    QString RangeText() const;
    // The button of a caption ("7", "A", "CLR", "<=", "Enter", "Exit").
    QPushButton *Button(const QString &caption) const;

  private:
    void Show();
    Keypad keypad_;
    QLabel *display_;
    QLabel *range_;
};

// Shows the keypad modally over `parent` for the request.
void RunKeypad(KeypadRequest &request, QWidget *parent);

} // namespace delvoran
