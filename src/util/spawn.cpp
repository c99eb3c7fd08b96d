// Child processes for the external compressors and other helper programs.
#include "util/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "util/trace.h"

// Starts a helper program on chosen descriptors and collects its exit status. MakePipe supplies
// close-on-exec pipe ends, Start duplicates the wanted ones onto 0 to 3 in the child, and Wait
// reaps it. A ChildProc holds one child at a time, so a second Start is refused until Wait has
// cleared the pid.
extern char** environ;

namespace hv {

int UniqueFd::Reset(int iFd) {
  int iRc = 0;
  // The new descriptor is taken over even when this close fails; the result only reports it.
  if (iFd_ >= 0) iRc = ::close(iFd_);
  iFd_ = iFd;
  return iRc;
}

UniqueFd::~UniqueFd() {
  int iErrno = errno;
  Reset();
  errno = iErrno;
}

int MakePipe(UniqueFd& sRead, UniqueFd& sWrite) {
  int iFd[2];
  if (::pipe2(iFd, O_CLOEXEC) != 0) return -1;
  sRead.Reset(iFd[0]);
  sWrite.Reset(iFd[1]);
  return 0;
}

namespace {

// posix_spawn's attribute and file-action objects, destroyed on every way out.
struct SpawnAttr {
  posix_spawnattr_t s;
  int iRc = posix_spawnattr_init(&s);
  ~SpawnAttr() {
    if (iRc == 0) posix_spawnattr_destroy(&s);
  }
};
struct SpawnActions {
  posix_spawn_file_actions_t s;
  int iRc = posix_spawn_file_actions_init(&s);
  ~SpawnActions() {
    if (iRc == 0) posix_spawn_file_actions_destroy(&s);
  }
};

int Redirect(posix_spawn_file_actions_t& s, int iFrom, int iTo) {
  // Opened for both directions, so the same call serves input and output.
  if (iFrom < 0) return posix_spawn_file_actions_addopen(&s, iTo, "/dev/null", O_RDWR, 0);
  // With iFrom == iTo this clears close-on-exec, so the child inherits it.
  return posix_spawn_file_actions_adddup2(&s, iFrom, iTo);
}

}  // namespace

int ChildProc::Start(std::span<const std::string> cArgv, int iIn, int iOut, int iErr, int iFd3,
                     int iFlags) {
  TraceScope sTr("spawn(Start)", iFlags);
  if (cArgv.empty() || iPid_ > 0) {
    errno = EINVAL;
    return -1;
  }
  std::vector<char*> pArgv;
  pArgv.reserve(cArgv.size() + 1);
  for (const std::string& c : cArgv) pArgv.push_back(const_cast<char*>(c.c_str()));
  pArgv.push_back(nullptr);

  SpawnAttr sAttr;
  SpawnActions sAct;
  if (sAttr.iRc != 0 || sAct.iRc != 0) {
    errno = sAttr.iRc != 0 ? sAttr.iRc : sAct.iRc;
    return -1;
  }
  // The program may ignore SIGPIPE or SIGINT, or block signals, while it
  // talks to the child; the child starts with the ordinary behaviour.
  sigset_t sDef;
  sigemptyset(&sDef);
  for (int iSig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGXFSZ, SIGCHLD})
    sigaddset(&sDef, iSig);
  sigset_t sMask;
  sigemptyset(&sMask);
  int iRc = posix_spawnattr_setsigdefault(&sAttr.s, &sDef);
  if (iRc == 0) iRc = posix_spawnattr_setsigmask(&sAttr.s, &sMask);
  if (iRc == 0)
    iRc = posix_spawnattr_setflags(&sAttr.s, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (iRc == 0) iRc = Redirect(sAct.s, iIn, 0);
  if (iRc == 0) iRc = Redirect(sAct.s, iOut, 1);
  if (iRc == 0) iRc = Redirect(sAct.s, iErr, 2);
  if (iRc == 0 && iFd3 >= 0) iRc = Redirect(sAct.s, iFd3, 3);
  if (iRc == 0 && !cDir_.empty())
    iRc = posix_spawn_file_actions_addchdir_np(&sAct.s, cDir_.c_str());
  pid_t iPid = -1;
  if (iRc == 0) iRc = posix_spawnp(&iPid, pArgv[0], &sAct.s, &sAttr.s, pArgv.data(), environ);
  if (iRc != 0) {
    errno = iRc;
    return -1;
  }
  iPid_ = iPid;
  return 0;
}

ChildProc::~ChildProc() {
  int iErrno = errno;
  (void)Wait();
  errno = iErrno;
}

int ChildProc::Wait() {
  if (iPid_ <= 0) return -1;
  int iStatus = 0;
  pid_t iRc;
  do {
    iRc = ::waitpid(iPid_, &iStatus, 0);
  } while (iRc < 0 && errno == EINTR);
  // Cleared even after a failed wait, since a reaped pid may be reused by another process.
  iPid_ = -1;
  if (iRc < 0) return -1;
  if (WIFEXITED(iStatus)) return WEXITSTATUS(iStatus);
  // Signal 9 gives 137, as in a shell; a plain exit with 137 looks the same.
  if (WIFSIGNALED(iStatus)) return 128 + WTERMSIG(iStatus);
  return -1;
}

}  // namespace hv
