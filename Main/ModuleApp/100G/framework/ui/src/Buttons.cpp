#include "framework/ui/Buttons.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <set>

#include "framework/ui/ButtonImages.h"

namespace framework::ui
{
namespace
{

// The width of a window edge: the panel button's focus frame is twice as
// many rectangles deep and starts inside it.
constexpr int kEdge = 2;
// Between a panel button's image and its caption.
constexpr int kImageSpacing = 4;

// Takes the key presses no control of its window took and offers them to the
// window's buttons. It lives only while buttons of this library use it: the
// window may belong to the program that loaded the library (a channel
// window is a child of the main program's frame), and must not keep this
// code after the library's buttons are gone.
class DialogKeyFilter : public QObject
{
  public:
    static constexpr const char *kName = "qvDialogKeyFilter";

    explicit DialogKeyFilter(QWidget *window) : QObject(window), window_(window) { setObjectName(kName); }

    // This library's filter of the window, made when it has none.
    static DialogKeyFilter *Of(QWidget *window)
    {
        // Every library with buttons has its own filter: only its own is
        // of this class.
        for (QObject *o : window->findChildren<QObject *>(QLatin1String(kName), Qt::FindDirectChildrenOnly))
            if (auto *f = dynamic_cast<DialogKeyFilter *>(o))
                return f;
        auto *f = new DialogKeyFilter(window);
        window->installEventFilter(f);
        return f;
    }

    void Use(const QObject *button) { users_.insert(button); }
    // The last button gone takes the filter with it.
    void Release(const QObject *button)
    {
        users_.erase(button);
        if (users_.empty())
            delete this;
    }

    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched != window_ || e->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(e);
        if (!TQvButtonBase::DispatchDialogKey(window_, key->key(), key->modifiers()))
            return false;
        key->accept();
        return true;
    }

  private:
    QWidget *window_;
    std::set<const QObject *> users_;
};

// Stretches the left, middle and right pieces over r, each at full height.
void DrawPieces(QPainter &p, const QRect &r, const std::vector<QString> &names)
{
    const QImage left = ButtonPiece(names[0]);
    const QImage middle = ButtonPiece(names[1]);
    const QImage right = ButtonPiece(names[2]);
    p.drawImage(QRect(r.left(), r.top(), left.width(), r.height()), left);
    p.drawImage(QRect(r.left() + left.width(), r.top(), r.width() - left.width() - right.width(), r.height()),
                middle);
    p.drawImage(QRect(r.right() + 1 - right.width(), r.top(), right.width(), r.height()), right);
}

// A one-pixel rectangle outline (inclusive corners) in an alternate dotted pen.
void DrawDottedRect(QPainter &p, const QRect &r, const QColor &color)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    p.setPen(color);
    auto dot = [&](int x, int y) {
        if (((x + y) & 1) == 0)
            p.drawPoint(x, y);
    };
    for (int x = r.left(); x <= r.right(); ++x) {
        dot(x, r.top());
        dot(x, r.bottom());
    }
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        dot(r.left(), y);
        dot(r.right(), y);
    }
}

// Top and left lines in light, bottom and right in dark (inclusive rect).
void DrawBevel(QPainter &p, const QRect &r, const QColor &light, const QColor &dark)
{
    p.setPen(light);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(dark);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

} // namespace

Qt::KeyboardModifiers ShiftState(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

int QvImageList::Add(const QPixmap &image)
{
    images_.push_back(image);
    return Count() - 1;
}

QPixmap QvImageList::Image(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return images_[static_cast<size_t>(index)];
}

QSize QvImageList::ImageSize() const
{
    return images_.empty() ? QSize(0, 0) : images_.front().size();
}

// ---- TQvButtonBase ----

TQvButtonBase::TQvButtonBase(QWidget *owner) : QAbstractButton(owner)
{
    connect(this, &QAbstractButton::clicked, this, [this] { Click(); });
}

void TQvButtonBase::Click()
{
    emit OnClick();
}

bool TQvButtonBase::CanFocus() const
{
    return isVisible() && isEnabled();
}

QChar TQvButtonBase::Accelerator() const
{
    const QString caption = text();
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toUpper();
        ++i; // "&&" is a literal ampersand
    }
    return {};
}

bool TQvButtonBase::DialogKey(int key, Qt::KeyboardModifiers modifiers)
{
    const QChar accel = Accelerator();
    if (accel.isNull() || key != accel.unicode())
        return false;
    const Qt::KeyboardModifiers shift = ShiftState(modifiers);
    if (shift != Qt::NoModifier && shift != Qt::AltModifier)
        return false;
    if (!CanFocus())
        return false;
    Click();
    return true;
}

bool TQvButtonBase::DispatchDialogKey(QWidget *window, int key, Qt::KeyboardModifiers modifiers)
{
    if (window == nullptr)
        return false;
    std::vector<QPointer<TQvButtonBase>> buttons;
    if (auto *self = qobject_cast<TQvButtonBase *>(window))
        buttons.emplace_back(self);
    for (TQvButtonBase *b : window->findChildren<TQvButtonBase *>())
        if (b->window() == window)
            buttons.emplace_back(b);
    // A click may free buttons of the window: each is checked before it is asked.
    for (const QPointer<TQvButtonBase> &b : buttons)
        if (b && b->DialogKey(key, modifiers))
            return true;
    return false;
}

