#pragma once
// What the serial, polled serial and Ethernet devices share beyond the device interface: reading
// a number from a settings field and copying out the saved settings text.

#include <string>

// The leading decimal number of a settings field, 0 when it has none.
int LeadingNumber(const std::string& text);

// Copies the saved settings text with its terminating zero when it fits, answering status;
// otherwise stores an empty text (when there is room for one) and answers VEVIRO_ERROR.
int CopySettingsText(const std::string& saved, char* buffer, unsigned size, int status);
