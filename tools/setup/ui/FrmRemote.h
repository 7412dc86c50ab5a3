// "Remote Control": the active remote interface, the GPIB address, the TCP
// port and the static address of the first wired adapter. Boxes take values
// only from the keypad (typing is undone); Apply checks the entry, sets the
// adapters' addresses and rewrites the settings file.
#pragma once

#include "Adapters.h"
#include "Keypad.h"
#include "RemoteSettings.h"

#include <QDialog>
#include <QLineEdit>

#include <array>
#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;

namespace delvoran
{

// A box whose text only the keypad changes: a click or Enter asks for it.
class KeypadBox : public QLineEdit
{
    Q_OBJECT
  public:
    explicit KeypadBox(QWidget *parent = nullptr);
    void SetStored(const QString &text);
    // Typed text stays (the hardware boxes); by default typing is undone.
    void SetTypingAllowed(bool allowed) { typing_ = allowed; }
    void Activate() { emit Activated(); }
  signals:
    void Activated();

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

  private:
    QString stored_;
    bool typing_ = false;
};

class FrmRemote : public QDialog
{
    Q_OBJECT
  public:
    using KeypadRunner = std::function<void(KeypadRequest &)>;

    // Reads the adapters from `interfaces`' source (the PC's unless a test
    // put another in place). folder: the settings file's (empty: the program folder).
    FrmRemote(SetupState &state, QWidget *parent = nullptr, std::string folder = {});
    // Tests answer the keypad themselves.
    void SetKeypadRunner(KeypadRunner runner) { keypad_ = std::move(runner); }

    const AdapterTable &Adapters() const { return adapters_; }

    KeypadBox *textGPIB;
    KeypadBox *texPortNumber;
    std::array<KeypadBox *, 8> textIPAddr{};
    std::array<KeypadBox *, 8> textSubnetMask{};
    std::array<KeypadBox *, 8> textGaytway{};
    std::array<QPushButton *, 2> ButGaytewayClear{};
    std::array<QGroupBox *, 2> frmConnector{};
    QGroupBox *frmActive;
    QGroupBox *frmGPIB;
    QGroupBox *frmEthernet;
    QPushButton *CommInterface;
    QPushButton *ApplyButton;
    QPushButton *butExit;

    void ToggleInterface();
    void ClearGateway();
    void Apply();

  private:
    void SetParts(bool gpib, bool ethernet);
    void AskKeypad(KeypadBox *box, const char *title, double minimum, double maximum, int digits,
                   const std::function<void(const std::string &)> &store);
    std::string Joined(const std::array<KeypadBox *, 8> &boxes, int adapter) const;

    SetupState &state_;
    std::string folder_;
    AdapterTable adapters_;
    KeypadRunner keypad_;
    QLabel *portLabel_;
};

} // namespace delvoran
