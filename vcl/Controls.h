#pragma once

// The window's components over Qt Widgets, with the behaviour the window
// relies on: whole-value properties that change nothing when set to what
// they hold, plain text everywhere, and event handlers whose failures go to
// the application's default exception display.

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QString>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <functional>

class QKeyEvent;
class QScrollArea;

namespace vcl {

using TNotifyEvent = std::function<void(QObject *sender)>;
using TKeyPressEvent = std::function<void(QObject *sender, unsigned char &key)>;
using TMouseEvent =
    std::function<void(QObject *sender, Qt::MouseButton button,
                       Qt::KeyboardModifiers shift, int x, int y)>;

// The character codes a field's key filter sees for keys that type no
// visible character.
namespace CharCode {
constexpr unsigned char Backspace = 8;
constexpr unsigned char Tab = 9;       // Ctrl+I too
constexpr unsigned char LineFeed = 10; // Ctrl+Enter
constexpr unsigned char Return = 13;
constexpr unsigned char Escape = 27;         // Ctrl+[ too
constexpr unsigned char FileSeparator = 28;  // Ctrl+backslash
constexpr unsigned char GroupSeparator = 29; // Ctrl+]
constexpr unsigned char Delete = 127;        // Ctrl+Backspace
} // namespace CharCode

// The one-byte code a field's key filter sees for a key press, or -1 for a
// key that types nothing: Ctrl+letter 1..26, the CharCode keys, ASCII as
// is, and any other character (visible or not) as a code above 127, so that
// a filter written for bytes sees every character. (Edit.cpp)
int CharCodeForKey(int key, Qt::KeyboardModifiers modifiers,
                   const QString &text);

// The colours the design was made with: light button face, white fields,
// black text, whatever the desktop's palette. (Form.cpp)
QPalette DesignPalette();

// Fonts are given by character height in pixels, as the design states them.
void SetPixelHeight(QWidget *widget, int pixels);
void SetTextColor(QWidget *widget, QColor color);

// Place one edge of a control in its parent's client area.
void SetLeft(QWidget *control, int left);
void SetTop(QWidget *control, int top);

// A one-line text. With autoSize it takes the size of its text and keeps
// its left edge, or its right edge when right-aligned (once it is shown);
// otherwise it shows what of its text falls inside its box.
class TLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(bool autoSize READ AutoSize WRITE SetAutoSize)
  Q_PROPERTY(int pixelHeight READ PixelHeight WRITE SetPixelHeightProperty)
  Q_PROPERTY(QColor textColor READ TextColor WRITE SetTextColorProperty)
public:
  explicit TLabel(QWidget *parent = nullptr);
  QString Caption() const { return text(); }
  void SetCaption(const QString &caption);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  int PixelHeight() const { return font().pixelSize(); }
  void SetPixelHeightProperty(int pixels) { SetPixelHeight(this, pixels); }
  QColor TextColor() const { return palette().color(foregroundRole()); }
  void SetTextColorProperty(QColor color) { SetTextColor(this, color); }

protected:
  void changeEvent(QEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  void FitToText();
  bool autoSize_ = false;
  bool fitPending_ = false;
};

// A single-line field (Edit.cpp). Every typed character passes OnKeyPress
// first; a character set to 0 there never reaches the field.
class TEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(int pixelHeight READ PixelHeight WRITE SetPixelHeightProperty)
public:
  explicit TEdit(QWidget *parent = nullptr);
  QString Text() const { return text(); }
  void SetText(const QString &text);
  int PixelHeight() const { return font().pixelSize(); }
  void SetPixelHeightProperty(int pixels) { SetPixelHeight(this, pixels); }

  TKeyPressEvent OnKeyPress;
  TMouseEvent OnMouseUp;

protected:
  void changeEvent(QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void inputMethodEvent(QInputMethodEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  // A right-button menu opens at the release, not the press: opened at the
  // press, it would take the release, and OnMouseUp would never hear of it.
  void OpenContextMenu(QPoint at);
  void NotifyMouseUp(QMouseEvent *event);
  // The code after OnKeyPress has seen it; 0 when it is discarded.
  unsigned char PassKeyPress(unsigned char code);
  // What of the text OnKeyPress lets through, a character at a time.
  QString PassText(const QString &text);
  bool contextMenuPending_ = false;
  bool fontPending_ = false;
};

// A push button; Enter and Space press it while it has the focus.
class TButton : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(int pixelHeight READ PixelHeight WRITE SetPixelHeightProperty)
  Q_PROPERTY(QColor textColor READ TextColor WRITE SetTextColorProperty)
public:
  explicit TButton(QWidget *parent = nullptr);
  QString Caption() const { return text(); }
  void SetCaption(const QString &caption);
  int PixelHeight() const { return font().pixelSize(); }
  void SetPixelHeightProperty(int pixels) { SetPixelHeight(this, pixels); }
  QColor TextColor() const { return palette().color(foregroundRole()); }
  void SetTextColorProperty(QColor color) { SetTextColor(this, color); }

  TNotifyEvent OnClick;
};

// A multi-line plain text box: words wrap, no scroll bars, Tab moves on.
// Lines are as tall as the font's character height, as the design's fonts
// have them.
class TMemo : public QTextEdit {
  Q_OBJECT
  Q_PROPERTY(QString lines READ Lines WRITE SetLines)
  Q_PROPERTY(int pixelHeight READ PixelHeight WRITE SetPixelHeightProperty)
  Q_PROPERTY(QColor textColor READ TextColor WRITE SetTextColorProperty)
  Q_PROPERTY(
      QColor backgroundColor READ BackgroundColor WRITE SetBackgroundColor)
public:
  explicit TMemo(QWidget *parent = nullptr);
  QString Lines() const { return toPlainText(); }
  void SetLines(const QString &lines);
  int PixelHeight() const { return font().pixelSize(); }
  void SetPixelHeightProperty(int pixels) { SetPixelHeight(this, pixels); }
  QColor TextColor() const { return palette().color(foregroundRole()); }
  void SetTextColorProperty(QColor color) { SetTextColor(this, color); }
  QColor BackgroundColor() const { return palette().color(QPalette::Base); }
  void SetBackgroundColor(QColor color);
};

// A bitmap drawn at its own size from the top-left corner, clipped.
class TImage : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QString picture READ Picture WRITE SetPicture)
public:
  explicit TImage(QWidget *parent = nullptr);
  QString Picture() const { return picture_; }
  // Loads a BMP file (a resource path) as the picture.
  void SetPicture(const QString &path);

private:
  QString picture_;
};

class TTimer : public QObject {
  Q_OBJECT
public:
  explicit TTimer(QObject *owner, int intervalMs);
  int Interval() const { return timer_.interval(); }
  TNotifyEvent OnTimer;

private:
  QTimer timer_;
};

// A top-level window (Form.cpp) whose client area scrolls when the window is
// smaller than its controls. The design is loaded into Client().
class TForm : public QWidget {
  Q_OBJECT
public:
  explicit TForm(QWidget *owner = nullptr);
  QWidget *Client() const { return client_; }

protected:
  // Takes caption, place and outer size from the loaded design.
  void AdoptDesign();
  void showEvent(QShowEvent *event) override;

private:
  // Asking for the frame's size: this many times, this far apart (half a
  // second in all).
  static constexpr int kFrameAttempts = 10;
  static constexpr int kFrameRetryMs = 50;
  void FocusFirstTabStop();
  void FitOuterSize(int attempts);
  QScrollArea *scroll_;
  QWidget *client_;
  QSize outerSize_;
  bool shown_ = false;
};

} // namespace vcl
