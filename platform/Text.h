#pragma once
// The system's 8-bit text is UTF-8. Bytes from outside (the receiver, a file) need not be.

#include <cstddef>
#include <string>
#include <string_view>

// Valid UTF-8 for showing any bytes: well-formed UTF-8 sequences stay as they are; every other
// byte becomes one character, the Latin-1 character of the same number. Nothing is dropped: the
// answer has exactly one character per input byte outside valid sequences.
std::string BytesToDisplayText(const char* bytes, std::size_t count);
inline std::string BytesToDisplayText(std::string_view bytes) { return BytesToDisplayText(bytes.data(), bytes.size()); }

// The text without the spaces and tabs around it.
std::string_view TrimBlanks(std::string_view text);

// The first maxCharacters characters of text, never a part of one: a well-formed UTF-8 sequence is
// one character, and so is each other byte. Cutting valid UTF-8 so leaves valid UTF-8.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxCharacters);
// The characters of text, counted as Utf8Prefix counts them.
std::size_t Utf8CharacterCount(std::string_view text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// A name that holds at most maxBytes bytes: the name whole when it fits, else its first characters
// that fit (never a part of one, as Utf8Prefix counts them, so a name in any script stays UTF-8)
// followed by a digest of the whole name, "~" and eight hexadecimal digits, so that two long
// names that differ only towards their end stay apart.
std::string FitNameWithDigest(std::string_view name, std::size_t maxBytes);
