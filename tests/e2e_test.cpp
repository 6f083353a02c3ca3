// End-to-end tests: the built programs, run through real pipes, files and descriptors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// WORDTOOLS_TEST_WRAPPER, when set, is a command that every program runs under, such as
// "valgrind --error-exitcode=99 -q"; a cross build runs them under its emulator. The tests then
// run a small script that execs the wrapper.
std::string wrapper() {
  const char* wrapper = std::getenv("WORDTOOLS_TEST_WRAPPER");
  return wrapper != nullptr && *wrapper != '\0' ? wrapper : WORDTOOLS_EMULATOR;
}

bool wrapped() { return !wrapper().empty(); }

// qemu warns on standard error about features of a CPU model that it cannot emulate, as in
// "qemu-x86_64: warning: TCG doesn't support requested feature: ...": its lines, not the program's.
std::string without_emulator_warnings(const std::string& err) {
  if (std::string(WORDTOOLS_EMULATOR).empty()) return err;
  std::string kept;
  for (std::size_t pos = 0; pos < err.size();) {
    std::size_t end = err.find('\n', pos);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(pos, end - pos);
    if (line.rfind("qemu-", 0) != 0 || line.find(": warning: ") == std::string::npos) kept += line;
    pos = end;
  }
  return kept;
}

// The wrapper scripts, removed when the tests end.
struct Scripts {
  std::vector<std::string> paths;
  Scripts() = default;
  Scripts(const Scripts&) = delete;
  Scripts& operator=(const Scripts&) = delete;
  ~Scripts() {
    for (const auto& path : paths) unlink(path.c_str());
  }
};

Scripts& scripts() {
  static Scripts made;
  return made;
}

// The programs under test: the ones just built, or those the environment names, such as the
// installed /usr/bin/wordpick.
std::string program(const char* variable, const std::string& built) {
  const char* named = std::getenv(variable);
  const std::string path = named != nullptr && *named != '\0' ? named : built;
  if (!wrapped()) return path;
  const std::string script =
      "/tmp/wordtools-e2e-" + std::to_string(getpid()) + "-" + path.substr(path.rfind('/') + 1);
  const std::string text = "#!/bin/sh\nexec " + wrapper() + " '" + path + "' \"$@\"\n";
  const int fd = open(script.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0755);
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  scripts().paths.push_back(script);
  return script;
}

const std::string wordpick = program("WORDTOOLS_WORDPICK", WORDPICK_PATH);
const std::string wordtally = program("WORDTOOLS_WORDTALLY", WORDTALLY_PATH);

// Sanitizers reserve far more address space than a small RLIMIT_AS allows, however they were
// turned on.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define WORDTOOLS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(WORDTOOLS_SANITIZED)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// How standard input reaches the program; `trickle` is a pipe fed one byte per write.
enum class Feed { pipe, file, directory, closed, trickle };
// Where standard output goes.
enum class Sink { pipe, dev_full, closed, broken_pipe };

struct Options {
  Feed feed = Feed::pipe;
  Sink sink = Sink::pipe;
  bool ignore_sigpipe = false;
  rlim_t address_space = RLIM_INFINITY;
  bool non_blocking = false;    // the program's ends of its pipes are in O_NONBLOCK mode
  const char* fault = nullptr;  // a fault of the preloaded shim, for standard output
};

struct Result {
  std::string out;
  std::string err;
  int status;        // the exit status, or -1 when a signal ended the program
  int signal;        // that signal
  off_t input_left;  // for a file: how far the program's reads and seeks left it
};

std::string temp_file(const std::string& content) {
  char path[] = "/tmp/wordtools-e2e-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  for (std::size_t done = 0; done < content.size();) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    EXPECT_GT(n, 0);
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  return path;
}

void drain(int& fd, std::string& into) {
  char buf[65536];
  const ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) {
    into.append(buf, static_cast<std::size_t>(n));
  } else {
    close(fd);
    fd = -1;
  }
}

