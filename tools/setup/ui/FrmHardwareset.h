// "Hardware Setting": the serial number (kept in its file on the PC), the
// hardware version and the MAC address (kept by the maintenance library
// until "Write"). Loading and "Current" read them; "Exit" checks the boxes
// and writes them back, or keeps the form open on the first bad box.
#pragma once

#include "FrmRemote.h"
#include "Keypad.h"

#include <QDialog>

#include <Yarrowd.h>

#include <array>
#include <functional>

class QComboBox;
class QPushButton;

namespace delvoran
{

class FrmHardwareset : public QDialog
{
    Q_OBJECT
  public:
    using KeypadRunner = std::function<void(KeypadRequest &)>;

    // Reads the data (as "Current"); a serial number that cannot be read
    // ends the program.
    explicit FrmHardwareset(QWidget *parent = nullptr);
    void SetKeypadRunner(KeypadRunner runner) { keypad_ = std::move(runner); }

    QComboBox *Combo1;
    KeypadBox *Text1;
    KeypadBox *HardVersionText;
    std::array<KeypadBox *, 6> Text3{};
    QPushButton *ComCurrent;
    QPushButton *comExit;

    void Current();
    // false (the focus on the box) when a box holds no valid value.
    bool Exit();

  protected:
    void keyPressEvent(QKeyEvent *event) override; // Escape does not close
    void closeEvent(QCloseEvent *event) override;  // nor does the title bar

  private:
    void Ask(KeypadBox *box, const char *title, double maximum, int digits, KeypadMode mode,
             const char *empty, bool leadingZero, double minimum = 0);

    KeypadRunner keypad_;
    QVBOARDINFO board_{};
    bool closing_ = false;
};

} // namespace delvoran
