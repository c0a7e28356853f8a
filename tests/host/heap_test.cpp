/*
 * Checks how the heap's byte budget is read from text, taken from the environment and used up by
 * claims. Capacity and bytes in use belong to the whole process, so the tests that change them
 * call ResetHeap first.
 */
#include "common/host/heap.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace {

TEST(HeapBudget, SizesFromTheEnvironment) {
  struct Case {
    const char* text;
    bool valid;
    // Stays 0 for refused texts. The last case is 2^54 times 2^20, which overflows 64 bits.
    std::size_t bytes;
  } cases[] = {
      {"65536", true, 65536},
      {"64K", true, 65536},
      {"64k", true, 65536},
      {"2M", true, 2097152},
      {"1m", true, 1048576},
      {"1", true, 1},
      {"", false, 0},
      {"0", false, 0},
      {"0K", false, 0},
      {"K", false, 0},
      {"64KB", false, 0},
      {"-5", false, 0},
      {" 64", false, 0},
      {"6 4", false, 0},
      {"1G", false, 0},
      {"99999999999999999999", false, 0},
      {"18014398509481984M", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects 7, so finding it afterwards proves that a refused text left the output
    // untouched.
    std::size_t bytes = 7;
    EXPECT_EQ(ParseHeapSize(c.text, bytes), c.valid);
    EXPECT_EQ(bytes, c.valid ? c.bytes : 7u);
  }
}

TEST(HeapBudget, EnvironmentSetsTheCapacityOrKeepsIt) {
  ResetHeap();
  setenv(kHeapEnvironmentVariable, "300K", 1);
  ApplyHeapEnvironment();
  EXPECT_EQ(HeapCapacity(), 300u * 1024u);
  setenv(kHeapEnvironmentVariable, "viel", 1);
  ApplyHeapEnvironment();
  EXPECT_EQ(HeapCapacity(), 300u * 1024u);
  unsetenv(kHeapEnvironmentVariable);
  // Brings back the default capacity, since applying an unset variable would keep the 300K.
  ResetHeap();
  ApplyHeapEnvironment();
  EXPECT_EQ(HeapCapacity(), kDefaultHeapCapacity);
}

// A claim counts as the heap's blocks do, under the reserve rule, and goes
// back when it ends.
TEST(HeapBudget, ClaimsCountAgainstTheBudget) {
  ResetHeap();
  SetHeapCapacity(20000);
  {
    HeapClaim claim;
    EXPECT_TRUE(claim.Grow(5000));
    EXPECT_TRUE(claim.Grow(4760));  // 20000 - 9760 leaves the reserve of 10240
    // One more byte would leave 10239, below the reserve; the refused call adds nothing to Bytes.
    EXPECT_FALSE(claim.Grow(1));
    EXPECT_EQ(claim.Bytes(), 9760u);
    EXPECT_EQ(LargestFreeBlock(), 10240u);
    EXPECT_EQ(HeapAlloc(10241), nullptr) << "the claim's bytes are in use";
  }
  EXPECT_EQ(HeapInUse(), 0u);
  ResetHeap();
}

}  // namespace
