// A child process on a fresh pseudo-terminal, for tests of anything that
// behaves differently on a terminal: keystrokes go in through the master
// side, the child's terminal output comes back with a timeout, and a pipe
// beside the terminal carries the child's own report to the test.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hv::test {

class PtyProcess {
 public:
  PtyProcess() = default;
  ~PtyProcess();  // kills and reaps a child that is still running
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  // Forks a child whose controlling terminal and stdin, stdout and stderr are
  // the slave side; it runs fBody with the write end of the report pipe and
  // exits with fBody's result, without running exit handlers.
  bool Fork(const std::function<int(int iReportFd)>& fBody);
  // Starts a program on the slave side (the report pipe stays unused).
  bool Spawn(const std::vector<std::string>& cArgv);

  // Writes keystrokes to the terminal.
  bool Send(std::string_view cKeys);
  // Collects terminal output until cNeedle occurs in Output() after position
  // iFrom, or until iTimeoutMs pass; true when found.
  bool WaitFor(std::string_view cNeedle, int iTimeoutMs, std::size_t iFrom = 0);
  // Collects terminal output until none arrives for iQuietMs.
  void Drain(int iQuietMs);
  // Everything the child wrote to the terminal so far.
  const std::string& Output() const { return cOutput; }

  // The slave's current settings, read through the master side.
  bool Attributes(struct termios& sOut) const;
  // Polls the slave's settings until fCond holds or iTimeoutMs pass.
  bool WaitForAttributes(const std::function<bool(const struct termios&)>& fCond,
                         int iTimeoutMs) const;

  // Reads one line ('\n' removed) of the child's report; false on timeout or
  // when the child closed the pipe.
  bool ReadReport(std::string& cLine, int iTimeoutMs);

  // Waits for the child's end: its exit code, 128 + signal when killed, or -1
  // after iTimeoutMs (the child is then killed).
  int Wait(int iTimeoutMs);

  pid_t Pid() const { return iPid; }
  int Master() const { return iMaster; }

 private:
  bool ReadSome(int iTimeoutMs);  // false on timeout or end of output

  pid_t iPid = -1;
  int iMaster = -1;
  int iReport = -1;
  std::string cOutput;
  std::string cReportBuf;
};

}  // namespace hv::test