// In a forked child whose standard streams are set up: runs `argv` with no other descriptor open.
[[noreturn]] void exec_program(const std::vector<std::string>& argv) {
  for (int fd = 3; fd < 256; ++fd) close(fd);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

// Runs `argv` with `input` on standard input and collects what it writes.
Result run(const std::vector<std::string>& argv, const std::string& input, const Options& options = {}) {
  signal(SIGPIPE, SIG_IGN);  // a program that stops reading early must not end the test
  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2];
  EXPECT_EQ(pipe(err_pipe), 0);
  if (options.sink == Sink::pipe || options.sink == Sink::broken_pipe) {
    EXPECT_EQ(pipe(out_pipe), 0);
  }
  if (options.sink == Sink::broken_pipe) {
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  int in_fd = -1;
  std::string path;
  switch (options.feed) {
    case Feed::pipe:
    case Feed::trickle:
      EXPECT_EQ(pipe(in_pipe), 0);
      in_fd = in_pipe[0];
      break;
    case Feed::file:
      path = temp_file(input);
      in_fd = open(path.c_str(), O_RDONLY);
      break;
    case Feed::directory:
      in_fd = open("/", O_RDONLY | O_DIRECTORY);
      break;
    case Feed::closed:
      break;
  }
  if (options.non_blocking) {
    for (int fd : {in_pipe[0], out_pipe[1]}) {
      if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
  }
  const pid_t pid = fork();
  if (pid == 0) {
    if (in_fd >= 0) {
      dup2(in_fd, 0);
    } else {
      close(0);
    }
    switch (options.sink) {
      case Sink::pipe:
      case Sink::broken_pipe:
        dup2(out_pipe[1], 1);
        break;
      case Sink::dev_full:
        dup2(open("/dev/full", O_WRONLY), 1);
        break;
      case Sink::closed:
        close(1);
        break;
    }
    dup2(err_pipe[1], 2);
    signal(SIGPIPE, options.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    if (options.fault != nullptr) {
      setenv("LD_PRELOAD", FAULT_SHIM_PATH, 1);
      setenv("WORDTOOLS_FAULT", options.fault, 1);
    }
    if (options.address_space != RLIM_INFINITY) {
      const rlimit limit{options.address_space, options.address_space};
      setrlimit(RLIMIT_AS, &limit);
    }
    exec_program(argv);
  }
  if (in_pipe[0] >= 0) close(in_pipe[0]);
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  close(err_pipe[1]);

  Result result{};
  int writer = in_pipe[1], out = out_pipe[0], err = err_pipe[0];
  std::size_t written = 0;
  if (writer >= 0 && input.empty()) {
    close(writer);
    writer = -1;
  }
  while (writer >= 0 || out >= 0 || err >= 0) {
    pollfd fds[3] = {{writer, POLLOUT, 0}, {out, POLLIN, 0}, {err, POLLIN, 0}};
    poll(fds, 3, -1);
    if (writer >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n =
          write(writer, input.data() + written,
                std::min<std::size_t>(input.size() - written, options.feed == Feed::trickle ? 1 : 65536));
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n < 0 || written == input.size()) {
        close(writer);
        writer = -1;
      }
    }
    if (out >= 0 && fds[1].revents != 0) drain(out, result.out);
    if (err >= 0 && fds[2].revents != 0) drain(err, result.err);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.err = without_emulator_warnings(result.err);
  if (options.feed == Feed::file) result.input_left = lseek(in_fd, 0, SEEK_CUR);
  if (in_fd >= 0) close(in_fd);
  if (!path.empty()) unlink(path.c_str());
  return result;
}

// Bytes as a C string literal would spell them, so that failures show blanks and control bytes.
std::string show(const std::string& bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string shown;
  for (char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c < 32 || c >= 127) {
      shown += "\\x";
      shown += hex[c >> 4];
      shown += hex[c & 15];
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

struct Case {
  std::vector<std::string> args;
  std::string input;
  std::string out;
  int status;
  std::string err;  // a regular expression for all of standard error
};

const std::string rejected =
    R"(wordpick: wordpick\.cpp:[0-9]+: Is_An_Integer\(av\[i\]\) failed\nusage: wordpick \[COLUMN\]\.\.\.\n)";

const Case wordpick_cases[] = {
    {{"2", "1"}, "a b c\n", "b a \n", 0, ""},
    {{"3"}, "a b\n", "\n", 0, ""},
    {{}, "a\nb c\n\nd\n", "\n\n", 0, ""},
    {{"1"}, "a\n\nb\n", "a \n", 0, ""},
    {{"1", "2"}, "\na b\n", "", 0, ""},
    {{"1"}, "a\r\n\r\nb\r\n", "a \n\nb \n", 0, ""},
    {{"1"}, "\r\n", "\n", 0, ""},
    {{"1", "1"}, "x y\n", "x x \n", 0, ""},
    {{"1"}, "a\vb\n", "a\vb \n", 0, ""},
    {{"2"}, "a \0\n"s, "\0 \n"s, 0, ""},
    {{"2", "1"}, "\xff\xfe \x80\n", "\x80 \xff\xfe \n", 0, ""},
    {{"0", "", "  "}, "a b\nc\n", "\n\n", 0, ""},
    {{" 2", "\t3"}, "a b c\n", "b c \n", 0, ""},
    {{"007"}, "1 2 3 4 5 6 7 8\n", "7 \n", 0, ""},
    {{"1"}, "a b", "a \n", 0, ""},
    {{"1"}, "", "", 0, ""},
    {{"1", "2"}, "  a\t\tb  \n", "a b \n", 0, ""},
    {{"99999999999999999999999999999", "1"}, "a b\n", "a \n", 0, ""},
    {{"2 "}, "a b\n", "", 2, rejected},
    {{"2\n"}, "a b\n", "", 2, rejected},
    {{"-1"}, "a b\n", "", 2, rejected},
    {{"+1"}, "a b\n", "", 2, rejected},
    {{"1.5"}, "a b\n", "", 2, rejected},
    {{"x"}, "a b\n", "", 2, rejected},
    {{"1", "2", "x", "-"}, "a b\n", "", 2, rejected},
};

const Case wordtally_cases[] = {
    {{}, "", "0\n", 0, ""},
    {{}, "\na b\n", "0\n", 0, ""},
    {{}, "a b c\nd\n", "3\n", 0, ""},
    {{}, "  a\t\tb\r\n", "2\n", 0, ""},
    {{}, "a,b;c\n", "1\n", 0, ""},
    {{}, "a\fb\n", "1\n", 0, ""},
    {{}, "\0\n"s, "1\n", 0, ""},
    {{}, "\r\n", "0\n", 0, ""},
    {{}, "a b", "2\n", 0, ""},
    {{"-x", "7", "--help"}, "a b\n", "2\n", 0, ""},
    {{}, "\xff \x80\xfe\n", "2\n", 0, ""},
};

void check_cases(const std::string& program, const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), c->args.begin(), c->args.end());
    for (Feed feed : {Feed::pipe, Feed::file}) {
      const Result r = run(argv, c->input, {feed});
      const std::string where =
          "input \"" + show(c->input) + "\" through a " + (feed == Feed::pipe ? "pipe" : "file");
      EXPECT_EQ(show(r.out), show(c->out)) << where;
      EXPECT_EQ(r.status, c->status) << where;
      EXPECT_TRUE(std::regex_match(r.err, std::regex(c->err))) << where << "\nstderr: " << r.err;
      // Arguments are all checked before the first read.
      if (feed == Feed::file && c->status == 2) {
        EXPECT_EQ(r.input_left, 0) << where;
      }
    }
  }
}

TEST(Wordpick, Cases) { check_cases(wordpick, std::begin(wordpick_cases), std::end(wordpick_cases)); }
TEST(Wordtally, Cases) { check_cases(wordtally, std::begin(wordtally_cases), std::end(wordtally_cases)); }

// A program run with its standard streams on pipes that the test drives by hand.
struct Session {
  pid_t pid;
  int to;
  int from;

  explicit Session(const std::vector<std::string>& argv) {
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      exec_program(argv);
    }
    close(in[0]);
    close(out[1]);
    to = in[1];
    from = out[0];
  }
  ~Session() {
    close(to);
    close(from);
    waitpid(pid, nullptr, 0);
  }

  void send(const std::string& text) {
    EXPECT_EQ(write(to, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // What arrives within a generous time, up to `size` bytes.
  std::string receive(std::size_t size) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.size() < size && std::chrono::steady_clock::now() < deadline) {
      pollfd p{from, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      const ssize_t n = read(from, buf, std::min(sizeof buf, size - got.size()));
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

  // The exit status, waiting up to a generous time; -1 if the program is still running.
  int exit_status() {
    for (int i = 0; i < 200; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(100000);
    }
    return -1;
  }
};

TEST(Wordpick, EachLinesOutputArrivesBeforeTheNextLineIsSent) {
  Session s({wordpick, "2", "1"});
  s.send("a b\n");
  EXPECT_EQ(s.receive(5), "b a \n");
  s.send("c d e\r\n");
  EXPECT_EQ(s.receive(5), "d c \n");
  s.send("f");  // half a line: nothing to say yet
  s.send(" g\n");
  EXPECT_EQ(s.receive(5), "g f \n");
}

TEST(Wordpick, TheEmptyLineEndsTheRunWhileThePipeStaysOpen) {
  Session s({wordpick, "1"});
  s.send("a\n\nnever read\n");
  EXPECT_EQ(s.receive(100), "a \n");
  EXPECT_EQ(s.exit_status(), 0);
}

TEST(Wordtally, TheFirstLineIsEnoughWhileThePipeStaysOpen) {
  Session s({wordtally});
  s.send("a b c\nmore");
  EXPECT_EQ(s.receive(100), "3\n");
  EXPECT_EQ(s.exit_status(), 0);
}

// A larger pipe lets the writer hand over more per wake-up; the output still comes line by line.
TEST(Wordpick, GrowsItsInputPipeAndStillAnswersEachLine) {
  Session s({wordpick, "2"});
  s.send("a b\n");
  EXPECT_EQ(s.receive(3), "b \n");
#if defined(WORDTOOLS_POSIX_ONLY)
  EXPECT_LT(fcntl(s.to, F_GETPIPE_SZ), 1 << 20);  // built as for systems whose pipes keep their size
#else
  EXPECT_EQ(fcntl(s.to, F_GETPIPE_SZ), 1 << 20);
#endif
  s.send("c d\n");
  EXPECT_EQ(s.receive(3), "d \n");
}

// Seekable input is left just past what a program consumed, so the next reader goes on from there.
TEST(SeekableInput, NextReaderStartsWhereTheProgramStopped) {
  const std::string sections = "a b\nc d\n\ne f\ng h\n\ni j\n";
  const Result picked = run({"/bin/sh", "-c", "\"$0\" 2; \"$0\" 1; cat", wordpick}, sections, {Feed::file});
  EXPECT_EQ(picked.out, "b \nd \ne \ng \ni j\n");
  const Result tallied =
      run({"/bin/sh", "-c", "\"$0\"; cat", wordtally}, "a b c\nrest\nof it\n", {Feed::file});
  EXPECT_EQ(tallied.out, "3\nrest\nof it\n");
  // A long file: the program's read reaches far past the empty line, and gives the surplus back.
  std::string input = "a\nb\n\n";
  for (int i = 0; i < 100000; ++i) input.append("w").append(std::to_string(i)).append(" x\n");
  const Result again =
      run({"/bin/sh", "-c", "\"$0\" 1 >/dev/null; head -n 1", wordpick}, input, {Feed::file});
  EXPECT_EQ(again.out, "w0 x\n");
}

struct Failure {
  std::string program;
  std::vector<std::string> args;
  std::string input;
  Options options;
  std::string out;
  int status;
  std::string err;
};

TEST(Errors, AreReportedOnceWithTheirCause) {
  // clang-format off
  const Failure cases[] = {
      {wordpick, {"1"}, "a\n", {Feed::pipe, Sink::dev_full}, "", 1, "wordpick: write error: No space left on device\n"},
      {wordtally, {}, "a\n", {Feed::pipe, Sink::dev_full}, "", 1, "wordtally: write error: No space left on device\n"},
      {wordpick, {"1"}, "a\n", {Feed::file, Sink::closed}, "", 1, "wordpick: write error: Bad file descriptor\n"},
      {wordtally, {}, "a\n", {Feed::file, Sink::closed}, "", 1, "wordtally: write error: Bad file descriptor\n"},
      // Nothing to write: a closed output is no error.
      {wordpick, {"1"}, "\n", {Feed::file, Sink::closed}, "", 0, ""},
      {wordpick, {"1"}, "", {Feed::directory}, "", 1, "wordpick: read error: Is a directory\n"},
      {wordtally, {}, "", {Feed::directory}, "", 1, "wordtally: read error: Is a directory\n"},
      {wordpick, {"1"}, "", {Feed::closed}, "", 1, "wordpick: read error: Bad file descriptor\n"},
      {wordtally, {}, "", {Feed::closed}, "", 1, "wordtally: read error: Bad file descriptor\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::vector<std::string> argv{c.program};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Result r = run(argv, c.input, c.options);
    EXPECT_EQ(r.out, c.out) << c.err;
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
}

std::string many_lines(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "word" + std::to_string(i) + " second third\n";
  return text;
}

TEST(Errors, ABrokenPipeOrAFullDiskStopsTheProgramPromptly) {
  const std::string input = many_lines(400000);  // about 10 MB
  const Result full = run({wordpick, "1"}, input, {Feed::file, Sink::dev_full});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "wordpick: write error: No space left on device\n");
  EXPECT_LT(full.input_left, static_cast<off_t>(input.size()));

  const Result ignored = run({wordpick, "1"}, input, {Feed::file, Sink::broken_pipe, true});
  EXPECT_EQ(ignored.status, 1);
  EXPECT_EQ(ignored.err, "wordpick: write error: Broken pipe\n");
  EXPECT_LT(ignored.input_left, static_cast<off_t>(input.size()));

  const Result by_default = run({wordpick, "1"}, input, {Feed::file, Sink::broken_pipe, false});
  EXPECT_EQ(by_default.signal, SIGPIPE);
  EXPECT_EQ(by_default.err, "");
  EXPECT_LT(by_default.input_left, static_cast<off_t>(input.size()));
}

TEST(Errors, OutOfMemoryKeepsWhatWasWritten) {
  if (sanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
  if (wrapped()) GTEST_SKIP() << "a wrapper such as valgrind needs more address space than the limit allows";
  const std::string input = "x y\nz\n" + std::string(96 << 20, 'a') + "\n";
  const Result r = run({wordpick, "1"}, input, {Feed::file, Sink::pipe, false, 48 << 20});
  EXPECT_EQ(r.out, "x \nz \n");
  EXPECT_EQ(r.err, "out of memory\n");
  EXPECT_EQ(r.status, 1);
}

// Faults that only a preloaded shim can stage: the programs must be dynamically linked and run
// directly, without a sanitizer runtime that insists on coming first.
TEST(Errors, LateAndStrangeWriteFailuresAreWriteErrors) {
  if (wrapped() || sanitized) GTEST_SKIP() << "the fault shim needs the programs run directly, unsanitized";
  struct Fault {
    std::string program;
    std::vector<std::string> args;
    const char* fault;
    std::string err;
  };
  const Fault cases[] = {
      {wordpick, {"1"}, "close", "wordpick: write error: Input/output error\n"},
      {wordtally, {}, "close", "wordtally: write error: Input/output error\n"},
      {wordpick, {"1"}, "zero", "wordpick: write error: No space left on device\n"},
      {wordtally, {}, "zero", "wordtally: write error: No space left on device\n"},
      {wordpick, {"1"}, "eagain", "wordpick: write error: Resource temporarily unavailable\n"},
      {wordtally, {}, "eagain", "wordtally: write error: Resource temporarily unavailable\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{c.program};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Options options{Feed::file};
    options.fault = c.fault;
    const Result r = run(argv, "a b\n", options);
    EXPECT_EQ(r.status, 1) << c.fault;
    EXPECT_EQ(r.err, c.err) << c.fault;
  }
}

// `wordpick < f >> f` would append to what it has yet to read until the disk is full.
TEST(Errors, InputThatIsItsOwnOutputIsRefused) {
  struct Redirect {
    std::string redirect;  // how the shell opens standard output onto the input file, or elsewhere
    std::string input;
    int status;
    std::string err;
    std::string file_after;
  };
  const std::string refused = "wordpick: input file is output file\n";
  const Redirect cases[] = {
      {">> \"$1\"", "a b\nc d\n", 1, refused, "a b\nc d\n"},
      {"1<> \"$1\"", "a b\nc d\n", 1, refused, "a b\nc d\n"},
      {">> \"$1\"", "", 0, "", ""},                        // nothing left to read: nothing to feed back
      {"> /dev/null", "a b\nc d\n", 0, "", "a b\nc d\n"},  // another file
      {"| cat > /dev/null", "a b\nc d\n", 0, "", "a b\nc d\n"},
  };
  for (const auto& c : cases) {
    const std::string path = temp_file(c.input);
    const Result r =
        run({"/bin/sh", "-c", "\"$0\" 1 < \"$1\" " + c.redirect, wordpick, path}, "", {Feed::pipe});
    EXPECT_EQ(r.status, c.status) << c.redirect;
    EXPECT_EQ(r.err, c.err) << c.redirect;
    const Result after = run({"/bin/cat", path}, "", {Feed::pipe});
    EXPECT_EQ(after.out, c.file_after) << c.redirect;
    unlink(path.c_str());
  }
}

// Only the wanted words of a line are kept: a line far larger than the address space allows is
// fine as long as those words are small, and the first wanted word that cannot fit runs out of
// memory after the earlier lines are written.
TEST(LongLines, MemoryIsBoundedByTheWantedWords) {
  if (sanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
  if (wrapped()) GTEST_SKIP() << "an emulator or valgrind needs more address space than the limit allows";
  const std::string middle(96 << 20, 'b');
  const std::string input = "x y\na " + middle + "\tc\r\nlast line\n";
  Options limited{Feed::file};
  limited.address_space = 48 << 20;
  const Result ends = run({wordpick, "3", "1"}, input, limited);
  EXPECT_EQ(ends.status, 0);
  EXPECT_EQ(ends.err, "");
  EXPECT_EQ(ends.out, "x \nc a \nlast \n");
  limited.feed = Feed::pipe;
  const Result middle_word = run({wordpick, "1", "2"}, input, limited);
  EXPECT_EQ(middle_word.out, "x y \n");
  EXPECT_EQ(middle_word.err, "out of memory\n");
  EXPECT_EQ(middle_word.status, 1);
}

// Each column of a long line can make output far larger than the line: one 4 MiB word written
// 1,024 times is 4 GiB, more than a 32-bit size can count.
TEST(LongLines, OutputLargerThanFourGibibytes) {
  const std::string path = temp_file("w" + std::string((4 << 20) - 1, 'y') + "\n");
  std::string command = "\"$0\"";
  for (int i = 0; i < 1024; ++i) command += " 1";
  const Result r = run({"/bin/sh", "-c", command + " < \"$1\" | wc -c", wordpick, path}, "", {Feed::pipe});
  EXPECT_EQ(r.out, "4294968321\n");
  EXPECT_EQ(r.err, "");
  unlink(path.c_str());
}

// The printer's rule written plainly: words are runs of bytes other than space, tab and CR.
std::string expected_pick(const std::string& input, const std::vector<std::size_t>& columns) {
  std::string output;
  std::size_t pos = 0;
  while (pos < input.size()) {
    auto end = input.find('\n', pos);
    if (end == std::string::npos) end = input.size();
    if (end == pos) break;
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = pos; i <= end; ++i) {
      const char c = i < end ? input[i] : ' ';
      if (c == ' ' || c == '\t' || c == '\r') {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    for (std::size_t column : columns) {
      if (column >= 1 && column <= words.size()) output += words[column - 1] + ' ';
    }
    output += '\n';
    pos = end + 1;
  }
  return output;
}

TEST(HostileArguments, TenThousandColumns) {
  std::vector<std::string> argv{wordpick};
  std::vector<std::size_t> columns;
  std::string line;
  for (std::size_t i = 10000; i >= 1; --i) {
    argv.push_back(std::to_string(i));
    columns.push_back(i);
    line += "w" + std::to_string(10001 - i) + (i % 7 == 0 ? "\t" : " ");
  }
  const std::string input = line + "\n" + "a b c\n";
  const Result r = run(argv, input, {Feed::file});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected_pick(input, columns));
}

// A wide table: lines longer than half the input buffer, with thousands of their columns wanted,
// in any order, through a file and a pipe.
TEST(HostileArguments, ThousandsOfColumnsOfLongLines) {
  std::string input;
  for (int line = 0; line < 3; ++line) {
    for (int i = 0; i < 40000; ++i)
      input += "w" + std::to_string((i * 7 + line) % 1000) + (i % 5 == 0 ? "\t" : " ");
    input += "\r\n";
  }
  input += "short line\n";
  std::vector<std::string> argv{wordpick};
  std::vector<std::size_t> columns;
  for (std::size_t i = 1; i <= 40000; i += 3) columns.push_back(i);
  columns.push_back(2);
  columns.push_back(2);
  for (std::size_t column : columns) argv.push_back(std::to_string(column));
  for (Feed feed : {Feed::file, Feed::pipe}) {
    const Result r = run(argv, input, {feed});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == expected_pick(input, columns)) << "got " << r.out.size() << " bytes";
  }
}

TEST(HostileArguments, ThirtyDigitNumbers) {
  const Result r = run({wordpick, "123456789012345678901234567890", "000000000000000000000000000002",
                        "  000000000000000000000000000001"},
                       "a b\n", {Feed::file});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "b a \n");
}

// Only blanks (in the C locale) and digits pass; a blank or a digit alone is a valid column.
TEST(HostileArguments, EveryByteValue) {
  // Under a wrapper such as valgrind each run costs its start-up: a sample of the values does.
  const int step = wrapped() ? 7 : 1;
  for (int c = 1; c < 256; c += step) {
    const bool blank = c == ' ' || (c >= '\t' && c <= '\r');
    const bool digit = c >= '0' && c <= '9';
    const Result r = run({wordpick, std::string(1, static_cast<char>(c))}, "a b\n", {Feed::file});
    if (blank || digit) {
      EXPECT_EQ(r.status, 0) << c;
      EXPECT_EQ(r.out, c == '1' ? "a \n" : c == '2' ? "b \n" : "\n") << c;
    } else {
      EXPECT_EQ(r.status, 2) << c;
      EXPECT_EQ(r.out, "") << c;
    }
  }
}

TEST(HostileInput, AllByteValues) {
  std::string forward, backward;
  for (int c = 0; c < 256; ++c) {
    if (c != '\n') forward += static_cast<char>(c);
    if (255 - c != '\n') backward += static_cast<char>(255 - c);
  }
  const std::string input = forward + "\n" + backward + "\n" + forward;
  const Result picked = run({wordpick, "4", "1", "2", "3", "5"}, input, {Feed::pipe});
  EXPECT_EQ(show(picked.out), show(expected_pick(input, {4, 1, 2, 3, 5})));
  EXPECT_EQ(run({wordtally}, input, {Feed::pipe}).out, "4\n");
}

TEST(HostileInput, AHundredMebibyteLine) {
  // Under a wrapper such as valgrind a smaller line still makes the buffers grow many times over.
  const std::string word(wrapped() ? 8 << 20 : 100 << 20, 'y');
  const std::string input = "x " + word + "\tz\r\nnext line\n";
  const Result ends = run({wordpick, "3", "1"}, input, {Feed::file});
  EXPECT_EQ(ends.status, 0);
  EXPECT_EQ(ends.out, "z x \nnext \n");
  const Result middle = run({wordpick, "2"}, input, {Feed::pipe});
  EXPECT_EQ(middle.status, 0);
  EXPECT_TRUE(middle.out == word + " \nline \n") << "got " << middle.out.size() << " bytes";
  EXPECT_EQ(run({wordtally}, input, {Feed::pipe}).out, "3\n");
}

TEST(HostileInput, TenMillionCarriageReturnLines) {
  std::string input;
  for (int i = 0; i < 10000000; ++i) input += "\r\n";
  const Result r = run({wordpick, "1"}, input, {Feed::pipe});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.size(), 10000000u);
  EXPECT_EQ(r.out.find_first_not_of('\n'), std::string::npos);
  EXPECT_EQ(run({wordtally}, input, {Feed::pipe}).out, "0\n");
}

// A descriptor left in non-blocking mode by whoever set up the pipeline: reads and writes that
// would block are waited for, not reported as errors.
TEST(HostileInput, NonBlockingPipes) {
  std::string input;
  for (int i = 0; i < 200000; ++i) input += "word" + std::to_string(i) + " b c\n";
  const Result picked =
      run({wordpick, "1", "1"}, input, {Feed::pipe, Sink::pipe, false, RLIM_INFINITY, true});
  EXPECT_EQ(picked.status, 0);
  EXPECT_EQ(picked.err, "");
  EXPECT_EQ(picked.out, expected_pick(input, {1, 1}));
  const Result tallied = run({wordtally}, "a b c\n", {Feed::trickle, Sink::pipe, false, RLIM_INFINITY, true});
  EXPECT_EQ(tallied.out, "3\n");
}

TEST(HostileInput, OneBytePerWrite) {
  std::string input;
  for (int i = 0; i < 300; ++i)
    input += "a" + std::to_string(i) + "  b\tc" + std::string(static_cast<std::size_t>(i % 5), '\r') + "\n";
  input += "\nnot read\n";
  const Result r = run({wordpick, "2", "1", "3"}, input, {Feed::trickle});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected_pick(input, {2, 1, 3}));
  EXPECT_EQ(run({wordtally}, "one two\tthree\r\nfour\n", {Feed::trickle}).out, "3\n");
}

}  // namespace
