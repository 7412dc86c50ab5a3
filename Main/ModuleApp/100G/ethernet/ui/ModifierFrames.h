// The three frames of the stream entry editor's "Modifiers" tab and of the
// modifier dialogs: TFrame_ModifierMac edits a MAC address counter
// (TMacSetting), TFrame_ModifierSetting the offset, length and range of a
// field modifier with the bit figure of its field, TFrame_ModifierCustom one
// custom modifier (type, field and a setting frame). Each reports the
// operator's changes through OnChange; errors of a UI action are shown in the
// application's error box and never reach Qt's event loop.
#pragma once

#include "engine/FieldModifier.h"
#include "engine/FrameData.h"

#include "framework/ui/Buttons.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <string>

class QEvent;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace framework
{
class TForm_App;
}

namespace ethernet
{

// "Off", "Increment", "Random", "Decrement", in value order.
extern const std::array<const char *, 4> kModifierTypeNames;
// "dec", "hex", "bin", in value-format order.
extern const std::array<const char *, 3> kValueFormatNames;

using TModifierChangeEvent = std::function<void()>;
// A custom frame's field button: the frame, its modifier number (0-2) and
// the field id, which the handler may change (the field chosen).
class TFrame_ModifierCustom;
using TModifierFieldEvent =
    std::function<void(TFrame_ModifierCustom &sender, int mod_no, std::string &field_id)>;

class TFrame_ModifierMac : public QFrame
{
  public:
    explicit TFrame_ModifierMac(QWidget *parent = nullptr);
    ~TFrame_ModifierMac() override;

    const std::string &PartName() const { return FPartName; }
    void SetPartName(const std::string &name);
    const std::string &HeaderName() const { return FHeaderName; }
    void SetHeaderName(const std::string &name);
    void SetOnChange(TModifierChangeEvent event) { FOnChange = std::move(event); }
    framework::TForm_App *MainForm() const { return FMainForm; }
    void SetMainForm(framework::TForm_App *main_form) { FMainForm = main_form; }

    void ShowSettings(const TMacSetting &mac);
    void SaveSettings(TMacSetting &mac) const;

    // "Range" line (hidden on the stream entry page, shown in the dialog).
    void SetRangeVisible(bool visible);

    QLabel *LblName() const { return FLblName; }
    QLabel *TxtField() const { return FTxtField; }
    framework::ui::TQvPanelButton *BtnType() const { return FBtnType; }
    QWidget *GrpSettings() const { return FGrpSettings; }
    QLineEdit *EditOffset() const { return FEditOffset; }
    QLineEdit *EditLength() const { return FEditLength; }
    QLineEdit *EditCount() const { return FEditCount; }
    QLabel *TxtRange() const { return FTxtRange; }

    void BtnTypeClick();
    // 0 offset, 1 length, 2 count.
    void EditClick(int which);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void UpdateFieldText();
    void DoChange();

    std::string FPartName;
    std::string FHeaderName;
    TModifierChangeEvent FOnChange;
    framework::TForm_App *FMainForm = nullptr;
    TMacSetting FShown;
    QLabel *FLblName = nullptr;
    QLabel *FTxtField = nullptr;
    framework::ui::TQvPanelButton *FBtnType = nullptr;
    QWidget *FGrpSettings = nullptr;
    QLineEdit *FEditOffset = nullptr;
    QLineEdit *FEditLength = nullptr;
    QLineEdit *FEditCount = nullptr;
    QLabel *FTxtRange = nullptr;
};

// The bit figure: one cell per bit of the field, the counted bits filled.
class TModifierBitFigure : public QWidget
{
  public:
    explicit TModifierBitFigure(QWidget *parent = nullptr);
    void SetRange(int field_size, int offset, int length);
    int FieldSize() const { return FFieldSize; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    int FFieldSize = 16;
    int FOffset = 0;
    int FLength = 16;
};

class TFrame_ModifierSetting : public QFrame
{
  public:
    enum TValueFormat { vfDecimal, vfHex, vfBinary };

    // show_figure: whether the bit figure is shown once a field is set.
    explicit TFrame_ModifierSetting(QWidget *parent = nullptr, bool show_figure = true);
    ~TFrame_ModifierSetting() override;

