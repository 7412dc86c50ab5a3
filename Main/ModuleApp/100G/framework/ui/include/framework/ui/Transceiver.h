// The transceiver dialog (button 12): six tuning values per lane (group
// 12), one row per lane, and a tracking switch per kind that makes every
// lane follow lane 0.
#pragma once

#include "framework/CommonParams.h"
#include "framework/ui/AppSettingDialog.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;

namespace framework
{
class TForm_App;
class TParamMgr;
} // namespace framework

namespace framework::ui
{

// The row of one lane: its caption and the edits of the six kinds.
class TFrame_TransceiverCh : public QWidget
{
  public:
    explicit TFrame_TransceiverCh(QWidget *parent);

    // "Lane <ch_no>", and the links of lane ch_no's six parameters in params
    // to the edits (kinds 0 to 5).
    void SetParameters(int ch_no, TParamLinkMgr &links, framework::TParamMgr &params);

    QLabel *LblNo() const { return FLblNo; }
    QLineEdit *Edit(int kind) const { return FEdits.at(static_cast<std::size_t>(kind)); }

  private:
    QLabel *FLblNo = nullptr;
    std::array<QLineEdit *, framework::kTransceiverKindCount> FEdits{};
};

class TForm_Transceiver : public framework::TForm_DialogBase
{
  public:
    static constexpr int kMaxChannels = 10;

    explicit TForm_Transceiver(framework::TForm_App &owner);
    ~TForm_Transceiver() override;

    int ChannelCount() const { return FChannelCount; }
    TFrame_TransceiverCh *Channel(int lane) const { return FChannel.at(static_cast<std::size_t>(lane)); }
    TQvPanelButton *TrackButton(int kind) const { return FTrack.at(static_cast<std::size_t>(kind)); }

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();
    void LinkChanged(TParamLink &link);
    void ApplyTracking(int kind);
    void CopyLane0(int kind);
    bool Tracking(int kind) const;

    std::array<TFrame_TransceiverCh *, kMaxChannels> FChannel{};
    std::array<TQvPanelButton *, framework::kTransceiverKindCount> FTrack{};
    int FChannelCount = 0;
};

std::unique_ptr<framework::IFormDialog> TransceiverDialog(framework::TForm_App &owner);

} // namespace framework::ui
