// An IPv4 address field of four parts that keeps the last accepted address.
#pragma once

#include "CQvCtCtrlBase.h"

#include <QWidget>

#include <array>

class QLineEdit;

class CQvIPAddressEditBox : public QWidget, public CQvCtCtrlBase
{
  public:
    explicit CQvIPAddressEditBox(QWidget *parent = nullptr);

    // The address shown, first field in the highest byte; false while a
    // field is blank.
    bool GetAddress(uint32_t &address) const;
    void SetAddress(uint32_t address);
    bool IsBlank() const;
    void ClearAddress();
    uint32_t SavedAddress() const;
    QLineEdit *Field(int i) const { return m_fields[static_cast<size_t>(i)]; }

    virtual void OnInputModeChanged(int32_t oldMode, int32_t newMode);
    virtual bool OnKeyNavigate(QKeyEvent *key);
    virtual bool OnKeyEdit(QKeyEvent *key);
    void ChangeInputMode(int32_t mode) { QvCtChangeInputMode(*this, mode); }
    // A bound box shows the item's 32-bit address (first field highest).
    void UpdateValue() override;

    // A key for the box (its fields pass theirs here first); true when consumed.
    bool HandleKey(QKeyEvent *key);
    void FieldFocusChanged(bool in);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    void Accept();
    void ReadFieldsIntoSaved();

    std::array<QLineEdit *, 4> m_fields{};
    std::array<uint8_t, 4> m_saved{}; // first field first
    bool m_hasFocus = false;
};