bool TQvButtonBase::event(QEvent *e)
{
    if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange)
        WatchWindow();
    // The window system's mnemonic of the caption (Alt and the accelerator):
    // clicked at once, as the accelerator is, instead of after a press delay.
    if (e->type() == QEvent::Shortcut) {
        if (CanFocus())
            Click();
        return true;
    }
    return QAbstractButton::event(e);
}

TQvButtonBase::~TQvButtonBase()
{
    if (auto *f = static_cast<DialogKeyFilter *>(keyFilter_.data()))
        f->Release(this);
}

void TQvButtonBase::WatchWindow()
{
    QWidget *w = window();
    if (keyFilter_ && keyFilter_->parent() == w)
        return;
    if (auto *old = static_cast<DialogKeyFilter *>(keyFilter_.data()))
        old->Release(this);
    DialogKeyFilter *f = DialogKeyFilter::Of(w);
    f->Use(this);
    keyFilter_ = f;
}

// ---- TQvPanelButton ----

TQvPanelButton::TQvPanelButton(QWidget *owner) : TQvButtonBase(owner)
{
    resize(92, 35);
    setFocusPolicy(Qt::StrongFocus);
}

void TQvPanelButton::SetStyle(TQvPanelButtonStyle style)
{
    style_ = style;
    update();
}

void TQvPanelButton::SetImageList(QvImageList *list)
{
    disconnect(listGone_);
    imageList_ = list;
    if (list != nullptr)
        listGone_ = connect(list, &QObject::destroyed, this, [this] { SetImageList(nullptr); });
    else
        imageIndex_ = -1;
    update();
}

void TQvPanelButton::SetImageIndex(int index)
{
    imageIndex_ = index;
    update();
}

void TQvPanelButton::SetChecked(bool checked)
{
    if (checked_ == checked)
        return;
    checked_ = checked;
    update();
}

void TQvPanelButton::Click()
{
    if (style_ == btToggle)
        SetChecked(!checked_);
    TQvButtonBase::Click();
}

bool TQvPanelButton::DialogKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool esc = key == Qt::Key_Escape && cancel_;
    const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && hasFocus();
    if ((esc || enter) && ShiftState(modifiers) == Qt::NoModifier && CanFocus()) {
        Click();
        return true;
    }
    return TQvButtonBase::DialogKey(key, modifiers);
}

std::vector<QString> TQvPanelButton::PieceNames(TQvPanelButtonStyle style, bool enabled, bool down)
{
    const char *set = style == btSelect ? "IDB_SELECTBTN_" : "IDB_PANELBTN_";
    return {ButtonPieceName(set, enabled, down, 'L'), ButtonPieceName(set, enabled, down, 'M'),
            ButtonPieceName(set, enabled, down, 'R')};
}

bool TQvPanelButton::ImageShown() const
{
    return imageList_ && imageIndex_ >= 0 && imageIndex_ < imageList_->Count();
}

// The bevel a panel button's caption keeps clear of on either side.
constexpr int kCaptionBevel = 3;

void TQvPanelButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool enabled = isEnabled();
    const bool down = isDown() || checked_;
    DrawPieces(p, rect(), PieceNames(style_, enabled, down));

    const QString caption = text();
    const int flags = Qt::TextSingleLine | Qt::TextShowMnemonic;
    const bool image = ImageShown();
    const QSize imageSize = image ? imageList_->Image(imageIndex_).size() : QSize(0, 0);
    const int spacing = image && !caption.isEmpty() ? kImageSpacing : 0;
    // A caption wider than the button (less its bevel) is drawn a size
    // smaller at a time, down to 7 points, so that it shows whole.
    QFont captionFont = font();
    const int room = width() - 2 * kCaptionBevel - imageSize.width() - spacing;
    int textWidth = caption.isEmpty() ? 0 : QFontMetrics(captionFont).size(flags, caption).width();
    const bool pixels = captionFont.pointSizeF() <= 0;
    while (textWidth > room && (pixels ? captionFont.pixelSize() > 9 : captionFont.pointSizeF() > 7)) {
        if (pixels)
            captionFont.setPixelSize(captionFont.pixelSize() - 1);
        else
            captionFont.setPointSizeF(captionFont.pointSizeF() - 1);
        textWidth = QFontMetrics(captionFont).size(flags, caption).width();
    }
    p.setFont(captionFont);
    int x = (width() - (textWidth + imageSize.width() + spacing)) / 2;
    if (image) {
        QPixmap pm = imageList_->Image(imageIndex_);
        if (!enabled) {
            QStyleOption opt;
            opt.initFrom(this);
            pm = style()->generatedIconPixmap(QIcon::Disabled, pm, &opt);
        }
        p.drawPixmap(x, (height() - imageSize.height()) / 2, pm);
        x += imageSize.width() + spacing;
    }
    if (!caption.isEmpty()) {
        p.setPen(enabled ? palette().color(QPalette::ButtonText) : SysColor::GrayText);
        p.drawText(QRect(x, 0, textWidth, height()), flags | Qt::AlignLeft | Qt::AlignVCenter, caption);
    }

    if (hasFocus()) {
        for (int i = 0; i < 2 * kEdge; ++i) {
            const int inset = kEdge + i;
            DrawDottedRect(p, rect().adjusted(inset, inset, -inset, -inset), PanelFocusColor);
        }
    }
}

