/*
 * Edits an IPv4 address in four numeric fields and ties it to an item's value. An event filter on
 * the fields offers key presses to the box first, which handles them by input mode, and reports
 * focus changes. m_saved holds the last accepted or loaded address; Escape, an incomplete entry
 * and loss of focus put it back into the fields, while Enter stores a complete one in m_saved and
 * writes it to the item.
 */
#include "CQvIPAddressEditBox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace
{

// A field's keys go to the box first; its focus changes tell the box.
class FieldFilter : public QObject
{
  public:
    // The box is the filter's parent, so Qt deletes the filter together with it.
    explicit FieldFilter(CQvIPAddressEditBox *box) : QObject(box), m_box(box) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            // Blocked input is checked first, so a swallowed key does not reach HandleKey.
            // Returning true keeps the key from the field; otherwise the line edit processes it
            // normally.
            if (QvCtSwallowBlockedInput(m_box, event) || m_box->HandleKey(static_cast<QKeyEvent *>(event)))
                return true;
            break;
        case QEvent::FocusIn:
            m_box->FieldFocusChanged(true);
            break;
        case QEvent::FocusOut:
            m_box->FieldFocusChanged(false);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    CQvIPAddressEditBox *m_box;
};
} // namespace

CQvIPAddressEditBox::CQvIPAddressEditBox(QWidget *parent) : QWidget(parent), CQvCtCtrlBase(this)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    auto *filter = new FieldFilter(this);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            layout->addWidget(new QLabel(".", this));
        auto *field = new QLineEdit(this);
        field->setMaxLength(3);
        // The validator limits typing but still lets a field be empty, so GetAddress has to check
        // again.
        field->setValidator(new QIntValidator(0, 255, field));
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->installEventFilter(filter);
        layout->addWidget(field);
        m_fields[i] = field;
    }
    setFocusPolicy(Qt::StrongFocus);
    // Focus given to the box goes on to the first field.
    setFocusProxy(m_fields[0]);
}

bool CQvIPAddressEditBox::IsBlank() const
{
    for (QLineEdit *f : m_fields)
        if (!f->text().isEmpty())
            return false;
    return true;
}

bool CQvIPAddressEditBox::GetAddress(uint32_t &address) const
{
    address = 0;
    for (QLineEdit *f : m_fields) {
        bool ok = false;
        const int v = f->text().toInt(&ok);
        if (!ok || v < 0 || v > 255)
            return false;
        address = (address << 8) | static_cast<uint32_t>(v);
    }
    return true;
}

void CQvIPAddressEditBox::SetAddress(uint32_t address)
{
    // The shifts run 24, 16, 8, 0, the reverse of GetAddress.
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->setText(QString::number((address >> (8 * (3 - i))) & 0xFF));
}

void CQvIPAddressEditBox::ClearAddress()
{
    for (QLineEdit *f : m_fields)
        f->clear();
}

uint32_t CQvIPAddressEditBox::SavedAddress() const
{
    // The casts matter: a uint8_t is promoted to a signed int, and 192 << 24 would not fit in one.
    return (static_cast<uint32_t>(m_saved[0]) << 24) | (static_cast<uint32_t>(m_saved[1]) << 16) |
           (static_cast<uint32_t>(m_saved[2]) << 8) | m_saved[3];
}

void CQvIPAddressEditBox::ReadFieldsIntoSaved()
{
    // An empty field converts to 0, so a partly filled address is saved with zeros in the gaps.
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_saved[i] = static_cast<uint8_t>(std::clamp(m_fields[i]->text().toInt(), 0, 255));
}

