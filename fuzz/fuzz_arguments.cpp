// The printer's argument check and conversion against a reference: white space as the C locale
// has it (tab to carriage return, and space), digits 0 to 9, and saturation of huge numbers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "selection.h"
#include "wordpick.h"

namespace {

bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string arg(reinterpret_cast<const char*>(data), size);
  const char* s = arg.c_str();  // as argv would hand it over: up to the first NUL

  std::size_t pos = 0;
  while (s[pos] != '\0' && blank(s[pos])) ++pos;
  std::size_t digits = pos;
  while (digit(s[digits])) ++digits;
  const bool valid = s[digits] == '\0';
  if (Is_An_Integer(s) != valid) std::abort();

  // The conversion, as atoi would read it: leading blanks, then digits; saturated past size_t.
  unsigned __int128 value = 0;
  bool huge = false;
  for (std::size_t i = pos; i < digits; ++i) {
    value = value * 10 + static_cast<unsigned>(s[i] - '0');
    if (value > SIZE_MAX) {
      huge = true;
      value = 0;
    }
  }
  const std::size_t expected = huge || value == 0 ? wordpick::no_column : static_cast<std::size_t>(value - 1);
  if (wordpick::column_index(s) != expected) std::abort();
  return 0;
}
