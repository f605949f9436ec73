// Loading a library on first use and finding its functions by name.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "system/shared_library.h"

namespace {

TEST(SharedLibrary, AFunctionIsFoundWithItsOwnType) {
  std::string error = "left from before";
  void* libc = host::openLibrary("libc.so.6", error);
  ASSERT_NE(libc, nullptr) << error;
  EXPECT_EQ(error, "");
  decltype(&std::strlen) length = nullptr;
  ASSERT_TRUE(host::findFunction(libc, "strlen", length));
  EXPECT_EQ(length("label"), 5u);

  decltype(&std::strlen) missing = length;
  EXPECT_FALSE(host::findFunction(libc, "tagwell_no_such_function", missing));
  EXPECT_EQ(missing, nullptr);
}

TEST(SharedLibrary, ALibraryThatCannotBeLoadedSaysSoByName) {
  std::string error;
  EXPECT_EQ(host::openLibrary("libtagwell-no-such.so.1", error), nullptr);
  EXPECT_EQ(error.rfind("libtagwell-no-such.so.1 cannot be loaded (", 0), 0u) << error;
  EXPECT_EQ(error.back(), ')') << error;
}

}  // namespace
