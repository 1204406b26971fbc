// Finding the sample tables: a missing one skips a test on a developer's
// machine, and fails it under CI, where every sample must be present.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/samples.h"

namespace {

// Sets CI for one scope and puts the old value back.
class ScopedCi {
 public:
  explicit ScopedCi(const char* value) {
    if (const char* old = std::getenv("CI")) old_ = old;
    if (value != nullptr) setenv("CI", value, 1);
    else unsetenv("CI");
  }
  ~ScopedCi() {
    if (old_) setenv("CI", old_->c_str(), 1);
    else unsetenv("CI");
  }

 private:
  std::optional<std::string> old_;
};

TEST(SampleLookup, AMissingSampleFailsTheRunUnderCi) {
  {
    ScopedCi ci("true");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(testing_support::SamplePath("no/such/table.db"), ""),
                            "sample not found");
  }
  ScopedCi not_ci(nullptr);
  EXPECT_EQ(testing_support::SamplePath("no/such/table.db"), "");
}

TEST(SampleLookup, SamplesAreFoundBesideTheCheckout) {
  const std::string path = testing_support::SamplePath("paradoxdriver/db/CUSTOMER.DB");
  if (path.empty()) GTEST_SKIP() << "samples not found";
  EXPECT_EQ(path.rfind(LORVANE_SAMPLES_DIR, 0), 0u) << path;
}

}  // namespace
