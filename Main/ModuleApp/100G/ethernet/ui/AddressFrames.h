// Small frames of address edits that the header tabs place where a field
// holds an address: a MAC address in two halves of six hexadecimal digits,
// an IPv4 address in four decimal edits, an IPv6 address in eight edits of
// four hexadecimal digits.
#pragma once

#include <QFrame>

#include <vector>

class QLineEdit;

namespace ethernet
{

class TFrame_AdderssMac : public QFrame
{
  public:
    explicit TFrame_AdderssMac(QWidget *parent = nullptr);
    QLineEdit *EditHi() const { return FEditHi; }
    QLineEdit *EditLo() const { return FEditLo; }

  private:
    QLineEdit *FEditHi;
    QLineEdit *FEditLo;
};

class TFrame_AddressIPv4 : public QFrame
{
  public:
    explicit TFrame_AddressIPv4(QWidget *parent = nullptr);
    // EditIp1..EditIp4 at 0..3.
    const std::vector<QLineEdit *> &Edits() const { return FEdits; }

  private:
    std::vector<QLineEdit *> FEdits;
};

class TFrame_AddressIPv6 : public QFrame
{
  public:
    explicit TFrame_AddressIPv6(QWidget *parent = nullptr);
    // EditIp1..EditIp8 at 0..7.
    const std::vector<QLineEdit *> &Edits() const { return FEdits; }

  private:
    std::vector<QLineEdit *> FEdits;
};

} // namespace ethernet
