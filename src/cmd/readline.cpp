// The prompt's line editor. While a line is typed the terminal delivers one
// character at a time without echo; the editor echoes and edits the line
// itself and gives the user's settings back before returning. When standard
// input is no terminal the same loop reads byte by byte.
#include "cmd/readline.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <list>

#include "cmd/interrupt.h"

namespace hv {
namespace {

constexpr int kLineSize = 1024;  // buffer bytes; at most kLineSize - 1 characters

constexpr char Ctrl(char c) { return static_cast<char>(c & 0x1f); }

struct SRLSTATE {
  char cur_line[kLineSize] = {};
  int cur_pos = 0;
  int max_pos = 0;
  std::list<std::string> history;  // newest first; never shortened
  std::list<std::string>::const_iterator cur_entry;
  bool bEntry = false;  // cur_entry is valid (a history entry is shown)
  struct termios orig_termio = {};
  struct termios rl_termio = {};
  int term_set = 0;
  cc_t term_chars[NCCS] = {};  // erase, eof, kill, word-erase, reprint, suspend
  std::string_view cPrompt;
  std::string cOut;  // pending output, written after each key
};

SRLSTATE sRL;

void Flush() {
  std::size_t iDone = 0;
  while (iDone < sRL.cOut.size()) {
    ssize_t n = ::write(STDERR_FILENO, sRL.cOut.data() + iDone, sRL.cOut.size() - iDone);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // nowhere to write: the editing goes on regardless
    iDone += static_cast<std::size_t>(n);
  }
  sRL.cOut.clear();
}

void Put(char c) { sRL.cOut.push_back(c); }
void Put(std::string_view c) { sRL.cOut.append(c); }
void Back(int n) { sRL.cOut.append(static_cast<std::size_t>(n), '\b'); }

void TermSetup() {
  if (sRL.term_set) return;
  std::memset(sRL.term_chars, 0, sizeof sRL.term_chars);
  if (::tcgetattr(STDIN_FILENO, &sRL.orig_termio) != 0) return;  // no terminal
  struct termios& t = sRL.rl_termio;
  t = sRL.orig_termio;
  t.c_iflag &= ~static_cast<tcflag_t>(BRKINT | PARMRK | INPCK | IUCLC | IXON | IXOFF);
  t.c_iflag |= IGNBRK | IGNPAR;
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHOK | ECHONL | NOFLSH);
  t.c_lflag |= ISIG;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  t.c_cc[VSUSP] = 0;
  for (int i : {VERASE, VEOF, VKILL, VWERASE, VREPRINT, VSUSP})
    sRL.term_chars[i] = sRL.orig_termio.c_cc[i];
  if (::tcsetattr(STDIN_FILENO, TCSADRAIN, &t) == 0) sRL.term_set = 1;
}

void TermRestore() {
  if (!sRL.term_set) return;
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &sRL.orig_termio);
  sRL.term_set = 0;
}

// A special character of the user's terminal; zero means "none".
bool IsTermChar(char c, int iIdx) { return c != 0 && static_cast<cc_t>(c) == sRL.term_chars[iIdx]; }

