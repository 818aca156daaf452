// What encode tells the user, through the built binary: a warning for each node text
// that does not carry what was written, the same as an error under --strict, silence
// for a value written another way; the forms other tools write; keyword hints.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "ToolTestSupport.h"

namespace devpath_test {
namespace {

struct LossyRow {
  const char* Text;
  std::vector<std::string> Warnings;  // without "devpath: warning: "
};

TEST(EncodeWarningTest, LossyTextsWarnAndStrictRefusesThem) {
  const LossyRow Rows[] = {
      // Parameters that do not convert.
      {"HD(1,GPT,not-a-guid,0x800,0x100000)",
       {"node 1 (HD): parameter 3 \"not-a-guid\" does not convert (reads back as "
        "\"00000000-0000-0000-0000-000000000000\")"}},
      {"IPv4(300.1.1.1)", {"node 1 (IPv4): parameter 1 \"300.1.1.1\" does not convert (reads back as \"0.0.0.0\")"}},
      {"IPv6(fe80::zz)",
       {"node 1 (IPv6): parameter 1 \"fe80::zz\" does not convert (reads back as "
        "\"FE80:0000:0000:0000:0000:0000:0000:0000\")"}},
      {"Dns(::ffff:1.2.3)",
       {"node 1 (Dns): parameter 1 \"::ffff:1.2.3\" does not convert (reads back as "
        "\"0000:0000:0000:0000:0000:0000:0000:0000\")"}},
      {"NVMe(0x1,100-2-3-4-5-6-7-8)",
       {"node 1 (NVMe): parameter 2 \"100-2-3-4-5-6-7-8\" does not convert (reads back as "
        "\"00-02-03-04-05-06-07-08\")"}},
      {"Pci(abc,0x2)", {"node 1 (Pci): parameter 1 \"abc\" does not convert (reads back as \"0x0\")"}},
      {"Pci(12abc,2)", {"node 1 (Pci): parameter 1 \"12abc\" does not convert (reads back as \"0xC\")"}},
      {"MAC(52:54:00:12:34:56)",
       {"node 1 (MAC): parameter 1 \"52:54:00:12:34:56\" does not convert (reads back as \"000000000000\")"}},
      {"Msg(0x1,12G4)", {"node 1 (Msg): parameter 2 \"12G4\" does not convert (reads back as \"0000\")"}},
      {"HD(1,0,0x1234,0x800,0x1000)", {"node 1 (HD): parameter 3 \"0x1234\" does not convert (reads back as \"0\")"}},
      // Numbers that do not fit their field.
      {"Pci(0x1FF,0x2)", {"node 1 (Pci): parameter 1 \"0x1FF\" does not fit its field (reads back as \"0xFF\")"}},
      {"Pci(0x1F,256)", {"node 1 (Pci): parameter 2 \"256\" does not fit its field (reads back as \"0x0\")"}},
      {"Ctrl(0x1FFFFFFFF)",
       {"node 1 (Ctrl): parameter 1 \"0x1FFFFFFFF\" does not fit its field (reads back as \"0xFFFFFFFF\")"}},
      // ... also where what is left reads like the start of the text, or past 64 bits.
      {"Pci(0xFFF,0x2)", {"node 1 (Pci): parameter 1 \"0xFFF\" does not fit its field (reads back as \"0xFF\")"}},
      {"Pci(99999999999999999999999,0x2)",
       {"node 1 (Pci): parameter 1 \"99999999999999999999999\" does not fit its field (reads back as \"0xFF\")"}},
      // Numbers where the text reads back as a word: a field that keeps only some of
      // the number's bits, and one that reads words only.
      {"Ata(0x100,Master,0x0)",
       {"node 1 (Ata): parameter 1 \"0x100\" does not fit its field (reads back as \"Primary\")"}},
      {"IPv4(192.168.0.1,0x10006)",
       {"node 1 (IPv4): parameter 2 \"0x10006\" does not fit its field (reads back as \"TCP\")"}},
      {"SAS(0x1,0x2,0x3,SATA,3,Direct,0)",
       {"node 1 (SAS): parameter 5 \"3\" does not fit its field (reads back as \"External\")"}},
      {"BBS(65541,x)", {"node 1 (BBS): parameter 1 \"65541\" does not fit its field (reads back as \"USB\")"}},
      {"UartFlowCtrl(1)", {"node 1 (UartFlowCtrl): parameter 1 \"1\" does not convert (reads back as \"None\")"}},
      {"IPv4(192.168.0.1,TCP,1)", {"node 1 (IPv4): parameter 3 \"1\" does not convert (reads back as \"DHCP\")"}},
      {"iSCSI(iqn.x,0x1,0x1,None,None,None,0)",
       {"node 1 (iSCSI): parameter 7 \"0\" does not convert (reads back as \"reserved\")"}},
      // Nodes that read back under another keyword: their numbers are checked alone.
      {"Acpi(PNP0A03,0x100000000)",
       {"node 1 (Acpi): parameter 2 \"0x100000000\" does not fit its field (the node reads back as "
        "\"PciRoot(0x0)\")"}},
      {"Acpi(PNP0A03,0,5)", {"node 1 (Acpi): parameter 3 \"5\" is not read (the node reads back as \"PciRoot(0x0)\")"}},
      {"UsbClass(0x1,0x2,0x103,0x4,0x5)",
       {"node 1 (UsbClass): parameter 3 \"0x103\" does not fit its field (the node reads back as "
        "\"UsbHID(0x1,0x2,0x4,0x5)\")"}},
      {"Path(0x1,0x5,0xB)",
       {"node 1 (Path): parameter 3 \"0xB\" is not read (the node reads back as \"HardwarePath(0x5,00)\")"}},
      // Texts cut at a field limit or at a comma, and ignored parameters.
      {"Wi-Fi(abcdefghijklmnopqrstuvwxyz0123456789)",
       {"node 1 (Wi-Fi): parameter 1 \"abcdefghijklmnopqrstuvwxyz0123456789\" is cut to 32 characters (reads back "
        "as \"abcdefghijklmnopqrstuvwxyz012345\")"}},
      {"Msg(0x1,123)", {"node 1 (Msg): parameter 2 \"123\" is cut to 2 characters (reads back as \"12\")"}},
      {"Uri(http://x/?a=1,b=2)", {"node 1 (Uri): parameter 2 \"b=2\" is ignored (every ',' ends a parameter)"}},
      {"Pci(0x1F,0x2,0x3)", {"node 1 (Pci): parameter 3 \"0x3\" is ignored (every ',' ends a parameter)"}},
      {"VenPcAnsi(x)", {"node 1 (VenPcAnsi): parameter 1 \"x\" is ignored"}},
      // Empty nodes from separators, and a file path written with '/'.
      {"/Pci(0x1F,0x2)", {"node 1 (file path): empty node from a leading '/'"}},
      {"Pci(0x1F,0x2)/", {"node 2 (file path): empty node from a trailing '/'"}},
      {"Pci(0x1F,0x2)//Pci(0x1F,0x2)", {"node 2 (file path): empty node from a doubled '/'"}},
      {"Pci(0x1F,0x2),/Pci(0x1F,0x2)", {"node 2 (file path): empty node from a leading '/'"}},
      {"HD(1,MBR,0x1234,0x800,0x1000)/EFI/BOOT/BOOTX64.EFI",
       {"node 2 (file path): a file path written with '/' separators is one node per part; a file path node "
        "separates its directories with '\\' (\\EFI\\BOOT\\BOOTX64.EFI)"}},
      // Several in one path, each named by its node.
      {"PciRoot(0x0)/Pci(0x1FF,0x2)/Pci(0x1,0x2,0x3)",
       {"node 2 (Pci): parameter 1 \"0x1FF\" does not fit its field (reads back as \"0xFF\")",
        "node 3 (Pci): parameter 3 \"0x3\" is ignored (every ',' ends a parameter)"}},
      // A long parameter is shown cut.
      {"Pci(0x1F,0x2,"
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa)",
       {"node 1 (Pci): parameter 3 \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"... is ignored "
        "(every ',' ends a parameter)"}},
  };
  for (const LossyRow& Row : Rows) {
    std::string Warned, Refused;
    for (const std::string& Warning : Row.Warnings) {
      Warned += "devpath: warning: " + Warning + "\n";
      Refused += "devpath: error: " + Warning + "\n";
    }
    ToolRun Run = RunTool({"encode", Row.Text});
    EXPECT_EQ(Run.Status, 0) << Row.Text;
    EXPECT_NE(Run.Out, "") << Row.Text;
    EXPECT_EQ(Run.Err, Warned) << Row.Text;
    Run = RunTool({"encode", "--strict", Row.Text});
    EXPECT_EQ(Run.Status, 1) << Row.Text;
    EXPECT_EQ(Run.Out, "") << Row.Text;
    EXPECT_EQ(Run.Err, Refused) << Row.Text;
  }
}

// A node is built again to check its numbers only from its first 16 parameters, which
// no parser but those of lists reads past: a text of many parameters costs a few
// parses, not one per parameter.
TEST(EncodeWarningTest, NumbersAreCheckedInTheFirstSixteenParameters) {
  std::string Text = "Acpi(PNP0A03,0";
  std::string Warned;
  for (int Number = 3; Number <= 40; ++Number) {
    Text += ",7";
    if (Number <= 16) {
      Warned += "devpath: warning: node 1 (Acpi): parameter " + std::to_string(Number) +
                " \"7\" is not read (the node reads back as \"PciRoot(0x0)\")\n";
    }
  }
  const ToolRun Run = RunTool({"encode", Text + ")"});
  EXPECT_EQ(Run.Status, 0);
  EXPECT_EQ(Run.Err, Warned);
  // A list past 16 entries, read back whole, is silent.
  std::string Entries = "1.2.3.4";
  for (int Entry = 2; Entry <= 20; ++Entry) Entries += ",10.0.0." + std::to_string(Entry);
  EXPECT_EQ(RunTool({"encode", "--strict", "Dns(" + Entries + ")"}).Err, "");
}

TEST(EncodeWarningTest, StrictWritesNoFile) {
  const std::string File = ::testing::TempDir() + "devpath-strict-" + std::to_string(getpid()) + ".bin";
  WriteFile(File, "previous");
  const ToolRun Run = RunTool({"encode", "--strict", "--output", File, "Pci(0x1FF,0x2)"});
  EXPECT_EQ(Run.Status, 1);
  EXPECT_EQ(ReadFile(File), "previous");
  std::remove(File.c_str());
}

// The same value written another way: no warning, even with --strict, and the bytes of
// the way decode writes it.
TEST(EncodeWarningTest, OtherSpellingsOfTheSameValueAreSilent) {
  const std::pair<const char*, const char*> Rows[] = {
      {"PciRoot(0)/Pci(31,2)", "PciRoot(0x0)/Pci(0x1F,0x2)"},
      {"Pci(0x1f,0X02)", "Pci(0x1F,0x2)"},
      {"Pci(0x001F,00002)", "Pci(0x1F,0x2)"},
      {"Pci( 0x1F , 2 )", "Pci(0x1F,0x2)"},
      {"Sata(0,65535,0)", "Sata(0x0,0xFFFF,0x0)"},
      {"Sata(0x0)", "Sata(0x0,0xFFFF,0x0)"},
      {"Sata(0x0,,)", "Sata(0x0,0xFFFF,0x0)"},
      {"HD(1,GPT,6a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d,2048,1048576)",
       "HD(1,GPT,6A1F2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D,0x800,0x100000)"},
      {"HD(2,MBR,0x1234,0x800,0x1000)", "HD(2,MBR,0x00001234,0x800,0x1000)"},
      {"IPv6(fe80::1)",
       "IPv6(FE80:0000:0000:0000:0000:0000:0000:0001,0x0,StatefulAutoConfigure,0000:0000:0000:0000:0000:0000:0000:0000,"
       "0x0,0000:0000:0000:0000:0000:0000:0000:0000)"},
      {"IPv4(192.168.000.001,TCP)", "IPv4(192.168.0.1,TCP,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)"},
      {"Dns(::ffff:192.168.0.1,1:2:3:4:5:6:7.8.9.10)",
       "Dns(0000:0000:0000:0000:0000:FFFF:C0A8:0001,0001:0002:0003:0004:0005:0006:0708:090A)"},
      {"MAC(525400abcdef,1)", "MAC(525400ABCDEF,0x1)"},
      {"NVMe(1,a1-b2-c3-d4-e5-f6-7-008)", "NVMe(0x1,A1-B2-C3-D4-E5-F6-07-08)"},
      {"Ata(0,0,0)", "Ata(Primary,Master,0x0)"},
      {"Ata(1,0x1,0)", "Ata(Secondary,Slave,0x0)"},
      {"Acpi(PNP0A03,1)", "PciRoot(0x1)"},
      {"UsbClass(1,2,3,4,5)", "UsbHID(0x1,0x2,0x4,0x5)"},
      {"Path(1,1,021f)", "Pci(0x1F,0x2)"},
      {"Uart(115200,8,1,1)", "Uart(115200,8,N,1)"},
      {"BBS(5,x)", "BBS(USB,x,0x0)"},
      {"SAS(0x1,0x2,0x3,SATA,1,1,0)", "SAS(0x1,0x2,0x3,SATA,External,Expanded,0,0x0)"},
      {"UsbWwid(0x1,0x2,0x3,ABC)", "UsbWwid(0x1,0x2,0x3,\"ABC\")"},
      {"Uart(115200,8,N,1)", "Uart(115200,8,N,1)"},
  };
  for (const auto& [Variant, Standard] : Rows) {
    const ToolRun Run = RunTool({"encode", "--strict", Variant});
    EXPECT_EQ(Run.Status, 0) << Variant;
    EXPECT_EQ(Run.Err, "") << Variant;
    EXPECT_EQ(Run.Out, RunTool({"encode", Standard}).Out) << Variant;
  }
}

// Every text decode writes for the node corpus encodes under --strict without a word.
TEST(EncodeWarningTest, DecodedTextsAreSilentUnderStrict) {
  std::ifstream File(NODE_CORPUS_PATH);
  std::string Input;
  size_t Count = 0;
  for (std::string Line; std::getline(File, Line);) {
    if (Line.empty() || Line[0] == '#') continue;
    Input += Line + "\n";
    ++Count;
  }
  ASSERT_GT(Count, 80u);
  const ToolRun Run = RunTool({"encode", "--strict", "-"}, Input);
  EXPECT_EQ(Run.Status, 0);
  EXPECT_EQ(Run.Err, "");
  EXPECT_EQ(static_cast<size_t>(std::count(Run.Out.begin(), Run.Out.end(), '\n')), Count);
}

// Texts shaped like those of OS boot tools (invented values): the same bytes as the
// standard form, which is what decode writes back.
TEST(EncodeWarningTest, OtherToolsTextsReadAsTheStandardForms) {
  const std::pair<const char*, const char*> Rows[] = {
      {"HD(1,GPT,0b5d3c2a-1f4e-4d6c-9a8b-7e6f5d4c3b2a,0x800,0x100000)/File(\\EFI\\debian\\shimx64.efi)",
       "HD(1,GPT,0B5D3C2A-1F4E-4D6C-9A8B-7E6F5D4C3B2A,0x800,0x100000)/\\EFI\\debian\\shimx64.efi"},
      {"PciRoot(0x0)/Pci(0x1d,0x0)/Pci(0x0,0x0)/NVMe(0x1,a1-b2-c3-d4-e5-f6-07-08)/"
       "HD(1,GPT,0b5d3c2a-1f4e-4d6c-9a8b-7e6f5d4c3b2a,0x800,0x100000)/File(\\EFI\\BOOT\\BOOTX64.EFI)",
       "PciRoot(0x0)/Pci(0x1D,0x0)/Pci(0x0,0x0)/NVMe(0x1,A1-B2-C3-D4-E5-F6-07-08)/"
       "HD(1,GPT,0B5D3C2A-1F4E-4D6C-9A8B-7E6F5D4C3B2A,0x800,0x100000)/\\EFI\\BOOT\\BOOTX64.EFI"},
      {"FvVol(2e4d6c8b-0a1f-4e3d-8b2c-7d6e5f4a3b2c)/FvFile(5a6b7c8d-1e2f-4a3b-9c4d-5e6f708192a3)",
       "Fv(2E4D6C8B-0A1F-4E3D-8B2C-7D6E5F4A3B2C)/FvFile(5A6B7C8D-1E2F-4A3B-9C4D-5E6F708192A3)"},
      {"PciRoot(0)/Pci(2,0)/MAC(525400abcdef,1)/IPv4(0.0.0.0,0,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)",
       "PciRoot(0x0)/Pci(0x2,0x0)/MAC(525400ABCDEF,0x1)/IPv4(0.0.0.0,0x0,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)"},
      {"PciRoot(0x0)/Pci(0x1f,0x2)/Sata(0,65535,0)/CDROM(0,0x10,0x20)",
       "PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)/CDROM(0x0,0x10,0x20)"},
      {"File(\\EFI\\BOOT\\BOOTX64.EFI)", "\\EFI\\BOOT\\BOOTX64.EFI"},
      {"File()", ""},
  };
  for (const auto& [Theirs, Standard] : Rows) {
    const ToolRun Run = RunTool({"encode", "--strict", Theirs});
    EXPECT_EQ(Run.Status, 0) << Theirs;
    EXPECT_EQ(Run.Err, "") << Theirs;
    const std::string Bytes = Run.Out.substr(0, Run.Out.find('\n'));
    if (*Standard != '\0') EXPECT_EQ(Run.Out, RunTool({"encode", Standard}).Out) << Theirs;
    EXPECT_EQ(RunTool({"decode", Bytes}).Out, std::string(Standard) + "\n") << Theirs;
  }
  // File(PATH) holds PATH whole, separators and all, where a bare file path cannot.
  EXPECT_EQ(RunTool({"encode", "File(a/b,c)"}).Out, "0404100061002f0062002c00630000007fff0400\n");
}

TEST(EncodeWarningTest, KeywordsInAnotherCaseGetAHint) {
  const std::pair<const char*, const char*> Rows[] = {
      {"pci(0x1F,0x2)", "unknown keyword \"pci\" at column 1; did you mean \"Pci\"?"},
      {"PciRoot(0x0)/PCI(0x1F,0x2)", "unknown keyword \"PCI\" at column 14; did you mean \"Pci\"?"},
      {"file(\\EFI)", "unknown keyword \"file\" at column 1; did you mean \"File\"?"},
      {"fvvol(2e4d6c8b-0a1f-4e3d-8b2c-7d6e5f4a3b2c)", "unknown keyword \"fvvol\" at column 1; did you mean \"FvVol\"?"},
      {"Pcx(0x1F,0x2)", "unknown keyword \"Pcx\" at column 1"},
      {"\xC3\xA9/Pcx(1)", "unknown keyword \"Pcx\" at column 3"},
      {"\xF0\x9F\x98\x80/Pcx(1)", "unknown keyword \"Pcx\" at column 3"},
  };
  for (const auto& [Text, Message] : Rows) {
    const ToolRun Run = RunTool({"encode", Text});
    EXPECT_EQ(Run.Status, 1) << Text;
    EXPECT_EQ(Run.Err, "devpath: error: " + std::string(Message) + "\n") << Text;
  }
}

}  // namespace
}  // namespace devpath_test
