#include "Controls.h"

#include "Application.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWindow>
#include <limits>

namespace vcl {

namespace {

// Every character beyond ASCII arrives as some code above 127.
unsigned char CodeForCharacter(char16_t c) {
  return static_cast<unsigned char>(c < 0x80 ? c : 0x80 | (c & 0x7F));
}

} // namespace

int CharCodeForKey(int key, Qt::KeyboardModifiers modifiers,
                   const QString &text) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool alt = modifiers & Qt::AltModifier;
  if (alt && !ctrl)
    return -1;
  if (ctrl && !alt) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
      return key - Qt::Key_A + 1;
    switch (key) {
    case Qt::Key_BracketLeft:
      return 27;
    case Qt::Key_Backslash:
      return 28;
    case Qt::Key_BracketRight:
      return 29;
    case Qt::Key_Backspace:
      return 127;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 10;
    default:
      return -1;
    }
  }
  switch (key) {
  case Qt::Key_Backspace:
    return 8;
  case Qt::Key_Tab:
    return 9;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return 13;
  case Qt::Key_Escape:
    return 27;
  default:
    break;
  }
  if (text.isEmpty())
    return -1;
  // Invisible characters (format, private use, a surrogate half) are
  // characters too: they reach the filter like any other.
  return CodeForCharacter(text.at(0).unicode());
}

QPalette DesignPalette() {
  const QColor buttonFace(240, 240, 240);
  QPalette palette(Qt::black, buttonFace, Qt::white, QColor(160, 160, 160),
                   QColor(160, 160, 160), Qt::black, Qt::white, Qt::white,
                   buttonFace);
  palette.setColor(QPalette::Midlight, QColor(227, 227, 227));
  palette.setColor(QPalette::Shadow, QColor(105, 105, 105));
  palette.setColor(QPalette::Highlight, QColor(0, 120, 215));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
  palette.setColor(QPalette::ToolTipText, Qt::black);
  palette.setColor(QPalette::PlaceholderText, QColor(109, 109, 109));
  for (const auto role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, QColor(109, 109, 109));
  return palette;
}

void SetPixelHeight(QWidget *widget, int pixels) {
  QFont font = widget->font();
  font.setPixelSize(pixels);
  widget->setFont(font);
}

void SetTextColor(QWidget *widget, QColor color) {
  // Labels draw with WindowText, buttons with ButtonText, text boxes with
  // Text: one colour for all three.
  QPalette palette = widget->palette();
  for (const auto role :
       {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    palette.setColor(role, color);
  widget->setPalette(palette);
}

void SetLeft(QWidget *control, int left) { control->move(left, control->y()); }

void SetTop(QWidget *control, int top) { control->move(control->x(), top); }

// --- TLabel

TLabel::TLabel(QWidget *parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
}

void TLabel::SetCaption(const QString &caption) {
  if (caption == text())
    return;
  setText(caption);
  FitToText();
}

void TLabel::SetAutoSize(bool on) {
  autoSize_ = on;
  FitToText();
}

void TLabel::changeEvent(QEvent *event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange)
    FitToText();
}

void TLabel::FitToText() {
  if (!autoSize_)
    return;
  // Laid out, so that glyphs from fallback faces count in the height.
  const QSize size = QFontMetrics(font()).size(Qt::TextSingleLine, text());
  QRect box = geometry();
  if (alignment() & Qt::AlignRight)
    box.setLeft(box.right() + 1 - size.width());
  else
    box.setWidth(size.width());
  box.setHeight(size.height());
  setGeometry(box);
}

// --- TEdit

TEdit::TEdit(QWidget *parent) : QLineEdit(parent) {
  // No limit of the field's own; Qt's largest is the largest int.
  setMaxLength(std::numeric_limits<int>::max());
}

void TEdit::SetText(const QString &text) {
  if (text != this->text())
    setText(text);
}

unsigned char TEdit::PassKeyPress(unsigned char code) {
  unsigned char key = code;
  if (OnKeyPress && !Dispatch([&] { OnKeyPress(this, key); }))
    key = 0; // a failing filter lets nothing through
  return key;
}

void TEdit::keyPressEvent(QKeyEvent *event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier)) {
    event->ignore(); // Alt+key is a menu key, never a character
    return;
  }
  const int code = CharCodeForKey(event->key(), modifiers, event->text());
  if (code < 0) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (event->text().size() > 1) {
    // Several characters from one key (a surrogate pair, a compose key):
    // each passes the filter on its own.
    const QString accepted = PassText(event->text());
    if (!accepted.isEmpty())
      insert(accepted);
    event->accept();
    return;
  }
  const unsigned char key = PassKeyPress(static_cast<unsigned char>(code));
  if (key == 0) {
    event->accept();
  } else if (key == code) {
    QLineEdit::keyPressEvent(event);
  } else {
    QKeyEvent replaced(QEvent::KeyPress, 0, Qt::NoModifier,
                       QString(QChar(key)));
    QLineEdit::keyPressEvent(&replaced);
  }
}

QString TEdit::PassText(const QString &text) {
  QString accepted;
  for (const QChar c : text) {
    const unsigned char code = CodeForCharacter(c.unicode());
    const unsigned char key = PassKeyPress(code);
    if (key != 0)
      accepted += key == code ? c : QChar(key);
  }
  return accepted;
}

void TEdit::inputMethodEvent(QInputMethodEvent *event) {
  // Composed text passes the filter one character at a time.
  const QString accepted = PassText(event->commitString());
  QInputMethodEvent filtered(event->preeditString(), event->attributes());
  filtered.setCommitString(accepted, event->replacementStart(),
                           event->replacementLength());
  QLineEdit::inputMethodEvent(&filtered);
}

