// The flow counting dialogs: "Multiflow" chooses how the receiver tells the
// 16 counted flows apart (test-frame flow id, a bit field of the frame, or
// both) and the bit field; "Flow to Count" edits the 16 values and flow ids.
#pragma once

#include "app/EthernetParams.h"
#include "engine/Multiflow.h"
#include "engine/StreamData.h"
#include "framework/ui/AppSettingDialog.h"
#include "ui/FieldSel.h"
#include "ui/ModifierFrames.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;

namespace framework
{
class TParamMgr;
}

namespace ethernet
{

class TForm_100GMain;

// The `length` bits at bit `offset` (most significant bit first) of a
// pattern; false when the pattern is shorter than offset + length bits.
bool PatternBits(const std::vector<std::uint8_t> &pattern, int offset, int length, std::int64_t &value);
// "Increment from No. 1" over one column: rows 1 .. count - 1 take the row
// above + 1, wrapping to 0 after `maximum`.
void PresetSequential(std::array<std::int64_t, kMultiflowCount> &column, int count, std::int64_t maximum);

// The field selection of the flow counting: every field of the chosen
// frame format, or "Top of Frame" without headers. The frame format button
// above the list names the headers and opens the frame format dialog.
class TForm_CounterFieldSel : public TForm_FieldSel
{
  public:
    explicit TForm_CounterFieldSel(QWidget *owner);
    // `params`: the channel's parameters, where the frame format dialog keeps
    // its recent formats (none: no history).
    void SetData(const TFrameFormatDef &frame_def, const std::string &headers, const std::string &field_id,
                 framework::TParamMgr *params = nullptr);
    void GetData(std::string &headers, std::string &field_id) const;
    // The frame format dialog on the header list; OK takes its headers.
    void BtnFrameFormatClick();
    framework::ui::TQvPanelButton *BtnFrameFormat = nullptr;

  private:
    void ShowFields();
    const TFrameFormatDef *FFrameDef = nullptr;
    THeaderList FHeaderList;
    framework::TParamMgr *FParams = nullptr;
};

class TForm_MultiflowSelect : public framework::TForm_DialogBase
{
  public:
    enum TEditItem { eiUValue, eiFlowID };

    explicit TForm_MultiflowSelect(QWidget *owner);
    ~TForm_MultiflowSelect() override;

    int FlowCount() const { return FFlowCount; }
    void SetFlowCount(int count);
    int ValueFormat() const { return FValueFormat; }
    void SetValueFormat(int format);
    void SetField(const std::string &field_name, int length);
    // Where "Import from Stream" reads the counted bits: `offset` bits below
    // the most significant bit of the field, or of the frame without a field.
    void SetFieldBits(const std::string &field_id, int offset);
    // The window its error boxes belong to.
    void SetMainForm(framework::TForm_App *main_form) { FMainForm = main_form; }
    // The Ethernet window whose streams "Import from Stream" reads, built
    // over its channel's frame definition (none: the import does nothing).
    void SetWindow(TForm_100GMain *window) { FWindow = window; }
    // Row i takes stream i's flow id and counted bits as the type uses them;
    // a stream without the field or with too short a pattern keeps its row.
    void ImportStreams(TStreamData &streams);
    void SetData(const TMultiflowSetting &data);
    void GetData(TMultiflowSetting &data) const;
    std::int64_t GetValue(int flow_no, TEditItem item) const;
    void SetValue(int flow_no, TEditItem item, std::int64_t val);
    // Lays the columns out for the type and shows the dialog.
    int ShowModal() override;
    void Arrange();

    void BtnFormatClick();
    void BtnPresetSequentialClick();
    void BtnImportClick();
    // The integer keypad on the flow count, or on row `row`'s value or flow id.
    void EditFlowCountClick();
    void EditValueClick(int row);
    void EditFlowIDClick(int row);

    std::array<std::array<QLineEdit *, kMultiflowCount>, 2> FEdits{};
    QLineEdit *EditFlowCount = nullptr;
    framework::ui::TQvPanelButton *BtnFormat = nullptr;
    framework::ui::TQvPanelButton *BtnPresetSequential = nullptr;
    framework::ui::TQvPanelButton *BtnImport = nullptr;
    QLabel *LblValueCol = nullptr;
    QLabel *LblFlowIDCol = nullptr;
    int FSelType = 2;

  protected:
    // A click on an edit, or Enter without shift keys, opens its keypad.
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    std::int64_t MaxOf(TEditItem item) const;
    void EditCellClick(int row, TEditItem item);
    void ShowCells();
    int FFlowCount = kMultiflowCount;
    int FLength = 32;
    int FValueFormat = 0;
    std::string FFieldName;
    std::string FFieldID;
    int FOffset = 0;
    framework::TForm_App *FMainForm = nullptr;
    TForm_100GMain *FWindow = nullptr;
    std::array<std::array<std::int64_t, kMultiflowCount>, 2> FValues{};
};

class TForm_MultiflowField : public framework::TForm_DialogBase
{
  public:
    // Owned by a channel window; `window` is the Ethernet window (the same
    // window) whose frame definition holds the fields, or null on any other
    // window (the counted bits are then those of the top of the frame).
    TForm_MultiflowField(framework::TForm_App &owner, TForm_100GMain *window);
    explicit TForm_MultiflowField(QWidget *owner);
    ~TForm_MultiflowField() override;

    bool ApplySettings() override;

    // New counted bits inside the field (offset and length, bits), set on
    // screen or here: the modifier frame shows them and the flow table
    // starts anew for the length.
    void SetFieldBits(int offset, int length);
    // A new field (header list and field id): the counted bits become the
    // whole field as far as they fit, and the flow table starts anew.
    void SetField(const std::string &frame_format, const std::string &field_id);
    void BtnFieldClick();
    void BtnSelectClick();

    const TMultiflowSetting &FlowSettings() const { return FFlowSettings; }
    TMultiflowSetting &FlowSettings() { return FFlowSettings; }
    int EditedType() const;

    framework::ui::TQvPanelButton *BtnType = nullptr;
    framework::ui::TQvPanelButton *BtnSelect = nullptr;
    framework::ui::TQvPanelButton *BtnField = nullptr;
    QWidget *GrpField = nullptr;
    // Offset and length of the counted bits inside the field; its range
    // panel stays hidden.
    TFrame_ModifierSetting *GrpModifierSetting = nullptr;
    std::string FFrameFormat;
    std::string FFieldID;
    // The counted bits: the field (id, width and offset in the frame, bits)
    // and Offset and Length inside it.
    TFieldModifier FFieldInfo;
    int FValueFormat = 0;
    // Runs the flow selection (tests answer it); the default shows it.
    std::function<int(TForm_MultiflowSelect &)> RunSelect;

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void Build();
    // Binds FFieldInfo to the field (its whole width) and shows it.
    void ShowField();
    void ModifierChanged();
    void TypeChanged();
    TForm_100GMain *FWindow = nullptr;
    TMultiflowSetting FFlowSettings;
};

// The "Multiflow" dialog on the channel window's group 51, shown modally
// through the window; `window` as for the dialog.
void ShowMultiflowDialog(framework::TForm_App &owner, TForm_100GMain *window);

} // namespace ethernet
