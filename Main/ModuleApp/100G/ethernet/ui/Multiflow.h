// The flow counting dialogs: "Multiflow" chooses how the receiver tells the
// 16 counted flows apart (test-frame flow id, a bit field of the frame, or
// both) and the bit field; "Flow to Count" edits the 16 values and flow ids.
#pragma once

#include "engine/Multiflow.h"
#include "engine/StreamData.h"
#include "framework/ui/AppSettingDialog.h"
#include "ui/FieldSel.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;

namespace ethernet
{

inline constexpr std::uint16_t ID_FLOW_COUNT_TYPE = 2816;
inline constexpr std::uint16_t ID_FLOW_FIELD_OFFSET = 2817;
inline constexpr std::uint16_t ID_FLOW_FIELD_LENGTH = 2818;
inline constexpr std::uint16_t ID_FLOW_FIELD_FORMAT = 3944;
inline constexpr std::uint16_t ID_FLOW_FIELD_NAME = 3945;
inline constexpr std::uint16_t ID_FLOW_FIELD_ABS_OFFSET = 3946;
inline constexpr std::uint16_t ID_FLOW_VALUE_FORMAT = 3947;

// The `length` bits at bit `offset` (most significant bit first) of a
// pattern; false when the pattern is shorter than offset + length bits.
bool PatternBits(const std::vector<std::uint8_t> &pattern, int offset, int length, std::int64_t &value);
// "Increment from No. 1" over one column: rows 1 .. count - 1 take the row
// above + 1, wrapping to 0 after `maximum`.
void PresetSequential(std::array<std::int64_t, kMultiflowCount> &column, int count, std::int64_t maximum);

// The field selection of the flow counting: every field of the chosen
// frame format, or "Top of Frame" without headers.
class TForm_CounterFieldSel : public TForm_FieldSel
{
  public:
    explicit TForm_CounterFieldSel(QWidget *owner);
    void SetData(const TFrameFormatDef &frame_def, const std::string &headers, const std::string &field_id);
    void GetData(std::string &headers, std::string &field_id) const;
    framework::ui::TQvPanelButton *BtnFrameFormat = nullptr;

  private:
    void ShowFields();
    const TFrameFormatDef *FFrameDef = nullptr;
    THeaderList FHeaderList;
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
    // The frame format definition the streams are built over.
    void SetMainForm(framework::TForm_App *main_form) { FMainForm = main_form; }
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

    std::array<std::array<QLineEdit *, kMultiflowCount>, 2> FEdits{};
    QLineEdit *EditFlowCount = nullptr;
    framework::ui::TQvPanelButton *BtnFormat = nullptr;
    framework::ui::TQvPanelButton *BtnPresetSequential = nullptr;
    framework::ui::TQvPanelButton *BtnImport = nullptr;
    QLabel *LblValueCol = nullptr;
    QLabel *LblFlowIDCol = nullptr;
    int FSelType = 2;

  private:
    std::int64_t MaxOf(TEditItem item) const;
    void ShowCells();
    int FFlowCount = kMultiflowCount;
    int FLength = 32;
    int FValueFormat = 0;
    std::string FFieldName;
    std::string FFieldID;
    int FOffset = 0;
    framework::TForm_App *FMainForm = nullptr;
    std::array<std::array<std::int64_t, kMultiflowCount>, 2> FValues{};
};

class TForm_MultiflowField : public framework::TForm_DialogBase
{
  public:
    explicit TForm_MultiflowField(framework::TForm_App &owner);
    explicit TForm_MultiflowField(QWidget *owner);
    ~TForm_MultiflowField() override;

    bool ApplySettings() override;

    // A new field (header list, field id, its offset in the frame and width
    // in bits) or new counted bits inside it: the flow table starts anew.
    void SetFieldBits(int offset, int length);
    void SetField(const std::string &frame_format, const std::string &field_id, int field_offset,
                  int field_size);
    void BtnFieldClick();
    void BtnSelectClick();

    const TMultiflowSetting &FlowSettings() const { return FFlowSettings; }
    TMultiflowSetting &FlowSettings() { return FFlowSettings; }
    int EditedType() const;

    framework::ui::TQvPanelButton *BtnType = nullptr;
    framework::ui::TQvPanelButton *BtnSelect = nullptr;
    framework::ui::TQvPanelButton *BtnField = nullptr;
    QWidget *GrpField = nullptr;
    std::string FFrameFormat;
    std::string FFieldID;
    int FFieldOffset = 0; // of the field in the frame, bits
    int FFieldSize = 0;
    int FOffset = 0; // of the counted bits in the field
    int FLength = 16;
    int FValueFormat = 0;
    // Runs the flow selection (tests answer it); the default shows it.
    std::function<int(TForm_MultiflowSelect &)> RunSelect;

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void Build();
    void ShowField();
    void TypeChanged();
    TMultiflowSetting FFlowSettings;
};

// The "Multiflow" dialog on the channel window's group 51, shown modally
// through the window.
void ShowMultiflowDialog(framework::TForm_App &owner);

} // namespace ethernet
