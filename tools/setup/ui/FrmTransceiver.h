// "Transceiver Factory Configuration": the factory or current block of one
// interface configuration of the unit's transceiver table, "Initialize"
// (current := factory, all ten lanes) and "Write" (the image back to the
// maintenance library; the unit gets it with the main menu's "Write").
#pragma once

#include "UnitData.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace delvoran
{

class FrmTransceiver : public QDialog
{
    Q_OBJECT
  public:
    explicit FrmTransceiver(QWidget *parent = nullptr);

    QComboBox *Combo1;
    std::array<QRadioButton *, 2> Option1{}; // "Factory", "Current"
    QTreeWidget *TransList;
    QPushButton *comInit;
    QPushButton *comExit;
    QPushButton *commReset; // hidden: the adjustment console

    const TransceiverImage &Image() const { return image_; }
    void ShowTable();
    void Initialize();
    void Write();
    void OpenConsole();

  private:
    TransceiverImage image_{};
};

} // namespace delvoran
