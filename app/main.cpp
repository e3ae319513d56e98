/*
 * Takes the application object through start-up, event loop and shutdown; ExitInstance runs even
 * when InitInstance answers FALSE.
 */
#include <QApplication>

#include "app/ZelviorApp.h"
#include "toolkit/Toolkit.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(APPLICATION_NAME);
  toolkit::Initialize();
  int code = 0;
  if (theApp.InitInstance()) code = theApp.Run();
  const int exitCode = theApp.ExitInstance();
  return code != 0 ? code : exitCode;
}
