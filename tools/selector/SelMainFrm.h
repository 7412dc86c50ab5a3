// The selector's main window: "Orvelin Control Software" at (0, 0), fixed
// 1280 x 768, a title bar with a minimise button only, no menu bar. It
// hosts the selector's view.
#pragma once

#include <QMainWindow>

inline constexpr int kSelectorFrameWidth = 1280;
inline constexpr int kSelectorFrameHeight = 768;
inline constexpr const char *kSelectorTitle = "Orvelin Control Software";

class CQvSelMainFrm : public QMainWindow
{
  public:
    // `view` becomes the central widget (null: an empty view).
    explicit CQvSelMainFrm(QWidget *view = nullptr);
};
