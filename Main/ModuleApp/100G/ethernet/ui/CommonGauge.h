// The round rate gauges of the result sheets: a dial with a range, ten
// major divisions of four sub-divisions each, a red zone from the threshold
// to the end of the range, a needle and a digital read-out ("0.0000") on a
// green background that turns red while the value is above the threshold.
#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace ethernet
{

class TRateGauge : public QWidget
{
    Q_OBJECT
  public:
    TRateGauge(QWidget *owner, double minimum, double maximum, double threshold);

    double Minimum() const { return FMinimum; }
    double Maximum() const { return FMaximum; }
    // The red zone runs from here to Maximum().
    double Threshold() const { return FThreshold; }
    int MajorDivisions() const;
    static constexpr int kSubDivisions = 4;

    // The value shown by the read-out (the needle's target).
    double Value() const { return FValue; }
    // Where the needle stands now (it may still be moving towards Value()).
    double NeedleValue() const { return FNeedle; }
    // The needle moves over a short animation instead of jumping.
    void SetValue(double value, bool animate);
    bool Animating() const;
    QString ReadoutText() const;
    QColor ReadoutColor() const;
    // Whether the read-out is drawn (it is by default).
    bool ValueTextVisible() const { return FValueTextVisible; }
    void SetValueTextVisible(bool visible);

    QSize sizeHint() const override { return {137, 137}; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    // Angle (degrees, counter-clockwise from 3 o'clock) of a value.
    double AngleOf(double value) const;

    double FMinimum;
    double FMaximum;
    double FThreshold;
    double FValue = 0;
    double FNeedle = 0;
    bool FValueTextVisible = true;
    QVariantAnimation *FAnimation = nullptr;
};

// What ShowGaugeValue puts on a gauge of that range: a positive value is
// rounded half up to 4 decimals and shows at least 0.0001; then the value is
// limited to the range.
double GaugeDisplayValue(double value, double minimum, double maximum);

// A gauge owned by `owner` over minimum..maximum, its red zone from
// `threshold` on.
TRateGauge *CreateRateGauge(QWidget *owner, double minimum, double maximum, double threshold);
// The gauge becomes the largest square that fits the control, centred on it.
void CenterGauge(TRateGauge *gauge, const QWidget *control);
// Nothing while the gauge or its parent is hidden; the needle moves
// smoothly only with `animate` and a change of more than 1.
void ShowGaugeValue(TRateGauge *gauge, bool animate, double value);

} // namespace ethernet
