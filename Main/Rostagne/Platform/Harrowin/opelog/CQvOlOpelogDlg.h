// The "Operation Record Panel": a small modeless tool window that stays on
// screen while the operation log runs. Stop and the close box stop logging;
// Acquisition and Select... reach the shown channel's module application;
// the comment goes into the log as a "### " line.
#pragma once

#include "CQvButtons.h"
#include "CQvDialog.h"
#include "CQvOlOpelogMng.h"

#include <QLabel>
#include <QLineEdit>

class CQvOlOpelogDlg : public CQvDialog, public IQvOlOpelogPanel
{
  public:
    static constexpr uint32_t kTemplateId = 4073;
    enum : int {
        kStop = 4156,
        kAcquisition = 4157,
        kSelect = 4158,
        kComment = 4159,
        kEdit = 4160,
        kInsert = 4161
    };
    static constexpr int kCommentLimit = 76;

    explicit CQvOlOpelogDlg(CQvOlOpelogMng &manager);
    ~CQvOlOpelogDlg() override;

    HWND Handle() const override { return WindowHandle(); }
    void Raise() override;
    void PostClose() override;

    CQvButton *Button(int id) const;
    QLineEdit *CommentBox() const { return m_comment; }

    // The panel's own ways in (the buttons call them).
    void OnAcquisition() { UseFunctionOnShownChannel(30019); }
    void OnSelect() { UseFunctionOnShownChannel(30018); }
    void OnEditComment();
    void OnInsert();

    // Made and shown without activation, for the manager's factory.
    static IQvOlOpelogPanel *Create(CQvOlOpelogMng &manager);

  protected:
    void OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void accept() override {} // Enter does nothing
    void reject() override {} // nor does Esc
    void closeEvent(QCloseEvent *event) override;

  private:
    void UseFunctionOnShownChannel(uint32_t code);
    void OnClose();

    CQvOlOpelogMng *m_manager;
    CQvButton *m_stop;
    CQvButton *m_acquisition;
    CQvButton *m_select;
    QLabel *m_label;
    QLineEdit *m_comment;
    CQvButton *m_edit;
    CQvButton *m_insert;
    bool m_closing = false;
};