    bool ShowFigure() const { return FShowFigure; }
    void SetOnChange(TModifierChangeEvent event) { FOnChange = std::move(event); }
    framework::TForm_App *MainForm() const { return FMainForm; }
    void SetMainForm(framework::TForm_App *main_form) { FMainForm = main_form; }

    void SetField(TFrameData *frame_data, const std::string &field_id, int header_size, bool fix_values);
    void SetModifierInfo(const TFieldModifier &src);
    void GetModifierInfo(TFieldModifier &dest) const;
    const TFieldModifier &Info() const { return FInfo; }
    int ValueFormat() const { return FValueFormat; }

    QLineEdit *EditOffset() const { return FEditOffset; }
    QLineEdit *EditLength() const { return FEditLength; }
    QWidget *GrpRange() const { return FGrpRange; }
    QLabel *LblRangeBase() const { return FLblRangeBase; }
    QLineEdit *EditRangeFrom() const { return FEditRangeFrom; }
    QLineEdit *EditRangeTo() const { return FEditRangeTo; }
    QLabel *LblRangeStep() const { return FLblRangeStep; }
    QLineEdit *EditRangeStep() const { return FEditRangeStep; }
    QLabel *TxtRangeAlt1() const { return FTxtRangeAlt1; }
    QLabel *TxtRangeAlt2() const { return FTxtRangeAlt2; }
    TModifierBitFigure *PicField() const { return FPicField; }

    // 0 offset, 1 length, 2 value from, 3 value to, 4 step.
    void EditClick(int which);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void DisplayValues();
    void DoChange();

    TFieldModifier FInfo;
    int FValueFormat = vfHex;
    bool FShowFigure = true;
    TModifierChangeEvent FOnChange;
    framework::TForm_App *FMainForm = nullptr;
    QLineEdit *FEditOffset = nullptr;
    QLineEdit *FEditLength = nullptr;
    QWidget *FGrpRange = nullptr;
    QLabel *FLblRangeBase = nullptr;
    QLineEdit *FEditRangeFrom = nullptr;
    QLineEdit *FEditRangeTo = nullptr;
    QLabel *FLblRangeStep = nullptr;
    QLineEdit *FEditRangeStep = nullptr;
    QLabel *FTxtRangeAlt1 = nullptr;
    QLabel *FTxtRangeAlt2 = nullptr;
    TModifierBitFigure *FPicField = nullptr;
};

class TFrame_ModifierCustom : public QFrame
{
  public:
    explicit TFrame_ModifierCustom(QWidget *parent = nullptr);
    ~TFrame_ModifierCustom() override;

    int PartNo() const { return FPartNo; }
    // 0-2; the label becomes "Field 3" .. "Field 5".
    void SetPartNo(int part_no);
    void SetOnChange(TModifierChangeEvent event) { FOnChange = std::move(event); }
    void SetOnFieldClick(TModifierFieldEvent event) { FOnFieldClick = std::move(event); }
    framework::TForm_App *MainForm() const { return FMainForm; }
    void SetMainForm(framework::TForm_App *main_form);

    void ShowSettings(const TFieldModifier &info, TFrameData *frame_data, int header_size);
    void SaveSettings(TFieldModifier &info);

    QLabel *LblName() const { return FLblName; }
    framework::ui::TQvPanelButton *BtnType() const { return FBtnType; }
    framework::ui::TQvPanelButton *BtnField() const { return FBtnField; }
    TFrame_ModifierSetting *GrpSettings() const { return FGrpSettings; }

    void BtnTypeClick();
    void BtnFieldClick();

  private:
    void DoChange();

    int FPartNo = 0;
    TModifierChangeEvent FOnChange;
    TModifierFieldEvent FOnFieldClick;
    framework::TForm_App *FMainForm = nullptr;
    TFrameData *FFrameData = nullptr;
    std::string FFieldID;
    int FHeaderSize = 0;
    bool FFieldChanged = false;
    QLabel *FLblName = nullptr;
    framework::ui::TQvPanelButton *FBtnType = nullptr;
    framework::ui::TQvPanelButton *FBtnField = nullptr;
    TFrame_ModifierSetting *FGrpSettings = nullptr;
};

} // namespace ethernet
