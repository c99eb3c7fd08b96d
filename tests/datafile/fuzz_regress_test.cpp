// The data file fuzz targets' seeds and kept inputs, replayed through the
// targets' own entries, which abort on a record that does not hold
// together: every input is read or refused with a message.
#include <gtest/gtest.h>

#include "fuzz/datafile_entry.h"
#include "fuzz/regress_files.h"

namespace hv {
namespace {

TEST(DataFileRegress, Inputs) {
  struct Target {
    const char* cName;
    int (*pEntry)(const uint8_t*, std::size_t);
  };
  for (const Target& t : {Target{"chn", fuzz::ChnEntry}, Target{"cnf", fuzz::CnfEntry},
                          Target{"n42", fuzz::N42Entry}, Target{"columns", fuzz::ColumnsEntry}}) {
    auto lIn = fuzz::RegressInputs((std::string("../corpus/") + t.cName).c_str());
    ASSERT_FALSE(lIn.empty()) << "tests/fuzz/corpus/" << t.cName << " not found";
    int nRead = 0;
    for (const auto& [cName, cData] : lIn) nRead += t.pEntry(fuzz::Bytes(cData), cData.size()) == 0;
    EXPECT_GT(nRead, 0) << t.cName << ": the seeds are files of the format";
    for (const auto& [cName, cData] : fuzz::RegressInputs(t.cName)) {
      SCOPED_TRACE(std::string(t.cName) + "/" + cName);
      (void)t.pEntry(fuzz::Bytes(cData), cData.size());
    }
  }
}

}  // namespace
}  // namespace hv