// One byte of input; false at end of input, on a read error, or once a
// signal that ends the session has come (the read then returns EINTR).
bool ReadChar(char& c) {
  while (iCmdTerm == 0) {
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
  return false;
}

// Display routines. The line tail: characters from the cursor to the end,
// one blank over a deleted character, back to the cursor.
void RedrawTail() {
  int n = sRL.max_pos - sRL.cur_pos;
  Put(std::string_view(sRL.cur_line + sRL.cur_pos, static_cast<std::size_t>(n)));
  Put(' ');
  Back(n + 1);
}

void Redraw() {
  Put(sRL.cPrompt);
  Put(std::string_view(sRL.cur_line, static_cast<std::size_t>(sRL.max_pos)));
  Back(sRL.max_pos - sRL.cur_pos);
}

void ClearLine() {
  Back(sRL.cur_pos);
  sRL.cOut.append(static_cast<std::size_t>(sRL.max_pos), ' ');
  Put('\r');
  Put(sRL.cPrompt);
  sRL.cur_pos = sRL.max_pos = 0;
  sRL.cur_line[0] = '\0';
}

void ClearToEnd() {
  int n = sRL.max_pos - sRL.cur_pos;
  sRL.cOut.append(static_cast<std::size_t>(n), ' ');
  Back(n);
  sRL.max_pos = sRL.cur_pos;
  sRL.cur_line[sRL.max_pos] = '\0';
}

void Insert(char c) {
  if (sRL.max_pos >= kLineSize - 1) return;
  std::memmove(sRL.cur_line + sRL.cur_pos + 1, sRL.cur_line + sRL.cur_pos,
               static_cast<std::size_t>(sRL.max_pos - sRL.cur_pos));
  sRL.cur_line[sRL.cur_pos] = c;
  ++sRL.max_pos;
  sRL.cur_line[sRL.max_pos] = '\0';
  Put(c);
  ++sRL.cur_pos;
  if (sRL.cur_pos < sRL.max_pos) {
    Put(std::string_view(sRL.cur_line + sRL.cur_pos,
                         static_cast<std::size_t>(sRL.max_pos - sRL.cur_pos)));
    Back(sRL.max_pos - sRL.cur_pos);
  }
}

void DeleteAtCursor() {
  if (sRL.cur_pos >= sRL.max_pos) return;
  std::memmove(sRL.cur_line + sRL.cur_pos, sRL.cur_line + sRL.cur_pos + 1,
               static_cast<std::size_t>(sRL.max_pos - sRL.cur_pos));  // with the zero
  --sRL.max_pos;
  RedrawTail();
}

void DeleteBack() {
  if (sRL.cur_pos == 0) return;
  --sRL.cur_pos;
  Back(1);
  DeleteAtCursor();
}

// Back over blanks, then over the previous word; the rest of the line goes.
void DeleteWord() {
  int iPos = sRL.cur_pos;
  while (iPos > 0 && sRL.cur_line[iPos - 1] == ' ') --iPos;
  while (iPos > 0 && sRL.cur_line[iPos - 1] != ' ') --iPos;
  Back(sRL.cur_pos - iPos);
  sRL.cur_pos = iPos;
  ClearToEnd();
}

void ShowEntry(std::string_view cText) {
  ClearLine();
  std::size_t n = cText.size() < kLineSize - 1 ? cText.size() : kLineSize - 1;
  std::memcpy(sRL.cur_line, cText.data(), n);
  sRL.cur_line[n] = '\0';
  sRL.cur_pos = sRL.max_pos = static_cast<int>(n);
  Put(cText.substr(0, n));
}

void HistoryOlder() {
  if (sRL.history.empty()) return;
  if (!sRL.bEntry) {
    sRL.cur_entry = sRL.history.begin();
    sRL.bEntry = true;
  } else if (std::next(sRL.cur_entry) != sRL.history.end()) {
    ++sRL.cur_entry;
  } else {
    return;  // at the oldest
  }
  ShowEntry(*sRL.cur_entry);
}

void HistoryNewer() {
  if (!sRL.bEntry) return;
  if (sRL.cur_entry == sRL.history.begin()) {
    sRL.bEntry = false;
    ClearLine();
    return;
  }
  --sRL.cur_entry;
  ShowEntry(*sRL.cur_entry);
}

void Suspend() {
  Flush();
  TermRestore();
  ::kill(0, SIGTSTP);  // returns once the process is continued
  TermSetup();
  Redraw();
}

// Printable ASCII; bytes of 0x80 and above pass too, so that text in other
// encodings arriving through a pipe is not lost.
bool IsPrintable(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= 0x20 && u < 0x7f) || u >= 0x80;
}

enum class Key { kNone, kAccept, kEnd };