void CQvIPAddressEditBox::FieldFocusChanged(bool in)
{
    // Moving between the fields is neither gaining nor losing the focus.
    const bool inside = QvCtHoldsFocus(this);
    // The first entry into the box takes the snapshot that Escape or leaving will restore. A blank
    // box saves zeros, so leaving it without accepting an address shows 0.0.0.0.
    if (in && !m_hasFocus) {
        m_hasFocus = true;
        if (IsBlank()) {
            ClearAddress();
            m_saved = {0, 0, 0, 0};
        } else {
            ReadFieldsIntoSaved();
        }
    } else if (!in && m_hasFocus && !inside) {
        // Text not confirmed with Enter is dropped here, as the saved address replaces it.
        m_hasFocus = false;
        SetAddress(SavedAddress());
        ChangeInputMode(QVCT_MODE_NAVIGATE);
    }
    update();
}

void CQvIPAddressEditBox::Accept()
{
    uint32_t address = 0;
    if (!GetAddress(address)) {
        // An incomplete address is not accepted.
        SetAddress(SavedAddress());
        return;
    }
    // m_saved is updated along with the item, so a later loss of focus keeps the new address.
    for (size_t i = 0; i < m_saved.size(); ++i)
        m_saved[i] = static_cast<uint8_t>(address >> (8 * (3 - i)));
    WriteItemInteger(address, 4);
}

void CQvIPAddressEditBox::OnInputModeChanged(int32_t oldMode, int32_t newMode)
{
    QvCtTellModeChange(this, oldMode, newMode);
}

bool CQvIPAddressEditBox::OnKeyNavigate(QKeyEvent *key)
{
    if (QvCtIsEnterKey(key->key())) {
        ChangeInputMode(QVCT_MODE_TEXT);
        return true;
    }
    // A digit typed while navigating starts text entry with it.
    if (!key->text().isEmpty() && key->text().at(0).isDigit())
        ChangeInputMode(QVCT_MODE_TEXT);
    // The key is left unhandled, so the digit that switched the mode still reaches the field.
    return false;
}

bool CQvIPAddressEditBox::OnKeyEdit(QKeyEvent *key)
{
    if (QvCtIsEnterKey(key->key())) {
        // Navigation resumes even if Accept refused the entry and restored the saved address.
        Accept();
        ChangeInputMode(QVCT_MODE_NAVIGATE);
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        SetAddress(SavedAddress());
        ChangeInputMode(QVCT_MODE_NAVIGATE);
        return true;
    }
    return false;
}

bool CQvIPAddressEditBox::HandleKey(QKeyEvent *key)
{
    const int32_t mode = QvCtInputMode();
    if (mode == QVCT_MODE_NAVIGATE)
        return OnKeyNavigate(key);
    if (mode == QVCT_MODE_TEXT)
        return OnKeyEdit(key);
    return false;
}

// When the item cannot be read, the fields, the saved address and the enabled state stay as they
// were.
void CQvIPAddressEditBox::UpdateValue()
{
    QVPARAMINFO info{};
    std::vector<uint8_t> value;
    if (!ReadItem(info, value))
        return;
    // At most four bytes are read, so an 8 byte value is cut to its first 4 and a smaller one is
    // read at its own size.
    const auto address =
        static_cast<uint32_t>(QvCtValueAsInteger(value.data(), std::min<uint32_t>(info.dwSize, 4), false));
    SetAddress(address);
    for (size_t i = 0; i < m_saved.size(); ++i)
        m_saved[i] = static_cast<uint8_t>(address >> (8 * (3 - i)));
    EnableControl(info.bEnable != 0);
}

void CQvIPAddressEditBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    // The frame marks text entry; merely focused in navigate mode, the box shows none.
    if (isEnabled() && QvCtHoldsFocus(this) && QvCtInputMode() != QVCT_MODE_NAVIGATE)
        QvCtDrawNestedFrames(painter, rect(), 2, QVCT_FOCUS_FRAME_COLOR);
}

void CQvIPAddressEditBox::changeEvent(QEvent *event)
{
    QvCtNotifyIfDisabledUnfocused(this, *this, event);
    QWidget::changeEvent(event);
}
