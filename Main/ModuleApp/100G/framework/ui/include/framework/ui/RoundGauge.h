// The painted round gauge of the result sheets: a dial over a range with
// major divisions of four sub-divisions each, a red zone from the threshold
// to the end of the range, a needle that may move smoothly, and a digital
// read-out on a green background that turns red while the value is above
// the threshold. The Ethernet sheets show their rates on it, the add-on's
// gauge tabs whatever a script sets.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace framework::ui
{

// Colours (with their opacities) and widths of the gauge's parts; widths
// given as a fraction are of the dial's side.
struct TGaugeLook {
    QColor InnerCircle{0, 0, 0};
    QColor InnerGloss{255, 255, 255, 0};
    QColor OuterCircle{192, 192, 192, 128};
    double OuterCircleWidth = 0.03;
    QColor OuterRim{0, 0, 0};
    double OuterRimWidth = 2;
    QColor Needle{255, 0, 0};
    QColor NeedleShine{208, 128, 128};
    QColor InnerCentreFrom{224, 224, 224};
    QColor InnerCentreTo{192, 192, 192};
    QColor OuterCentreFrom{208, 208, 208, 100};
    QColor OuterCentreTo{64, 64, 64, 100};
    QColor Divisions{0, 208, 0};
    double DivisionWidth = 3;
    double SubDivisionWidth = 2;
    QString ValueFont = QStringLiteral("Tahoma");
    int ValueFontSize = 10;
    QColor ValueText{0, 208, 0};
    QColor DigitText{255, 255, 255};
    QColor DigitGreen{0, 128, 0, 128};
    QColor DigitRed{255, 0, 0, 128};
    QColor Arc{0, 128, 0};
    double ArcWidth = 0.01;
    QColor RedZone{255, 0, 0, 200};
};

class TRateGauge : public QWidget
{
    Q_OBJECT
  public:
    static constexpr int kSubDivisions = 4;
    // The dial sweeps this many degrees clockwise from the lower left.
    static constexpr double kArcSweep = 270.0;

    // A gauge over minimum..maximum with a division every 10, its red zone
    // from `threshold` on, 4 decimals and animation factor 3.
    TRateGauge(QWidget *owner, double minimum, double maximum, double threshold);

    double Minimum() const { return FMinimum; }
    double Maximum() const { return FMaximum; }
    // The range; the needle and the read-out keep their value.
    void SetRange(double minimum, double maximum);
    int MajorDivisions() const { return FMajorDivisions; }
    void SetMajorDivisions(int divisions);
    // The red zone runs from here to Maximum().
    double Threshold() const { return FThreshold; }
    void SetThreshold(double threshold);
    // Whether a red zone shows: the threshold lies inside the range, below
    // its end.
    bool HasRedZone() const;
    // The zone's sweep in whole degrees (0 without a zone).
    int RedZoneSweep() const;

    // Decimals of the read-out.
    int Decimals() const { return FDecimals; }
    void SetDecimals(int decimals);
    // Needle animation: off at 0, else the move takes n tenths of a second.
    int AnimationFactor() const { return FAnimationFactor; }
    void SetAnimationFactor(int factor);

    const TGaugeLook &Look() const { return FLook; }

    // The value shown by the read-out (the needle's target).
    double Value() const { return FValue; }
    // Where the needle stands now (it may still be moving towards Value()).
    double NeedleValue() const { return FNeedle; }
    // With `animate` (and an animation factor above 0) the needle moves
    // over a short animation instead of jumping.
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
    // Angle (degrees, counter-clockwise from 3 o'clock) of a value; the
    // start of the dial for an empty range.
    double AngleOf(double value) const;

    double FMinimum;
    double FMaximum;
    double FThreshold;
    int FMajorDivisions = 10;
    int FDecimals = 4;
    int FAnimationFactor = 3;
    double FValue = 0;
    double FNeedle = 0;
    bool FValueTextVisible = true;
    TGaugeLook FLook;
    QVariantAnimation *FAnimation = nullptr;
};

// The value a gauge with `decimals` shows for `value` on minimum..maximum: a
// positive value is rounded half up to the last decimal and shows at least
// one step of it; then the value is limited to the range.
double GaugeDisplayValue(double value, int decimals, double minimum, double maximum);

} // namespace framework::ui
