#pragma once
// The font scheme of the channel windows: one face, and one size for each
// kind of text. Every page control (the window's result pages and the
// sheets' own) captions its tabs alike, so that a window's captions fit
// its width and read as the rest of the panel.

#include <QFont>
#include <QString>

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

} // namespace framework::ui
