// Gives every test program the paths of the binary under test and of the
// test data: values set in the environment win, the build's are the default.
#include <cstdlib>

namespace {

struct TestEnv {
  TestEnv() {
    ::setenv("HV_BINARY", HV_DEF_BINARY, 0);
    ::setenv("HV_SOURCE_DIR", HV_DEF_SOURCE_DIR, 0);
    ::setenv("HV_TEST_DATA", HV_DEF_TEST_DATA, 0);
    ::setenv("HV_NIST_DATA", HV_DEF_NIST_DATA, 0);
  }
};
const TestEnv sTestEnv;

}  // namespace