// ---- TQvColorButton ----

TQvColorButton::TQvColorButton(QWidget *owner)
    : TQvButtonBase(owner), colors_{SysColor::BtnFace,   SysColor::BtnHighlight, SysColor::BtnHighlight,
                                    SysColor::BtnShadow, SysColor::BtnShadow,    SysColor::BtnText,
                                    SysColor::GrayText}
{
    resize(64, 25);
    setFocusPolicy(Qt::StrongFocus);
}

QColor TQvColorButton::Colors(int index) const
{
    if (index < 0 || index >= ColorCount)
        return {};
    return colors_[index];
}

void TQvColorButton::SetColors(int index, const QColor &color)
{
    if (index < 0 || index >= ColorCount || colors_[index] == color)
        return;
    colors_[index] = color;
    update();
}

void TQvColorButton::SetDrawFocus(bool draw)
{
    drawFocus_ = draw;
    update();
}

bool TQvColorButton::DialogKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (shortcut_.key() != Qt::Key_unknown && shortcut_.toCombined() != 0 && key == shortcut_.key() &&
        ShiftState(modifiers) == ShiftState(shortcut_.keyboardModifiers()) && CanFocus()) {
        Click();
        return true;
    }
    return TQvButtonBase::DialogKey(key, modifiers);
}

void TQvColorButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool down = isDown();
    p.fillRect(rect(), Color());
    QRect r = rect();
    const QColor &outerLight = down ? colors_[ciShadowOuter] : colors_[ciHighlightOuter];
    const QColor &outerDark = down ? colors_[ciHighlightOuter] : colors_[ciShadowOuter];
    DrawBevel(p, r, outerLight, outerDark);
    r.adjust(1, 1, -1, -1);
    const QColor &innerLight = down ? colors_[ciShadowInner] : colors_[ciHighlightInner];
    const QColor &innerDark = down ? colors_[ciHighlightInner] : colors_[ciShadowInner];
    DrawBevel(p, r, innerLight, innerDark);
    r.adjust(1, 1, -1, -1);

    QRect textRect = r;
    if (down)
        textRect.translate(2, 2);
    p.setPen(isEnabled() ? ColorTextEnabled() : ColorTextDisabled());
    p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text());

    // The outline only: a filled rectangle would cover the caption.
    if (drawFocus_ && hasFocus())
        DrawDottedRect(p, rect().adjusted(4, 4, -4, -4), SysColor::WindowFrame);
}

// ---- TQvFlatButton ----

TQvFlatButton::TQvFlatButton(QWidget *owner) : TQvButtonBase(owner)
{
    resize(92, 35);
    setFocusPolicy(Qt::NoFocus);
}

void TQvFlatButton::SetTextColor(const QColor &c)
{
    textColor_ = c;
    update();
}

void TQvFlatButton::SetTextColorDown(const QColor &c)
{
    textColorDown_ = c;
    update();
}

void TQvFlatButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool down = isDown();
    DrawPieces(p, rect(),
               {ButtonPieceName("IDB_FLATBTN_", true, down, 'L'),
                ButtonPieceName("IDB_FLATBTN_", true, down, 'M'),
                ButtonPieceName("IDB_FLATBTN_", true, down, 'R')});

    // A caption with carriage returns has one line more than it has of them
    // and is drawn word-wrapped and centred.
    QString caption = text();
    const qsizetype returns = caption.count(QLatin1Char('\r'));
    caption.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QFontMetrics fm(font());
    const int lines = returns > 0 ? static_cast<int>(returns) + 1 : 1;
    int textWidth = 0;
    for (const QString &line : caption.split(QLatin1Char('\n')))
        textWidth = std::max(textWidth, fm.size(Qt::TextShowMnemonic, line).width());
    textWidth = std::min(textWidth, width());
    QRect block((width() - textWidth) / 2, (height() - fm.height() * lines) / 2, textWidth,
                fm.height() * lines);
    if (down)
        block.translate(1, 1);
    p.setPen(!isEnabled() ? SysColor::GrayText : down ? textColorDown_ : textColor_);
    // "&&" draws one ampersand, as on the panel and colour buttons.
    const int flags = Qt::TextShowMnemonic | (returns > 0 ? Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap
                                                          : Qt::AlignCenter | Qt::TextSingleLine);
    p.drawText(block, flags, caption);
}

} // namespace framework::ui
