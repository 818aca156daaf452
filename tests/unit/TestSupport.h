// Shared fixtures and helpers of the unit tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/SimBootServices.h"
#include "platform/host/SimUart.h"
#include "driver/DebugPort.h"

// Every test that touches the pool derives from this: it installs fresh boot services
// and fails the test if a block is left live or a free was wrong.
class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override { SimBootServicesInstall(); }
  void TearDown() override {
    EXPECT_EQ(SimPoolLiveBlocks(), 0u) << "pool blocks leaked";
    EXPECT_TRUE(SimPoolFaults().empty()) << "double, unknown or wrong-type pool operation";
  }
};

// UTF-8 (ASCII in practice) to UCS-2 and back, for readable expectations.
inline std::u16string U16(const std::string& Text) { return std::u16string(Text.begin(), Text.end()); }
inline std::string Narrow(const char16_t* Text) {
  std::string Out;
  for (; Text != nullptr && *Text != 0; ++Text) {
    Out.push_back(*Text < 0x80 ? static_cast<char>(*Text) : '?');
  }
  return Out;
}
