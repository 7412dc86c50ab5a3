// The text and choice controls: one-line text entry, owner-drawn list,
// tree with its own selection, drop-down choice. Each follows the input
// mode: navigate selects, text entry or selection takes the keys, Enter
// commits and Escape cancels.
#pragma once

#include "CQvCtCtrlBase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include <array>
#include <string>
#include <vector>

// The process key that an input method reports in place of a character.
constexpr int QVCT_KEY_PROCESS = 229;

class CQvStringEditBox : public QLineEdit, public CQvCtCtrlBase
{
  public:
    explicit CQvStringEditBox(int32_t plain, QWidget *parent = nullptr);

    virtual void OnInputModeChanged(int32_t oldMode, int32_t newMode);
    virtual bool OnKeyNavigate(QKeyEvent *key);
    virtual bool OnKeyEdit(QKeyEvent *key);
    virtual void UpdateCaretIndex();
    // The item's value as text (false when it cannot be read).
    virtual bool LoadText(std::string &text);
    virtual bool StoreText(const std::string &text);

    void UpdateValue() override;
    void OnItemInfoChanged() override;
    void OnItemValueChanged(HQVCHANNEL channel, uint32_t item, int32_t index, const void *data,
                            uint32_t size) override;
    void ChangeInputMode(int32_t mode) { QvCtChangeInputMode(*this, mode); }

    int32_t CaretIndex() const { return m_caretIndex; }
    int32_t SavedCaretIndex() const { return m_savedCaretIndex; }
    int32_t CaretRestore() const { return m_caretRestore; }

    int32_t Plain;

  protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    int32_t m_caretIndex = -1;
    int32_t m_savedCaretIndex = 0;
    int32_t m_textLimit = 0;
    int32_t m_caretRestore = 1;
    std::string m_savedText;
};

class CQvListBox : public QListWidget, public CQvCtCtrlBase
{
  public:
    explicit CQvListBox(int32_t plain, QWidget *parent = nullptr);

    virtual void OnInputModeChanged(int32_t oldMode, int32_t newMode);
    virtual bool OnKeyNavigate(QKeyEvent *key);
    virtual bool OnKeySelect(QKeyEvent *key);
    void UpdateValue() override;
    void OnItemValueChanged(HQVCHANNEL, uint32_t, int32_t, const void *, uint32_t) override { UpdateValue(); }
    void ChangeInputMode(int32_t mode) { QvCtChangeInputMode(*this, mode); }

    bool IsMultiple() const { return selectionMode() == QAbstractItemView::MultiSelection; }
    // Writes the selected offered entries as a bit mask of the value size.
    bool Commit();
    // The entry number of each row.
    const std::vector<int> &RowEntries() const { return m_rowEntries; }

    int32_t Plain;

  protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    void MoveTo(int row);
    bool HasSelection() const;
    void NotifySelectionChanged();

    int32_t m_hadSelection = 0;
    int32_t m_savedSelection = 0;
    QVPARAMINFO m_info{};
    std::vector<int> m_rowEntries;
};

// What a tree view tells its parent before and after an item's selected bit
// changes (WM_NOTIFY, lParam points here).
struct QvCtTreeNotify {
    int32_t code; // -401 changing (answer non-zero to refuse), -402 changed
    QTreeWidgetItem *newItem;
    QTreeWidgetItem *oldItem;
    intptr_t newData;
    intptr_t oldData;
};
enum : int32_t { QVCT_TVN_SELCHANGING = -401, QVCT_TVN_SELCHANGED = -402 };
enum : uint32_t { QVCT_TVIS_CARET = 1, QVCT_TVIS_SELECTED = 2 };

class CQvTreeView : public QTreeWidget
{
  public:
    explicit CQvTreeView(QWidget *parent = nullptr);

    virtual void OnInputModeChanged(int32_t oldMode, int32_t newMode);
    virtual bool OnKeyNavigate(QKeyEvent *key);
    virtual bool OnKeySelect(QKeyEvent *key);
    void ChangeInputMode(int32_t mode) { QvCtChangeInputMode(*this, mode); }

    // state and mask: bit 1 caret, bit 2 selected.
    void SetItemSelection(QTreeWidgetItem *item, uint32_t state, uint32_t mask);
    static bool IsItemSelected(const QTreeWidgetItem *item);
    QTreeWidgetItem *Caret() const { return currentItem(); }

    int32_t HadSelection = 0;
    QTreeWidgetItem *SavedItem = nullptr;
    int32_t MultiSelect = 0;
    QTreeWidgetItem *RangeAnchor = nullptr;

  protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *) override {}
    void mouseMoveEvent(QMouseEvent *) override {}
    void mouseDoubleClickEvent(QMouseEvent *event) override;

  private:
    void MoveTo(QTreeWidgetItem *item);
    void ClearOthers(QTreeWidgetItem *keep);
    void SelectRange(QTreeWidgetItem *from, QTreeWidgetItem *to, bool clearOthers);
    std::vector<QTreeWidgetItem *> VisibleItems() const;
};

class CQvComboBox : public QComboBox, public CQvCtCtrlBase
{
  public:
    explicit CQvComboBox(int32_t plain, QWidget *parent = nullptr);

    virtual void OnInputModeChanged(int32_t oldMode, int32_t newMode);
    virtual bool OnKeyNavigate(QKeyEvent *key);
    virtual bool OnKeySelect(QKeyEvent *key);
    void UpdateValue() override;
    void OnItemValueChanged(HQVCHANNEL, uint32_t, int32_t, const void *, uint32_t) override { UpdateValue(); }
    void Hook2() override { UpdateValue(); }
    void ChangeInputMode(int32_t mode) { QvCtChangeInputMode(*this, mode); }

    void showPopup() override;
    void hidePopup() override;
    bool IsListOpen() const { return m_listOpen; }
    // The entry number of the selection (a plain box: the selection index);
    // -1 without one.
    int32_t CurrentValue() const;
    int32_t KeyboardMoved() const { return m_keyboardMoved; }
    // Handles a key as the combo box's window would.
    bool HandleKey(QKeyEvent *key);

    int32_t Plain;

  protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    void Remember();
    void WriteValue();

    int32_t m_rememberedValue = -1;
    int32_t m_rememberedSelection = -1;
    int32_t m_keyboardMoved = 0;
    std::array<uint8_t, 32> m_indexTable{};
    bool m_listOpen = false;
};
