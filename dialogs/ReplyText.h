#pragma once
// How the dialogs read a receiver's reply: every blank removed and upper-cased, so that
// "[OK] qrxquickstart" and "[OK]QRXQUICKSTART" read alike. The text ends at its first NUL.

#include <string>
#include <string_view>

std::string CompactReplyText(std::string_view text);

// The reply as the receiver wrote it, up to its first NUL, without its line end: what a message
// quotes of the receiver's answer.
std::string ReplyWithoutLineEnd(std::string_view text);