// Applies one character of input to the line.
Key Apply(char c) {
  if (IsPrintable(c)) {
    Insert(c);
    return Key::kNone;
  }
  if (IsTermChar(c, VERASE)) {
    DeleteBack();
  } else if (IsTermChar(c, VEOF)) {
    if (sRL.max_pos == 0) return Key::kEnd;
    if (c == Ctrl('D')) DeleteAtCursor();
  } else if (IsTermChar(c, VKILL)) {
    ClearLine();
  } else if (IsTermChar(c, VWERASE)) {
    DeleteWord();
  } else if (IsTermChar(c, VREPRINT)) {
    Put('\n');
    Redraw();
  } else if (IsTermChar(c, VSUSP)) {
    Suspend();
  } else {
    switch (c) {
      case Ctrl('A'):
        Back(sRL.cur_pos);
        sRL.cur_pos = 0;
        break;
      case Ctrl('B'):
        if (sRL.cur_pos > 0) {
          --sRL.cur_pos;
          Back(1);
        }
        break;
      case Ctrl('D'):
        if (sRL.max_pos == 0) return Key::kEnd;
        DeleteAtCursor();
        break;
      case Ctrl('E'):
        Put(std::string_view(sRL.cur_line + sRL.cur_pos,
                             static_cast<std::size_t>(sRL.max_pos - sRL.cur_pos)));
        sRL.cur_pos = sRL.max_pos;
        break;
      case Ctrl('F'):
        if (sRL.cur_pos < sRL.max_pos) Put(sRL.cur_line[sRL.cur_pos++]);
        break;
      case Ctrl('H'):
      case '\x7f':
        DeleteBack();
        break;
      case '\n':
      case '\r':
        return Key::kAccept;
      case Ctrl('K'):
        ClearToEnd();
        break;
      case Ctrl('L'):
      case Ctrl('R'):
        Put('\n');
        Redraw();
        break;
      case Ctrl('N'):
        HistoryNewer();
        break;
      case Ctrl('P'):
        HistoryOlder();
        break;
      case Ctrl('U'):
        ClearLine();
        break;
      case Ctrl('W'):
        DeleteWord();
        break;
      default:
        break;
    }
  }
  return Key::kNone;
}

// One key: the arrow sequences ESC [ A/B/C/D become Ctrl-P, Ctrl-N, Ctrl-F
// and Ctrl-B; any other character after ESC [ stands for itself, and an ESC
// without "[" is dropped. False at end of input.
bool ReadKey(char& c) {
  if (!ReadChar(c)) return false;
  if (c != '\x1b') return true;
  if (!ReadChar(c)) return false;
  if (c != '[') return true;
  if (!ReadChar(c)) return false;
  switch (c) {
    case 'A':
      c = Ctrl('P');
      break;
    case 'B':
      c = Ctrl('N');
      break;
    case 'C':
      c = Ctrl('F');
      break;
    case 'D':
      c = Ctrl('B');
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

std::optional<std::string> readline(std::string_view cPrompt) {
  TermSetup();
  sRL.cPrompt = cPrompt;
  sRL.cOut.clear();
  Put(cPrompt);
  sRL.cur_pos = sRL.max_pos = 0;
  sRL.cur_line[0] = '\0';
  sRL.bEntry = false;
  Flush();
  Key k = Key::kNone;
  while (k == Key::kNone) {
    char c = 0;
    if (!ReadKey(c)) {
      // Input that ends without a newline still delivers its last line; the
      // next call reports the end. A line cut off by a signal does not run.
      k = sRL.max_pos > 0 && iCmdTerm == 0 ? Key::kAccept : Key::kEnd;
      break;
    }
    k = Apply(c);
    if (k == Key::kNone) Flush();
  }
  if (k == Key::kAccept) Put('\n');
  Flush();
  TermRestore();
  if (k == Key::kEnd) return std::nullopt;
  return std::string(sRL.cur_line, static_cast<std::size_t>(sRL.max_pos));
}

void add_history(std::string_view cText) { sRL.history.emplace_front(cText); }

void gnu_readline_ext_reset() { TermRestore(); }

}  // namespace hv
