#include "Controls.h"

#include "Application.h"

#include <QFontMetrics>
#include <QImageReader>
#include <QTextBlockFormat>
#include <QTextCursor>

namespace vcl {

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

void TLabel::showEvent(QShowEvent *event) {
  QLabel::showEvent(event);
  if (fitPending_)
    FitToText();
}

void TLabel::FitToText() {
  if (!autoSize_)
    return;
  // Measuring loads the fonts; a label not on screen waits until it is, so
  // that building the window costs no font work.
  fitPending_ = !isVisible();
  if (fitPending_)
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

} // namespace vcl
