// The chart kind of the result sheets: line and bar series that a script
// fills point by point over a bottom (x) and a left (y) axis, each with an
// automatic or a fixed range, the left one linear or logarithmic, and a
// picture of the chart saved as a PNG file.
#pragma once

#include "ResultSheets.h"

#include <QColor>
#include <QString>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QAbstractAxis;
class QAbstractSeries;
class QAreaSeries;
class QChart;
class QChartView;
class QLineSeries;

namespace corbane
{

enum class TChartAxisIndex { XAxis, YAxis };
enum class TChartLabelDistribution { cdAuto, cdPoint };
enum class TChartFileFormat { ffPng };
enum class TChartSeriesClass { Line, Bar };
enum class TChartLineStyle { Solid, Dot, Dash };

// A range or scale an axis cannot take.
class EChartError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// The value texts of the axes and the points: "#,##0.###" on a linear axis
// and for the points' labels, ",0.##E-0" on a logarithmic axis.
inline constexpr const char *kLinearValueFormat = "#,##0.###";
inline constexpr const char *kLogValueFormat = ",0.##E-0";
// A value as "#,##0.###" writes it: thousands separated, at most three
// decimals, no trailing zeros.
QString FormatChartValue(double value);
// The axis label format of Qt Charts that stands for one of the two value
// formats.
QString QtLabelFormat(const char *valueFormat);

struct TChartPoint {
    double X = 0;
    double Y = 0;
    QString Label;
};

// One series of a chart sheet; the sheet makes, changes and frees it.
class TChartSeries
{
  public:
    TChartSeriesClass Class() const { return FClass; }
    QString Title() const { return FTitle; }
    QColor Color() const { return FColor; }
    TChartLineStyle LineStyle() const { return FLineStyle; }
    const std::vector<TChartPoint> &Points() const { return FPoints; }
    // The series Qt Charts draws (a line, or the area of the bars).
    QAbstractSeries *Shown() const;
    QLineSeries *Line() const { return FLine; }
    // The registry reference of the series' object table.
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

  private:
    friend class TResultSheet_Chart;
    TChartSeries(QChart *chart, TChartSeriesClass kind, const QString &title, const QColor &color);
    ~TChartSeries();
    void ApplyPen();
    // Redraws the bars' outline from the points down to `baseline`.
    void DrawBars(double baseline);

    QChart *FChart;
    TChartSeriesClass FClass;
    QString FTitle;
    QColor FColor;
    TChartLineStyle FLineStyle = TChartLineStyle::Solid;
    std::vector<TChartPoint> FPoints;
    QLineSeries *FLine = nullptr; // the line, or the outline of the bars
    QAreaSeries *FArea = nullptr; // bars only
    int FTag;
};

class TResultSheet_Chart : public TResultSheet
{
    Q_OBJECT
  public:
    struct TAxisState {
        bool Automatic = true;
        double Minimum = 0;
        double Maximum = 0;
        bool Logarithmic = false;
        TChartLabelDistribution Distribution = TChartLabelDistribution::cdAuto;
        QString Title;
    };

    explicit TResultSheet_Chart(QWidget *parent = nullptr);
    ~TResultSheet_Chart() override;

    // A new series shown with the title; null when it cannot be made.
    TChartSeries *AddSeries(TChartSeriesClass kind, const QString &title);
    // Frees a series of this chart; any other pointer is ignored.
    void RemoveSeries(TChartSeries *series);
    void ClearSerieses();
    int SeriesCount() const { return static_cast<int>(FSeries.size()); }
    TChartSeries *GetSeries(int index) const;
    bool HasSeries(const TChartSeries *series) const;

    void SetChartTitle(const QString &title);
    QString ChartTitle() const;
    void SetLegend(bool visible);
    bool LegendVisible() const;
    void SetAxisTitle(TChartAxisIndex axis, const QString &title);
    // 0 and 0: automatic; else a fixed range. Throws EChartError for a
    // minimum not below the maximum, or not above 0 on a logarithmic axis.
    void SetAxisRange(TChartAxisIndex axis, double minimum, double maximum);
    void SetAxisDistribution(TChartAxisIndex axis, TChartLabelDistribution distribution);
    // Throws EChartError when switching on while the axis has a fixed range
    // whose minimum is not above 0.
    void SetLogarithm(TChartAxisIndex axis, bool logarithmic);
    const TAxisState &Axis(TChartAxisIndex axis) const;
    // The range the axis shows now, and its value format.
    double ShownMinimum(TChartAxisIndex axis) const;
    double ShownMaximum(TChartAxisIndex axis) const;
    const char *ValueFormat(TChartAxisIndex axis) const;
    QAbstractAxis *ShownAxis(TChartAxisIndex axis) const;

    // These ignore series of other charts.
    void AddSeriesValue(TChartSeries *series, double x, double y);
    void ClearSeriesValues(TChartSeries *series);
    void SetSeriesColor(TChartSeries *series, const QColor &color);
    void SetSeriesLineStyle(TChartSeries *series, TChartLineStyle style);
    void SetSeriesTitle(TChartSeries *series, const QString &title);

    // A PNG of the chart's rectangle; false when the file cannot be written.
    bool SaveToFile(const std::string &path, TChartFileFormat format);

    QChart *Chart() const { return FChart; }
    QChartView *View() const { return FView; }
    // The colours new series take in turn.
    static const std::vector<QColor> &Palette();

  private:
    TAxisState &AxisOf(TChartAxisIndex axis);
    // Puts the axes of the current kinds on the chart, the series on them,
    // and the ranges and point labels they show.
    void Refresh();
    void ReplaceAxis(TChartAxisIndex axis, QAbstractAxis *axis_);

    QChartView *FView;
    QChart *FChart;
    std::vector<TChartSeries *> FSeries;
    TAxisState FAxes[2];
    QAbstractAxis *FShown[2] = {nullptr, nullptr};
    double FShownMin[2] = {0, 0};
    double FShownMax[2] = {1, 1};
    int FColorIndex = 0;
};

} // namespace corbane
