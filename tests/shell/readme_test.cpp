// The README's session on a terminal, as a new user types it: every command
// of the case e2e/x11/readme (which e2e/readme_commands keeps in step with
// the README), each STOP of the tour answered "y", EXIT's two questions
// answered. No other question may come up (the walk-throughs' fresh start
// asks nothing), nothing fails, and each file the session completes is
// named once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/pty.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

int Count(const std::string& s, const std::string& cWhat) {
  int n = 0;
  for (std::size_t i = s.find(cWhat); i != std::string::npos; i = s.find(cWhat, i + 1)) ++n;
  return n;
}

std::vector<std::string> Lines(const fs::path& p) {
  std::ifstream f(p);
  std::vector<std::string> c;
  for (std::string cLine; std::getline(f, cLine);)
    if (!cLine.empty()) c.push_back(cLine);
  return c;
}

class X11Readme : public test::ProgramTest {};

TEST_F(X11Readme, SessionOnATerminal) {
  const fs::path cSrc = fs::path(std::getenv("HV_SOURCE_DIR"));
  for (const auto& e : fs::directory_iterator(cSrc / "examples"))
    if (e.is_regular_file()) fs::copy_file(e.path(), cRoot / "work" / e.path().filename());
  int nStop = 0;
  for (const std::string& c : Lines(cSrc / "examples" / "ghelp.exec"))
    nStop += c.rfind("STOP", 0) == 0 ? 1 : 0;
  ASSERT_GT(nStop, 0);
  const std::vector<std::string> cCmds = Lines(cSrc / "tests" / "e2e" / "x11" / "readme.hv");
  ASSERT_EQ("exit", cCmds.back());

  test::PtyProcess sPty;
  StartOnTerminal(sPty);
  std::size_t iFrom = 0;
  for (const std::string& c : cCmds) {
    Answer(sPty, "Enter Command : ", c + "\r", iFrom);
    if (c == "gtutorial")
      for (int i = 0; i < nStop; ++i) Answer(sPty, "continue (y/n)? ", "y\r", iFrom);
  }
  Answer(sPty, "Are you sure (y/n)? ", "y\r", iFrom);
  Answer(sPty, "Do you want to have a protocol of your session (y/n)? ", "n\r", iFrom);
  EXPECT_EQ(0, sPty.Wait(60000)) << sPty.Output();
  const std::string& cOut = sPty.Output();
  EXPECT_EQ(nStop, Count(cOut, "(y/n)? ") - 2) << cOut;  // no question but STOP's and EXIT's
  EXPECT_EQ(0, Count(cOut, "<E>")) << cOut;
  for (const char* c :
       {"PDF figure spectrum.pdf", "EPS file spectrum.eps", "EPS file tour_spectrum.eps",
        "EPS file tour_fit.eps", "EPS file fit_demo.eps", "EPS file fit_peaks.eps"}) {
    EXPECT_EQ(1, Count(cOut, std::string("<I> ") + c + " written")) << c << "\n" << cOut;
    EXPECT_TRUE(fs::exists(cRoot / "work" / std::string(c).substr(std::string(c).rfind(' ') + 1)))
        << c;
  }
}

}  // namespace
}  // namespace hv
