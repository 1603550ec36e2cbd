#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

namespace vcl {

// The title a program takes from its executable: the file name, cut at its
// first ".", every character after the first in lower case.
QString TitleFromExecutablePath(const QString &path);

// A failure's message as the exception display shows it: a period is added
// when the last character sorts after ".".
QString WithClosingPeriod(const QString &message);

// Qt keeps argc and argv for the life of the application, so they are
// built before it.
struct ProgramNameOnly {
  explicit ProgramNameOnly(const char *programPath)
      : argv{const_cast<char *>(programPath), nullptr} {}
  int argc = 1;
  char *argv[2];
};

// The application object: title, icon, the default exception display and
// the message loop. One exists for the life of the program.
class TApplication : private ProgramNameOnly, public QApplication {
public:
  // Qt sees only the program's name: the command line is ignored.
  explicit TApplication(const char *programPath);
  ~TApplication() override;

  QString Title() const { return title_; }
  QString ExecutableFileName() const;

  // Shows the failure in a box titled with the application title, with the
  // stop icon and one OK button; the program's windows wait for it.
  void ShowException(const std::exception &failure);
  void ShowException(const QString &message);

  // Runs the message loop until Terminate or the close of the main window.
  int Run();
  // Ends the message loop; the program then ends with exit code 0.
  void Terminate();
  int TerminateRequests() const { return terminateRequests_; }

  // Last resort: nothing escapes into Qt's own code.
  bool notify(QObject *receiver, QEvent *event) override;

private:
  // Stand-ins for the design's typefaces.
  void SubstituteDesignFaces();
  void InstallLog10Box();
  QString title_;
  int terminateRequests_ = 0;
};

extern TApplication *Application;

// Runs an event handler; a failure that escapes it goes to the default
// exception display, and the program goes on. Returns whether it ran to
// its end.
bool Dispatch(const std::function<void()> &handler);

} // namespace vcl
