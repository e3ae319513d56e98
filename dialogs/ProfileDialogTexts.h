#pragma once
// Texts the user profile dialog and the wizard's profile dialog word alike.

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "messages/ByteCodec.h"

// Ends every failure that may come from the link to the receiver.
inline constexpr const char* PROFILE_CHECK_CABLES = "\r\nPlease check power and cables and try again";

// A message from a printf format with one text argument.
inline QString FormatProfileText(const char* format, const QString& argument) {
  return QString::fromStdString(FormatString(format, argument.toStdString().c_str()));
}

// A failure the receiver answered: the dialog's text, then the receiver's reply as it wrote it.
inline QString WithReceiverAnswer(const QString& text, const std::string& reply) {
  return text + "\r\nThe receiver answered: " + QString::fromStdString(reply);
}

// A command of a load that could not be written to the receiver's port.
inline QString FailedLoadLineText(const QString& command) {
  return FormatProfileText("Unable to Load Parameter %s: writing it to the receiver's port failed.", command);
}

// A file refused as a profile before anything of it was sent; problem says why.
inline QString NotAProfileText(const QString& path, const std::string& problem) {
  return FormatProfileText("The file %s is not a profile file: ", path) + QString::fromStdString(problem) +
         ".\r\nNothing was sent to the receiver.";
}

// "<format's count> k1, k2, ...": the receiver's refused lines, format holding one %d.
inline QString RefusedLinesText(const char* format, const std::vector<std::string>& keywords) {
  QStringList list;
  for (const std::string& keyword : keywords) list << QString::fromStdString(keyword);
  return QString::fromStdString(FormatString(format, static_cast<int>(keywords.size()))) + list.join(", ");
}
