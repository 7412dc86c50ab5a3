// "Running Timer": the running time counted in the record files, and its
// reset behind the maintenance password. A reset that fails says so and
// keeps the count shown (the files, and so the count, are still there).
#pragma once

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace delvoran
{

class FrmPlimsk : public QDialog
{
    Q_OBJECT
  public:
    // Reads the count; a record that cannot be read ends the program.
    explicit FrmPlimsk(QWidget *parent = nullptr);

    QTreeWidget *ListView1;
    QPushButton *Reset;
    QPushButton *Exitbutton;

    QString RunningTimeCell() const;
    void ResetCount();

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    bool closing_ = false;
};

} // namespace delvoran