void TEdit::focusInEvent(QFocusEvent *event) {
  QLineEdit::focusInEvent(event);
  const Qt::FocusReason reason = event->reason();
  if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason &&
      reason != Qt::ActiveWindowFocusReason)
    selectAll();
}

void TEdit::contextMenuEvent(QContextMenuEvent *event) {
  // The menu belongs to the release of the right button, as on the
  // platform this calculator comes from; keyboard requests open it at once.
  if (event->reason() == QContextMenuEvent::Mouse &&
      (QGuiApplication::mouseButtons() & Qt::RightButton)) {
    contextMenuPending_ = true;
    event->accept();
    return;
  }
  QLineEdit::contextMenuEvent(event);
}

void TEdit::mouseReleaseEvent(QMouseEvent *event) {
  QLineEdit::mouseReleaseEvent(event);
  if (event->button() == Qt::RightButton && contextMenuPending_)
    OpenContextMenu(event->globalPosition().toPoint());
  NotifyMouseUp(event);
}

void TEdit::OpenContextMenu(QPoint at) {
  contextMenuPending_ = false;
  QMenu *menu = createStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->exec(at);
}

void TEdit::NotifyMouseUp(QMouseEvent *event) {
  const Qt::MouseButton button = event->button();
  if (OnMouseUp && (button == Qt::LeftButton || button == Qt::RightButton ||
                    button == Qt::MiddleButton)) {
    const QPoint at = event->position().toPoint();
    Dispatch(
        [&] { OnMouseUp(this, button, event->modifiers(), at.x(), at.y()); });
  }
}

// --- TButton

TButton::TButton(QWidget *parent) : QPushButton(parent) {
  setAutoDefault(true); // Enter presses the focused button
  connect(this, &QPushButton::clicked, this, [this] {
    if (OnClick)
      Dispatch([this] { OnClick(this); });
  });
}

void TButton::SetCaption(const QString &caption) {
  if (caption != text())
    setText(caption);
}

// --- TMemo

TMemo::TMemo(QWidget *parent) : QTextEdit(parent) {
  setAcceptRichText(false);
  setTabChangesFocus(true);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WordWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  document()->setDocumentMargin(0);
}

void TMemo::SetLines(const QString &lines) {
  setPlainText(lines);
  QTextCursor all(document());
  all.select(QTextCursor::Document);
  QTextBlockFormat format;
  format.setLineHeight(font().pixelSize() + 1, QTextBlockFormat::FixedHeight);
  all.mergeBlockFormat(format);
}

void TMemo::SetBackgroundColor(QColor color) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, color);
  setPalette(palette);
}

// --- TImage

TImage::TImage(QWidget *parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setScaledContents(false);
}

void TImage::SetPicture(const QString &path) {
  // Read as BMP, which Qt reads itself: left to guess, Qt would load every
  // image format plugin first, a good part of the window's start-up time.
  QImageReader reader(path, "bmp");
  reader.setAutoDetectImageFormat(false);
  picture_ = path;
  setPixmap(QPixmap::fromImage(reader.read()));
}

// --- TTimer

TTimer::TTimer(QObject *owner, int intervalMs) : QObject(owner) {
  timer_.setInterval(intervalMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (OnTimer)
      Dispatch([this] { OnTimer(this); });
  });
  timer_.start();
}

// --- TForm

TForm::TForm(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint),
      scroll_(new QScrollArea(this)), client_(new QWidget) {
  // The design's colours were chosen against these: a dark desktop palette
  // would put its fixed blue and red texts on dark grey. Message boxes,
  // which have no owner here, still follow the desktop.
  setPalette(DesignPalette());
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setWidgetResizable(true);
  scroll_->setWidget(client_);
  client_->setAutoFillBackground(true);
  client_->setBackgroundRole(QPalette::Button); // the button-face colour
}

void TForm::AdoptDesign() {
  setWindowTitle(client_->windowTitle());
  outerSize_ = client_->size();
  const QRect controls = client_->childrenRect();
  client_->setMinimumSize(controls.right() + 1, controls.bottom() + 1);
  const QVariant left = client_->property("designLeft");
  const QVariant top = client_->property("designTop");
  if (left.isValid() && top.isValid())
    move(left.toInt(), top.toInt());
  resize(outerSize_);
}

void TForm::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (shown_)
    return;
  shown_ = true;
  if (!focusWidget())
    FocusFirstTabStop(); // no control is named to take the focus
  QTimer::singleShot(0, this, [this] { FitOuterSize(kFrameAttempts); });
}

void TForm::FocusFirstTabStop() {
  for (QWidget *w = client_->nextInFocusChain(); w != client_;
       w = w->nextInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) &&
        w->isEnabled() && client_->isAncestorOf(w)) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

void TForm::FitOuterSize(int attempts) {
  // The design gives the outer size, frame included; the window manager
  // tells the frame only some time after the window is mapped. Without a
  // window manager there is no frame: after the last attempt the client
  // area takes the whole size.
  const QMargins frame =
      windowHandle() ? windowHandle()->frameMargins() : QMargins();
  if (frame.isNull() && attempts > 1) {
    QTimer::singleShot(kFrameRetryMs, this,
                       [this, attempts] { FitOuterSize(attempts - 1); });
    return;
  }
  resize(outerSize_.width() - frame.left() - frame.right(),
         outerSize_.height() - frame.top() - frame.bottom());
}

} // namespace vcl
