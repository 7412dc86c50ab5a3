#pragma once
// The font scheme of the channel windows: one face, and one size for each
// kind of text. Every page control (the window's result pages and the
// sheets' own) captions its tabs alike, so that a window's captions fit
// its width and read as the rest of the panel.

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QRect>
#include <QShowEvent>
#include <QString>
#include <QWidget>
#include <algorithm>

namespace framework::ui
{

inline constexpr int kPanelTextPixels = 15;      // labels and values of the window
inline constexpr int kTitlePixels = 13;          // the window's title (bold)
inline constexpr int kSettingCaptionPixels = 16; // the setting pane's buttons (bold)
inline constexpr int kPageCaptionPixels = 19;    // tab captions of every page control

inline QFont PanelFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("MS UI Gothic"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

inline QFont PageCaptionFont()
{
    return PanelFont(kPageCaptionPixels);
}

// Gives `w` its font a size smaller, one step at a time (down to 9
// pixels or 7 points), while `text` does not fit `room` (its width, and its
// height when given; `wrap`: broken into lines at its blanks): a caption
// whose control has no more room is drawn whole.
inline void FitFontToWidth(QWidget &w, const QString &text, int room, int height = 0, bool wrap = false)
{
    QFont font = w.font();
    const bool pixels = font.pointSizeF() <= 0;
    const auto fits = [&](const QFont &f) {
        const QFontMetrics fm(f);
        const QRect r =
            fm.boundingRect(QRect(0, 0, std::max(room, 1), 100000), wrap ? Qt::TextWordWrap : 0, text);
        return r.width() <= room && (height <= 0 || r.height() <= height);
    };
    while (!fits(font) && (pixels ? font.pixelSize() > 9 : font.pointSizeF() > 7)) {
        if (pixels)
            font.setPixelSize(font.pixelSize() - 1);
        else
            font.setPointSizeF(font.pointSizeF() - 1);
    }
    if (font != w.font())
        w.setFont(font);
}

// A label whose caption, when the label is shown, is drawn in a smaller
// size as far as it needs to fit the label's width (its font is the one it
// inherits until then).
class TFitLabel : public QLabel
{
  public:
    using QLabel::QLabel;

  protected:
    void showEvent(QShowEvent *event) override
    {
        FitFontToWidth(*this, text(), contentsRect().width() - 2, contentsRect().height(), wordWrap());
        QLabel::showEvent(event);
    }
};

} // namespace framework::ui
