#pragma once
// Texts the user profile dialog and the wizard's profile dialog word alike.

#include <QString>

#include "messages/ByteCodec.h"

// Ends every failure that may come from the link to the receiver.
inline constexpr const char* PROFILE_CHECK_CABLES = "\r\nPlease check power and cables and try again";

// A message from a printf format with one text argument.
inline QString FormatProfileText(const char* format, const QString& argument) {
  return QString::fromStdString(FormatString(format, argument.toStdString().c_str()));
}
