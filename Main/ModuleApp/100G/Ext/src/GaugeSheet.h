// The gauge kind of the result sheets: up to six round gauges, each with a
// title above it, laid out in one row (up to two) or two rows with the
// shorter second row centred.
#pragma once

#include "ResultSheets.h"

#include <QObject>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class QLabel;
class QScrollArea;

namespace framework::ui
{
class TRateGauge;
}

namespace corbane
{

class TResultSheet_Gauge;

// One gauge of a gauge sheet with its title; its widgets are children of
// the sheet's scrolled client.
class TGaugePanel : public QObject
{
    Q_OBJECT
  public:
    explicit TGaugePanel(TResultSheet_Gauge *sheet);
    ~TGaugePanel() override;

    // Stores the cell the panel occupies and lays the title and the gauge
    // out in it.
    void SetBoundsRect(const QRect &rect);
    QRect BoundsRect() const { return FBoundsRect; }
    int MinWidth() const;
    int MinHeight() const;
    int TitleHeight() const;

    void SetTitle(const QString &title);
    QString GetTitle() const;
    // The scale from min to max, (max - min) div step divisions for a step
    // above 0; the red zone follows.
    void SetRange(int minValue, int maxValue, int stepValue);
    void SetThreshold(int threshold);
    // Rounded half up to the display's last decimal (at least one step of
    // it above 0), limited to the range; the needle moves smoothly for
    // changes of more than 1 while the animation is on.
    void SetValue(double value);
    void SetPrecision(int decimals);
    void SetAnimationSpeed(int speed);

    double Value() const { return FValue; }
    int Precision() const { return FPrecision; }
    int MinValue() const { return FMinValue; }
    int MaxValue() const { return FMaxValue; }
    int Threshold() const { return FThreshold; }
    int AnimationSpeed() const { return FAnimationSpeed; }
    framework::ui::TRateGauge *Gauge() const { return FGauge; }
    QLabel *TitleLabel() const { return FTitleLabel; }
    // The registry reference of the gauge's object table.
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

  private:
    framework::ui::TRateGauge *FGauge;
    QLabel *FTitleLabel;
    QRect FBoundsRect;
    double FValue = 0;
    int FPrecision = 2;
    int FMinValue = 0;
    int FMaxValue = 100;
    int FThreshold = 100;
    int FAnimationSpeed = 3;
    int FTag;
};

class TResultSheet_Gauge : public TResultSheet
{
    Q_OBJECT
  public:
    static constexpr int kMaxGauges = 6;

    explicit TResultSheet_Gauge(QWidget *parent = nullptr);
    ~TResultSheet_Gauge() override;

    int GaugeCount() const { return static_cast<int>(FGauges.size()); }
    TGaugePanel *GetGauge(int index) const;
    bool HasGauge(const TGaugePanel *gauge) const;
    // A new panel at the end; null with kMaxGauges present.
    TGaugePanel *AddGauge();
    // Removes and frees a panel of this sheet; others are ignored.
    void RemoveGauge(TGaugePanel *gauge);
    void RemoveAll();
    // Cells of at least the first gauge's minimum size, over the sheet's
    // client; scroll bars where they do not fit.
    void AdjustLayout();
    QWidget *Client() const { return FClient; }
    QScrollArea *ScrollBox() const { return FScroll; }

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    void FrameResize();

    QScrollArea *FScroll;
    QWidget *FClient;
    std::vector<std::unique_ptr<TGaugePanel>> FGauges;
};

} // namespace corbane
