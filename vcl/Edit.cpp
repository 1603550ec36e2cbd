#include "Controls.h"

#include "Application.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <cstddef>
#include <limits>

namespace vcl {

namespace {

// Every character beyond ASCII arrives as some code above 127.
unsigned char CodeForCharacter(char16_t c) {
  return static_cast<unsigned char>(c < 0x80 ? c : 0x80 | (c & 0x7F));
}

struct KeyCode {
  int key;
  unsigned char code;
};

// With Ctrl (not Alt), besides Ctrl+letter.
constexpr KeyCode kCtrlKeys[] = {
    {Qt::Key_BracketLeft, CharCode::Escape},
    {Qt::Key_Backslash, CharCode::FileSeparator},
    {Qt::Key_BracketRight, CharCode::GroupSeparator},
    {Qt::Key_Backspace, CharCode::Delete},
    {Qt::Key_Return, CharCode::LineFeed},
    {Qt::Key_Enter, CharCode::LineFeed},
};

// Without Ctrl: keys whose code does not follow from their text.
constexpr KeyCode kPlainKeys[] = {
    {Qt::Key_Backspace, CharCode::Backspace}, {Qt::Key_Tab, CharCode::Tab},
    {Qt::Key_Return, CharCode::Return},       {Qt::Key_Enter, CharCode::Return},
    {Qt::Key_Escape, CharCode::Escape},
};

template <std::size_t N> int CodeInTable(const KeyCode (&table)[N], int key) {
  for (const KeyCode &entry : table)
    if (entry.key == key)
      return entry.code;
  return -1;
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
    return CodeInTable(kCtrlKeys, key);
  }
  const int code = CodeInTable(kPlainKeys, key);
  if (code >= 0)
    return code;
  if (text.isEmpty())
    return -1;
  // Invisible characters (format, private use, a surrogate half) are
  // characters too: they reach the filter like any other.
  return CodeForCharacter(text.at(0).unicode());
}

// --- TEdit

TEdit::TEdit(QWidget *parent) : QLineEdit(parent) {
  // No limit of the field's own; Qt's largest is the largest int.
  setMaxLength(std::numeric_limits<int>::max());
}

void TEdit::changeEvent(QEvent *event) {
  // A new font lays the text out again, which loads the font; a field not
  // on screen does that when it is shown (the whole change is handled
  // then), so that building the window costs no font work.
  if (event->type() == QEvent::FontChange && !isVisible()) {
    fontPending_ = true;
    return;
  }
  QLineEdit::changeEvent(event);
}

void TEdit::showEvent(QShowEvent *event) {
  if (fontPending_) {
    fontPending_ = false;
    QEvent fontChange(QEvent::FontChange);
    QLineEdit::changeEvent(&fontChange);
  }
  QLineEdit::showEvent(event);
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
  // The menu waits for the release of the right button, so the release
  // reaches OnMouseUp; keyboard requests open it at once.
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

} // namespace vcl
