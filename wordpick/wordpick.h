// The column printer's argument test, which main applies to every argument before any input is
// read; inline here so that the tests and fuzzers call the very function the program does.
#pragma once

#include <cctype>

// True when `s` is zero or more white-space bytes followed by zero or more decimal digits. Bytes
// are classified as unsigned char in the C locale: 128-255 are neither blanks nor digits.
inline bool Is_An_Integer(const char* s) {
  while (*s != '\0' && std::isspace(static_cast<unsigned char>(*s))) ++s;
  for (; *s != '\0'; ++s) {
    if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
  }
  return true;
}
