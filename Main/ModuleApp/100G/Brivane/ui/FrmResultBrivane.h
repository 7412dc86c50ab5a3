// The viewer window: a GMP capture file in a grid of 20 records a page,
// with one-record paging, a scroll bar, a jump to the trigger record and a
// keypad for the number of the first record shown.
//
// A load reads the whole file into a new set of records and shows it only
// when all of it was read; a file that cannot be opened or read is reported
// with its name and the window keeps what it showed. The position (the
// number of the record in the first row) stays within 1 .. max(1, n - 19),
// also across a reload.
#pragma once

#include "Brivane/codec/GmpCaptureFile.h"
#include "Brivane/ui/AppResultSheet.h"
#include "Brivane/ui/CustomKeypad.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace brivane
{

// What the second argument selects.
struct TViewerMode {
    int Mode = 0;    // 0 or 1
    QString Caption; // empty: the form's own
    enum TPlace { Designed, At, Centred };
    TPlace Place = Designed;
    QPoint TopLeft; // for At
};
// "Orveli" anywhere: mode 0, "GMP Capture Viewer" at 180, 110; else
// "Sorwent" anywhere: mode 1, "Brivane Viewer", centred; else mode 0 with
// the form's caption and place.
TViewerMode SelectViewerMode(const std::string &argument);

// One column of the grid: width, the headings of rows 0 and 1.
struct TColumnInfo {
    int Width;
    const char *Heading0;
    const char *Heading1; // "" : the row-0 heading spans both rows
};
constexpr int kColumnCount = 10;
extern const TColumnInfo ColumnInfo[kColumnCount];

constexpr int kClientWidth = 792;
constexpr int kClientHeight = 526;
constexpr int kPageRows = 20;
constexpr int kHeadRows = 2;
// The form's own caption, and where the keypad opens in mode 0.
inline constexpr const char *kFormCaption = "Capture Viewer";
inline const QPoint kModeZeroKeypadPlace{904, 71};

class TForm_ResultBrivane : public TFrame_ResultBase, public IKeypad
{
    Q_OBJECT
  public:
    // Builds the window for the mode (caption, place, the keypad) and the
    // grid; loads `fileName` when it is not empty.
    TForm_ResultBrivane(const TViewerMode &mode, const std::string &fileName, QWidget *parent = nullptr);

    // Reads the file again (F10, and a second start of the program).
    bool Reload();
    // Reads `fileName`; false (reported, nothing changed) when it cannot
    // be read whole.
    bool LoadFile(const std::string &fileName);
    // Moves the first row to record p (1-based), clamped; the scroll bar
    // follows when asked.
    void GoToPosition(std::int64_t p, bool moveScrollBar);
    // What a second start asks: restore when minimised, else raise and
    // activate; then reload.
    void BringForwardAndReload();

    std::int64_t Position() const { return FPosition; }
    std::uint32_t Count() const { return FData.Count; }
    int Mode() const { return FMode.Mode; }
    const std::string &FileName() const { return FFileName; }

    // The controls, for tests.
    TResultGrid *Grid() const { return GridBrivane; }
    QScrollBar *ScrollBar() const { return ScrollBar1; }
    QPushButton *PrevButton() const { return BtnPrev; }
    QPushButton *NextButton() const { return BtnNext; }
    QPushButton *JumpButton() const { return btnJump; }
    QLineEdit *PositionBox() const { return txtPosition; }
    QLabel *TriggerLabel() const { return LblTrigger; }
    QLabel *TriggerNumber() const { return LblTriggerNo; }
    TForm_CustomKeypad *Keypad() const { return FKeypad; }

    void KeypadClosed(TForm_CustomKeypad &keypad) override;

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void BuildGrid();
    void ShowContents();
    void FillGrid();
    // Opens the keypad over the position box, `firstDigit` typed (0: none).
    void OpenKeypad(int firstDigit);
    std::int64_t LastPosition() const;
    bool HandleWindowKey(int key);

    QLabel *LblFrame = nullptr;
    QPushButton *BtnPrev = nullptr;
    QLineEdit *txtPosition = nullptr;
    QPushButton *BtnNext = nullptr;
    QLabel *LblTrigger = nullptr;
    QLabel *LblTriggerNo = nullptr;
    QPushButton *btnJump = nullptr;
    TResultGrid *GridBrivane = nullptr;
    QScrollBar *ScrollBar1 = nullptr;
    TForm_CustomKeypad *FKeypad = nullptr;

    TViewerMode FMode;
    std::string FFileName;
    gmpfile::Contents FData;
    bool FLoaded = false;
    std::int64_t FPosition = 1;
};

} // namespace brivane
