// The relay's window "Orvelin Control Software": sized to its background
// picture, it shows "Slave" and the unit id, and ends the program through
// its two buttons: "Selector" with the quit code 2, "Shutdown" (once the
// operator confirms) with 1. Any other end of the window gives 0.
#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

class QPushButton;
class RelayLog;

class SeldaneWindow : public QWidget
{
    Q_OBJECT

  public:
    static constexpr int kShutdownId = 1000;
    static constexpr int kSelectorId = 1001;

    // `quit` ends the program with a quit code (by default the Qt
    // application's exit).
    SeldaneWindow(int unitId, RelayLog &log, std::function<void(int)> quit = {});

    QPushButton *SelectorButton() const { return m_selector; }
    QPushButton *ShutdownButton() const { return m_shutdown; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    void OnSelector();
    void OnShutdown();

    int m_unitId;
    RelayLog &m_log;
    std::function<void(int)> m_quit;
    QPixmap m_background;
    QPushButton *m_selector;
    QPushButton *m_shutdown;
};
