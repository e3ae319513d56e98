/*
 * Stateless wrappers over Qt's clipboard, desktop and process calls; failure comes back as false
 * or an empty string, except that setting the clipboard fails silently.
 */
#include "toolkit/Desktop.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

namespace toolkit {

void SetClipboardText(const QString& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

QString GetClipboardText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->text() : QString();
}

bool OpenDocument(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return false;
  // A relative path is resolved against the current directory, so the file URL carries a full
  // path.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool OpenUrl(const QString& url) {
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || (parsed.scheme() != "http" && parsed.scheme() != "https")) return false;
  return QDesktopServices::openUrl(parsed);
}

bool StartProgram(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

}  // namespace toolkit
