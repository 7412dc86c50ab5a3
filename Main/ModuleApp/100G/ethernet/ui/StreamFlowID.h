// The test frame flag and the flow id of each of the 16 streams, in two
// blocks of eight rows, with presets for the flow ids and the flags.
#pragma once

#include "framework/ui/Buttons.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <cstdint>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QWidget;

namespace ethernet
{

class TForm_StreamFlowID : public QDialog
{
  public:
    static constexpr int kStreamCount = 16;
    static constexpr int kRowsPerBlock = 8;

    // The owner (typically the stream setting dialog) is no Qt parent: while
    // the dialog runs the owner is busy or disabled, and that must not reach
    // this window.
    explicit TForm_StreamFlowID(QWidget *owner);
    ~TForm_StreamFlowID() override;

    bool GetTestFrame(int stream_no) const;
    void SetTestFrame(int stream_no, bool b);
    std::uint32_t GetFlowID(int stream_no) const;
    void SetFlowID(int stream_no, std::uint32_t flow_id);

    // The owner is busy (a setting dialog) or disabled while it runs; a busy
    // owner gives Cancel at once.
    int ShowModal();

    // The controls of stream n.
    framework::ui::TQvPanelButton *TestFrameButton(int stream_no) const
    {
        return FButtons.at(stream_no).Button;
    }
    QLineEdit *FlowIDEdit(int stream_no) const { return FButtons.at(stream_no).Edit; }
    QLabel *StreamLabel(int stream_no) const { return FButtons.at(stream_no).Label; }

    void CmdOKClick();
    void CmdCancelClick();
    void BtnTestFrameClick(int stream_no);
    void EditFlowIDClick(int stream_no);
    void BtnPresetSequentialClick();
    void BtnTrackingClick();
    void BtnAllClick(int tag);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    struct TRow {
        QLabel *Label = nullptr;
        framework::ui::TQvPanelButton *Button = nullptr;
        QLineEdit *Edit = nullptr;
    };

    void FormCreate();
    bool EditFlowIDKeyDown(int stream_no, QKeyEvent *event);

    std::array<TRow, kStreamCount> FButtons{};
    std::array<std::uint32_t, kStreamCount> FFlowID{};
    QPointer<QWidget> FOwner;
    QWidget *FGrpFlowID = nullptr;
    QWidget *FGrpControl = nullptr;
};

} // namespace ethernet
