// The field selection dialogs: every field of a frame format as a button,
// grouped under a heading per header and a row label per row of a header
// group; clicking a button chooses its field and closes the dialog.
// TForm_StreamFieldSel offers only what a custom field modifier of a stream
// may work on.
#pragma once

#include "engine/FrameData.h"
#include "engine/FrameDef.h"

#include "framework/ui/Buttons.h"
#include "framework/ui/DlgScrollBase.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;

namespace ethernet
{

// A field's button with where it was placed.
class TSelectButton : public framework::ui::TQvPanelButton
{
    Q_OBJECT
  public:
    explicit TSelectButton(QWidget *owner) : TQvPanelButton(owner) {}

    std::string FieldID;
    int Column = 0;
    int Indent = 0;
};

class TForm_FieldSel : public framework::TForm_ScrollBase
{
  public:
    // Whether a field is offered.
    using TFieldCheckFunc = std::function<bool(const TFieldDef &)>;

    explicit TForm_FieldSel(QWidget *owner);
    ~TForm_FieldSel() override;

    int ButtonsPerRow() const { return FButtonsPerRow; }
    void SetButtonsPerRow(int count) { FButtonsPerRow = count; }
    // The field preselected on show; after a click, the one chosen.
    const std::string &SelectedField() const { return FSelectedField; }
    void SetSelectedField(std::string field_id) { FSelectedField = std::move(field_id); }

    // Fills the dialog with the fields of the listed headers that the check
    // (when given) accepts.
    void SetFrameFormat(const TFrameFormatDef &def, const THeaderList &header_list,
                        const TFieldCheckFunc &check_func);
    // The first button of the field.
    void EnableField(std::string_view field_id, bool flag);
    int ShowModal() override;

    // The field buttons in the order they were made.
    std::vector<TSelectButton *> SelectButtons() const;
    // The headings and row labels in the order they were made.
    std::vector<QLabel *> Labels() const;
    int ButtonWidth() const { return FButtonWidth; }
    int ButtonHeight() const { return FButtonHeight; }
    int LabelWidth() const { return FLabelWidth; }

    // Places the buttons in their columns and sizes the content.
    void Arrange();

  protected:
    // One more field button at the current place.
    void AddButton(const TFieldDef &field);

  private:
    void NewLine();
    void AddHeading(const std::string &caption);
    void AddRowLabel(const std::string &caption);
    void EndRow();
    void ButtonClick(TSelectButton *button);

    int FButtonsPerRow = 3;
    int FCurrentColumn = 0;
    int FIndent = 0;
    int FYPosition = 16;
    int FLabelWidth = 0;
    int FButtonWidth = 0;
    int FButtonHeight = 0;
    int FLastYGap = 0;
    std::string FSelectedField;
};

class TForm_StreamFieldSel : public TForm_FieldSel
{
  public:
    explicit TForm_StreamFieldSel(QWidget *owner) : TForm_FieldSel(owner) {}

    // The fields of the frame's headers that a stream's custom modifier may
    // work on.
    void SetFrameData(const TFrameData &frame_data);

    // The filter SetFrameData uses: neither read-only nor without modifier;
    // the first "MAC_DA" and the first "MAC_SA" field seen are left out (the
    // address modifiers cover them) and later ones offered whatever their
    // flags. Each call starts a fresh walk.
    static TFieldCheckFunc StreamModifierFilter();
};

} // namespace ethernet
