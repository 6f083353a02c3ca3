// Deterministic input in the formats people run column filters on: the same bytes on every
// machine for the same arguments.
//   gen_formats access N    web-server access log lines (combined format)
//   gen_formats ps N        `ps aux` lines: padded columns, a command with arguments
//   gen_formats ls N        `ls -l` lines
//   gen_formats syslog N    syslog lines: date, host, program[pid]:, a message
//   gen_formats numeric N   lines of 12 numbers of 1 to 9 characters, as tables of measurements
//   gen_formats du N        `du` lines: a size, a tab, a path
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "splitmix.h"

namespace {

// Writes COUNT lines of one chosen format to stdout. main finds the format's name in a table that
// pairs it with a function building one line, then calls that function once per line and gathers
// the results in a buffer. The builders put their fields together from small helpers, and a single
// generator state passes by reference through all of them. Each draw advances that state, so
// adding or removing a draw in a builder changes the lines that follow as well.
template <std::size_t n>
const char* pick(std::uint64_t& state, const char* const (&from)[n]) {
  return from[between(state, 0, n - 1)];
}

// Both ends are included. high must not be below low, because between takes a remainder by high -
// low + 1.
std::string number(std::uint64_t& state, std::uint64_t low, std::uint64_t high) {
  return std::to_string(between(state, low, high));
}

// Text longer than width is kept whole, so "messagebus" in a 9-wide column pushes the rest of the
// line one place right. The size test also keeps the unsigned subtraction from wrapping to a huge
// fill.
std::string padded(const std::string& text, std::size_t width, bool left) {
  const std::string fill(text.size() < width ? width - text.size() : 0, ' ');
  return left ? text + fill : fill + text;
}

// Pads to two digits, 7 to "07"; callers pass at most 99, since a larger value would come out
// wider.
std::string two(std::uint64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* users[] = {"root", "www-data", "postgres", "alice", "bob", "systemd+", "messagebus"};
constexpr const char* names[] = {"index",       "main", "config", "README",   "report-2026", "photo_0142",
                                 "libfoo.so.1", "data", "notes",  "Makefile", "build",       "node_modules"};
constexpr const char* endings[] = {"", ".txt", ".c", ".h", ".png", ".tar.gz", ".json", ".log"};

// Depth 2 can give "./main/data.c": each level adds a slash and a name, and an ending goes on only
// after the last. The leading dot is always there, which lets access cut it off with substr(1).
std::string path(std::uint64_t& state, std::uint64_t depth) {
  std::string out = ".";
  for (std::uint64_t level = 0; level < depth; ++level) {
    out += '/';
    out += pick(state, names);
  }
  return out + pick(state, endings);
}

std::string access(std::uint64_t& state) {
  // Repeated entries weight the draw: GET comes up about three times in five, and status 200 below
  // three times in seven.
  static constexpr const char* methods[] = {"GET", "GET", "GET", "POST", "HEAD"};
  static constexpr const char* statuses[] = {"200", "200", "200", "304", "404", "301", "500"};
  static constexpr const char* agents[] = {
      "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0",
      ("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 "
       "Safari/537.36"),
      "curl/8.5.0", "Googlebot/2.1 (+http://www.google.com/bot.html)"};
  // Days stop at 28 so that the date exists in whichever month is drawn.
  std::string line = number(state, 1, 223) + '.' + number(state, 0, 255) + '.' + number(state, 0, 255) + '.' +
                     number(state, 1, 254) + " - - [" + two(between(state, 1, 28)) + '/' +
                     pick(state, months) + "/2026:" + two(between(state, 0, 23)) + ':' +
                     two(between(state, 0, 59)) + ':' + two(between(state, 0, 59)) + " +0000] \"" +
                     pick(state, methods) + ' ' + path(state, between(state, 1, 4)).substr(1);
  // About one request in three gets a query string; it has to be added before the protocol text
  // that closes the request.
  if (between(state, 0, 2) == 0) line += "?id=" + number(state, 1, 999999);
  return line + " HTTP/1.1\" " + pick(state, statuses) + ' ' + number(state, 0, 99999) + " \"" +
         (between(state, 0, 1) == 0 ? "-" : "https://example.org/" + std::string(pick(state, names))) +
         "\" \"" + pick(state, agents) + '"';
}

std::string ps(std::uint64_t& state) {
  static constexpr const char* commands[] = {"/usr/sbin/sshd", "/usr/lib/systemd/systemd-journald",
                                             "bash",           "/usr/bin/python3",
                                             "postgres:",      "[kworker/0:1-events]",
                                             "nginx:"};
  static constexpr const char* stats[] = {"Ss", "S", "R+", "Sl", "I<", "S<s"};
  // The numeric widths exceed their longest values, so neighbouring fields keep at least one blank
  // between them: a process id has up to 5 digits in 7 places. Even a user name that overfills its
  // column is followed by two blanks.
  std::string line =
      padded(pick(state, users), 9, true) + padded(number(state, 1, 99999), 7, false) + ' ' +
      padded(number(state, 0, 99) + ".0", 4, false) + ' ' + padded(number(state, 0, 9) + ".1", 4, false) +
      padded(number(state, 0, 9999999), 8, false) + padded(number(state, 0, 999999), 7, false) +
      (between(state, 0, 3) == 0 ? " pts/0    " : " ?        ") + padded(pick(state, stats), 5, true) +
      padded(two(between(state, 0, 23)) + ':' + two(between(state, 0, 59)), 7, false) +
      padded(number(state, 0, 99) + ':' + two(between(state, 0, 59)), 7, false) + ' ' + pick(state, commands);
  // count is drawn once in the loop's initializer; drawing it in the condition would pick a new
  // limit on each pass.
  for (std::uint64_t i = 0, count = between(state, 0, 4); i < count; ++i) {
    line += " --";
    line += pick(state, names);
  }
  return line;
}

std::string ls(std::uint64_t& state) {
  static constexpr const char* modes[] = {"-rw-r--r--", "-rw-r--r--", "drwxr-xr-x", "-rwxr-xr-x",
                                          "lrwxrwxrwx"};
  // Drawing a digit count first makes short sizes as common as long ones; one draw over the whole
  // range would give mostly 10-digit sizes. The upper bound 8^digits - 1 has exactly that many
  // digits: 1 gives 7, 2 gives 63, 9 gives 134217727. Ten uses 9999999999, which just fills the
  // column.
  const std::uint64_t digits = between(state, 1, 10);
  // The std::string around the first pick matters: a char pointer plus ' ' would move the pointer
  // instead of appending. Further on, " 2025" is as wide as a time such as 09:41, so the name
  // starts at the same offset either way.
  return std::string(pick(state, modes)) + ' ' + padded(number(state, 1, 40), 3, false) + ' ' +
         padded(pick(state, users), 8, true) + ' ' + padded(pick(state, users), 8, true) + ' ' +
         padded(number(state, 0, digits >= 10 ? 9999999999 : (std::uint64_t{1} << (3 * digits)) - 1), 10,
                false) +
         ' ' + pick(state, months) + ' ' + padded(number(state, 1, 28), 2, false) + ' ' +
         (between(state, 0, 3) == 0 ? " 2025"
                                    : two(between(state, 0, 23)) + ':' + two(between(state, 0, 59))) +
         ' ' + pick(state, names) + pick(state, endings);
}

std::string syslog(std::uint64_t& state) {
  static constexpr const char* programs[] = {
      "sshd", "systemd", "kernel:", "CRON", "dhclient", "postfix/smtpd"};
  static constexpr const char* messages[] = {"Accepted publickey for alice from 198.51.100.7 port 52114 ssh2",
                                             "Started Session 4211 of user root.",
                                             "[12345.678901] eth0: link up, 1000 Mbps, full duplex",
                                             "(root) CMD (run-parts /etc/cron.hourly)",
                                             "DHCPACK of 10.0.0.12 from 10.0.0.1",
                                             "connect from unknown[203.0.113.9]",
                                             "pam_unix(sshd:session): session closed for user bob"};
  // Kept in a variable because the name is both printed and tested for a colon below.
  const char* program = pick(state, programs);
  std::string line = std::string(pick(state, months)) + ' ' + padded(number(state, 1, 28), 2, false) + ' ' +
                     two(between(state, 0, 23)) + ':' + two(between(state, 0, 59)) + ':' +
                     two(between(state, 0, 59)) + " web-" + number(state, 1, 9) + ' ' + program;
  // A name that already has its colon, "kernel:", stands as it is; others get a process id, as in
  // "sshd[4211]:".
  if (std::strchr(program, ':') == nullptr) line += '[' + number(state, 100, 99999) + "]:";
  return line + ' ' + pick(state, messages);
}

std::string numeric(std::uint64_t& state) {
  std::string line;
  for (int column = 0; column < 12; ++column) {
    if (column > 0) line += ' ';
    // Each column picks its own kind: an integer such as 512, a decimal such as 40213.7, or a
    // negative with an exponent such as -3.07e5, where two keeps the zero in the fraction.
    const std::uint64_t kind = between(state, 0, 2);
    line += kind == 0 ? number(state, 0, 999)
            : kind == 1
                ? number(state, 0, 99999) + '.' + number(state, 0, 9)
                : '-' + number(state, 0, 9) + '.' + two(between(state, 0, 99)) + 'e' + number(state, 1, 9);
  }
  return line;
}

std::string du(std::uint64_t& state) {
  // The bound is a power of four from 4 to 2^30, chosen first so that small sizes turn up often.
  // The tab is the line's only whitespace, as no name or ending holds any.
  return number(state, 0, std::uint64_t{1} << (2 * between(state, 1, 15))) + '\t' +
         path(state, between(state, 1, 6));
}

}  // namespace

int main(int argc, char** argv) {
  struct Format {
    const char* name;
    std::string (*line)(std::uint64_t&);
  };
  // A new format needs an entry here and its name in the usage text, which is written by hand.
  static constexpr Format formats[] = {{"access", access}, {"ps", ps},           {"ls", ls},
                                       {"syslog", syslog}, {"numeric", numeric}, {"du", du}};
  const Format* format = nullptr;
  for (const Format& each : formats) {
    // argc is tested first, so argv[1] is read only when both arguments are there; otherwise
    // format stays null and the usage text follows.
    if (argc == 3 && std::strcmp(argv[1], each.name) == 0) format = &each;
  }
  if (format == nullptr) {
    std::fputs("usage: gen_formats access|ps|ls|syslog|numeric|du COUNT\n", stderr);
    return 2;
  }
  const std::uint64_t count = std::strtoull(argv[2], nullptr, 10);
  std::uint64_t state = 20261214;
  std::string out;
  for (std::uint64_t line = 0; line < count; ++line) {
    out += format->line(state);
    out += '\n';
    // Writing in pieces of little over 1 MiB keeps memory flat for any count, with few fwrite
    // calls.
    if (out.size() > (1 << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  // Writes what is left since the last full buffer; a run that never passes 1 MiB is written
  // entirely here.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
