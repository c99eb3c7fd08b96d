// Loading the shared objects that tests/cmake/dynload.cmake builds.
#include "util/dynload.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace hv {
namespace {

TEST(DynLoad, LoadsLooksUpAndUnloads) {
  void* pLib = dynload(HV_DYN_OK_SO);
  ASSERT_NE(nullptr, pLib) << (dynerror() ? dynerror() : "");
  auto* pTwice = reinterpret_cast<double (*)(double)>(dynsymbol(pLib, "hvdyn_twice"));
  ASSERT_NE(nullptr, pTwice);
  EXPECT_DOUBLE_EQ(5.0, pTwice(2.5));
  auto* pValue = static_cast<int*>(dynsymbol(pLib, "hvdyn_value"));
  ASSERT_NE(nullptr, pValue);
  EXPECT_EQ(42, *pValue);
  EXPECT_EQ(nullptr, dynsymbol(pLib, "hvdyn_absent"));
  ASSERT_NE(nullptr, dynerror());
  EXPECT_NE(std::string::npos, std::string(dynerror()).find("hvdyn_absent"));
  EXPECT_EQ(0, dynunload(pLib));
}

TEST(DynLoad, OwnerUnloads) {
  DynLib pLib(dynload(HV_DYN_OK_SO));
  ASSERT_TRUE(pLib);
  EXPECT_NE(nullptr, dynsymbol(pLib.get(), "hvdyn_twice"));
}

TEST(DynLoad, Failures) {
  // Every symbol is resolved at load time, so a dangling reference fails now
  // rather than at the first call.
  errno = 0;
  EXPECT_EQ(nullptr, dynload(HV_DYN_UNRESOLVED_SO));
  EXPECT_EQ(ENOEXEC, errno);
  ASSERT_NE(nullptr, dynerror());
  EXPECT_NE(std::string::npos, std::string(dynerror()).find("hvdyn_nowhere"));

  EXPECT_EQ(nullptr, dynload("/nonexistent/hv_no.so"));
  EXPECT_EQ(ENOENT, errno);
  EXPECT_EQ(nullptr, dynload(nullptr));
  EXPECT_EQ(EFAULT, errno);
  EXPECT_EQ(nullptr, dynsymbol(nullptr, "hvdyn_twice"));
  EXPECT_EQ(-1, dynunload(nullptr));
}

}  // namespace
}  // namespace hv
