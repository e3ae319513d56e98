#pragma once
// The desktop's services: clipboard text, opening documents and web addresses with the default
// application, starting programs. Nothing here goes through a shell: paths and arguments travel
// as they are, so no text can turn into a command.

#include <QString>
#include <QStringList>

namespace toolkit {

void SetClipboardText(const QString& text);
QString GetClipboardText();

// Opens a local document (a PDF manual, a log folder) with the desktop's default application.
// Answers false when the file does not exist or nothing could open it.
bool OpenDocument(const QString& path);
// Opens a web address (http or https only) in the default browser.
bool OpenUrl(const QString& url);
// Starts a program with an argument list, detached; answers whether it started.
bool StartProgram(const QString& program, const QStringList& arguments);

}  // namespace toolkit
