// "Mapping Select": the OTU4 multiplexing structure a unit can run, as a
// tree of buttons from the OTU4 root to the client signals. Touching a
// client ends the dialog with OK; its value is the AppIds row of the
// chosen OTU4 mapping application.
#pragma once

#include "MapDiagram.h"

#include <QDialog>

class CQvSelectorDoc;

class CQvOtu4MappingDlg : public QDialog
{
  public:
    CQvOtu4MappingDlg(CQvSelectorDoc &doc, int32_t unitId, QWidget *parent = nullptr);
    ~CQvOtu4MappingDlg() override;

    // The AppIds row of the selected client (6, 8, 9, 10, 11, 12), -1 when
    // none is selected.
    int32_t GetSelection() const;
    void OnNodeCommand(int id);
    CQvMapGroupNode &Root() { return root_; }

  protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

  private:
    void BuildTree();

    CQvSelectorDoc &doc_;
    int32_t unitId_;
    CQvMapGroupNode root_{"OTU4"};
};
