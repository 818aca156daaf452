#include "NodeTestSupport.h"
#include "devicepath/NodeSupport.h"
#include "devicepath/VendorUartNodes.h"
#include "support/Memory.h"

namespace {
using VendorUartNodesTest = PoolTest;

// The SAS device and topology information word, shared with the SAS Ex node.
TEST_F(VendorUartNodesTest, SasInfoIsBuiltFromItsFourParameters) {
  struct Case {
    const char* Text;  // device type, location, connection, drive bay, then what follows
    UINT16 Info;
  } Cases[] = {
      {"NoTopology,External,Expanded,5,rest", 0x0000},
      {"SAS,Internal,Direct,0,rest", 0x0001},
      {"SAS,Internal,Direct,1,rest", 0x0002},
      {"SATA,External,Expanded,0x10,rest", 0x0F72},
      {"SAS,,,,rest", 0x0001},
      {"SAS,3,7,257,rest", 0x00E2},            // location keeps bit 0, connection bits 0-1, bay its low byte
      {"SAS,external,direct,0,rest", 0x0001},  // keywords are case-sensitive
      {"0x1234,External,Expanded,5,rest", 0x1234},
      {"0x12345,,,,rest", 0x2345},
      {"Sas,,,,rest", 0x0000},
  };
  for (const Case& C : Cases) {
    std::u16string Text = U16(C.Text);
    CHAR16* Cursor = Text.data();
    EXPECT_EQ(ParseSasInfo(&Cursor), C.Info) << C.Text;
    EXPECT_EQ(Narrow(Cursor), "rest") << "four parameters are always taken from " << C.Text;
  }
  std::u16string Short = u"SAS";
  CHAR16* Cursor = Short.data();
  EXPECT_EQ(ParseSasInfo(&Cursor), 0x0001);
  EXPECT_EQ(*Cursor, 0);
}

TEST_F(VendorUartNodesTest, SasInfoIsWrittenAsFourFields) {
  struct Case {
    UINT16 Info;
    const char* Text;
  } Cases[] = {
      {0x0000, "NoTopology,0,0,0"},
      {0x0070, "NoTopology,0,0,0"},
      {0x0003, "0x3,0,0,0"},
      {0x0082, "0x82,0,0,0"},
      {0x0001, "SAS,Internal,Direct,0"},
      {0x0002, "SAS,Internal,Direct,0x1"},
      {0x0F72, "SATA,External,Expanded,0x10"},
      {0xFF02, "SAS,Internal,Direct,0x100"},
      {0xFF31, "SATA,External,Direct,0"},  // kind 1 writes no bay
  };
  for (const Case& C : Cases) {
    for (const char16_t* Trailing : {u",", u""}) {
      TextBuffer Buffer{};
      AppendSasInfo(&Buffer, C.Info, Trailing);
      const std::string Expected = std::string(C.Text) + Narrow(Trailing);
      EXPECT_EQ(Narrow(Buffer.Text), Expected) << std::hex << C.Info;
      PoolFree(Buffer.Text);
    }
  }
}

TEST_F(VendorUartNodesTest, SasInfoTextReadsBackToTheSameWord) {
  for (UINT16 Info : {0x0001, 0x0002, 0x0012, 0x0022, 0x0042, 0x0072, 0xFF72, 0x0071, 0x0003, 0x0082, 0x00C1, 0x1234}) {
    TextBuffer Buffer{};
    AppendSasInfo(&Buffer, Info, u"");
    ASSERT_NE(Buffer.Text, nullptr);
    std::u16string Text(Buffer.Text, Buffer.Length);
    PoolFree(Buffer.Text);
    CHAR16* Cursor = Text.data();
    EXPECT_EQ(ParseSasInfo(&Cursor), Info) << Narrow(Text.c_str());
  }
}
}  // namespace
