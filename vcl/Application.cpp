#include "Application.h"

#include "MessageBox.h"
#include "rtl/Exceptions.h"
#include "rtl/Log10.h"

#include <QFileInfo>
#include <QFont>
#include <QThread>
#include <QWidget>

namespace vcl {

TApplication *Application = nullptr;

QString TitleFromExecutablePath(const QString &path) {
  QString name = path.mid(path.lastIndexOf('/') + 1);
  const qsizetype dot = name.indexOf('.');
  if (dot >= 0)
    name.truncate(dot);
  return name.left(1) + name.mid(1).toLower();
}

QString WithClosingPeriod(const QString &message) {
  if (!message.isEmpty() && message.back().unicode() > '.')
    return message + '.';
  return message;
}

TApplication::TApplication(const char *programPath)
    : ProgramNameOnly(programPath), QApplication(argc, argv) {
  Application = this;
  title_ = TitleFromExecutablePath(applicationFilePath());
  setQuitOnLastWindowClosed(true);
  SubstituteDesignFaces();
  InstallLog10Box();
}

void TApplication::SubstituteDesignFaces() {
  // Latin text takes a narrow serif face close to the design's widths and
  // line heights; Chinese text falls back to the program's own Song face,
  // cut from Noto Serif CJK SC (registered with the resources).
  const QStringList song = {QStringLiteral("Nimbus Roman"),
                            QStringLiteral("DejaVu Serif"),
                            QStringLiteral("LinkBudget Serif SC")};
  QFont::insertSubstitutions(QStringLiteral("宋体"), song);
  QFont::insertSubstitutions(QStringLiteral("SimSun"), song);
  QFont::insertSubstitutions(
      QStringLiteral("MS Sans Serif"),
      {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
}

void TApplication::InstallLog10Box() {
  // The run time's log10 box: no owner, stop icon, brought to the front.
  rtl::SetLog10ErrorHandler([this](const std::string &message) {
    BoxRequest box;
    box.text = QString::fromStdString(message);
    box.caption = ExecutableFileName();
    box.icon = BoxIcon::Stop;
    box.modality = BoxModality::AllWindows;
    box.foreground = true;
    ShowMessageBox(box);
  });
}

TApplication::~TApplication() {
  rtl::SetLog10ErrorHandler(nullptr);
  if (Application == this)
    Application = nullptr;
}

QString TApplication::ExecutableFileName() const {
  return QFileInfo(applicationFilePath()).fileName();
}

void TApplication::ShowException(const std::exception &failure) {
  if (const auto *own = dynamic_cast<const rtl::Exception *>(&failure)) {
    const std::string &message = own->Message();
    ShowException(QString::fromUtf8(message.data(),
                                    static_cast<qsizetype>(message.size())));
    return;
  }
  ShowException(QString::fromUtf8(failure.what()));
}

void TApplication::ShowException(const QString &message) {
  if (QWidget *grabber = QWidget::mouseGrabber())
    grabber->releaseMouse();
  ShowMessageBox({WithClosingPeriod(message), title_, BoxIcon::Stop,
                  BoxModality::AllWindows});
}

int TApplication::Run() { return exec(); }

void TApplication::Terminate() {
  ++terminateRequests_;
  // Outside a loop exit() would only make the next loop return at once.
  if (QThread::currentThread()->loopLevel() > 0)
    exit(0);
}

bool TApplication::notify(QObject *receiver, QEvent *event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception &failure) {
    ShowException(failure);
  } catch (...) {
    ShowException(QStringLiteral("Unknown failure"));
  }
  return true;
}

bool Dispatch(const std::function<void()> &handler) {
  try {
    handler();
    return true;
  } catch (const std::exception &failure) {
    if (Application)
      Application->ShowException(failure);
  } catch (...) { // nothing unwinds into Qt's signal code
    if (Application)
      Application->ShowException(QStringLiteral("Unknown failure"));
  }
  return false;
}

} // namespace vcl
