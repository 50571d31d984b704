// The machine's console (RealConsole): the screen listing on stdout, the
// keyboard, messages on stderr, the progress bar and the beep (on a
// terminal only). A Windows console gets the listing's Windows-1252 bytes
// and the messages' ANSI bytes as the characters they stand for.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <string>

#include "run/platform.h"

namespace kavir {

namespace {

#ifdef _WIN32
// The console behind a standard handle, or null when it is a file, a pipe or
// the NUL device (where the C library's isatty would say yes).
HANDLE console_handle(DWORD which) {
  HANDLE h = ::GetStdHandle(which);
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && h && ::GetConsoleMode(h, &mode) ? h : nullptr;
}

// Writes TEXT, bytes of CODEPAGE, to the console H as the characters they
// stand for, whatever code page the console shows.
void write_console(HANDLE h, std::string_view text, UINT codepage) {
  if (text.empty()) return;
  const int n =
      ::MultiByteToWideChar(codepage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return;
  std::wstring w(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(codepage, 0, text.data(), static_cast<int>(text.size()), w.data(), n);
  DWORD written = 0;
  ::WriteConsoleW(h, w.data(), static_cast<DWORD>(w.size()), &written, nullptr);
}

// One line typed at the console H, as bytes of the ANSI code page in which
// file names are opened. A line that starts with Ctrl+Z is the end of input.
bool read_console_line(HANDLE h, std::string& line) {
  std::wstring w;
  bool any = false;
  wchar_t c = 0;
  DWORD got = 0;
  while (::ReadConsoleW(h, &c, 1, &got, nullptr) && got == 1) {
    if (!any && c == 0x1A) return false;
    any = true;
    if (c == L'\n') break;
    w.push_back(c);
  }
  if (!w.empty() && w.back() == L'\r') w.pop_back();
  const int n = ::WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
  line.assign(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0)
    ::WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), line.data(), n, nullptr,
                          nullptr);
  return any;
}
#endif

// The progress bar: " Optimierung [" + kBarWidth marks + "] 100 %".
constexpr int kBarWidth = 40;
[[maybe_unused]] constexpr int kBarLineWidth = 14 + kBarWidth + 7;

bool stderr_is_terminal() {
#ifdef _WIN32
  return console_handle(STD_ERROR_HANDLE) != nullptr;
#else
  return ::isatty(2) == 1;
#endif
}

}  // namespace

RealConsole::RealConsole() : tty_(stderr_is_terminal()) {}

void RealConsole::write_line(std::string_view line) {
  if (bar_shown_) progress_end();
#ifdef _WIN32
  // The listing's bytes are Windows-1252 (the report's "ü" is 0xFC); a
  // console shows them rightly whatever its own code page.
  if (HANDLE h = console_handle(STD_OUTPUT_HANDLE)) {
    std::fflush(stdout);
    write_console(h, line, 1252);
    write_console(h, "\n", 1252);
    return;
  }
#endif
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool RealConsole::read_line(std::string& line) {
  line.clear();
#ifdef _WIN32
  if (HANDLE h = console_handle(STD_INPUT_HANDLE)) return read_console_line(h, line);
#endif
  int c;
  bool any = false;
  while ((c = std::getchar()) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

void RealConsole::message(std::string_view text) {
  if (bar_shown_) progress_end();
#ifdef _WIN32
  // Messages name files in the ANSI code page's bytes.
  if (HANDLE h = console_handle(STD_ERROR_HANDLE)) {
    std::fflush(stderr);
    write_console(h, "kavir: ", CP_ACP);
    write_console(h, text, CP_ACP);
    write_console(h, "\n", CP_ACP);
    return;
  }
#endif
  std::fprintf(stderr, "kavir: %.*s\n", static_cast<int>(text.size()), text.data());
}

void RealConsole::progress(double fraction) {
  if (!tty_) return;
  if (!(fraction >= 0.0)) fraction = 0.0;
  if (fraction > 1.0) fraction = 1.0;
  int percent = static_cast<int>(fraction * 100.0 + 0.5);
  if (bar_shown_ && percent == last_percent_) return;
  constexpr int kWidth = kBarWidth;
  int filled = static_cast<int>(fraction * kWidth + 0.5);
  char bar[kWidth + 1];
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kWidth] = '\0';
  std::fprintf(stderr, "\r Optimierung [%s] %3d %%", bar, percent);
  std::fflush(stderr);
  bar_shown_ = true;
  last_percent_ = percent;
}

void RealConsole::progress_end() {
  if (!tty_ || !bar_shown_) return;
#ifdef _WIN32
  // Blanks over the bar: a Windows console takes no ANSI sequences unless
  // asked to.
  std::fprintf(stderr, "\r%*s\r", kBarLineWidth, "");
#else
  std::fprintf(stderr, "\r\033[K");
#endif
  std::fflush(stderr);
  bar_shown_ = false;
  last_percent_ = -1;
}

void RealConsole::beep() {
  if (!tty_) return;
  std::fputc('\a', stderr);
  std::fflush(stderr);
}

}  // namespace kavir
