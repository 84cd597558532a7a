// UnicodeSPrint / AsciiSPrint: every format string the drivers use, EDK II's format semantics, and the buffer
// contract (byte sizes, truncation, terminator, nothing written past the end).
#include <Library/PrintLib.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::string Narrow(const std::u16string &Text) {
  std::string Out;
  for (char16_t Char : Text) {
    Out += Char < 0x80 ? static_cast<char>(Char) : '?';
  }
  return Out;
}

struct PrintCase {
  const char *Call;
  std::u16string Expected;
  std::function<UINTN(CHAR16 *, UINTN)> Print;
};

#define PRINT_CASE(Expected, ...) \
  PrintCase { #__VA_ARGS__, Expected, [](CHAR16 *Buffer, UINTN Size) { return UnicodeSPrint(Buffer, Size, __VA_ARGS__); } }

constexpr CHAR16 kFill = 0xBEEF;

// Runs a case in a roomy buffer: the text, the count returned and the terminator must all agree.
void ExpectPrints(const PrintCase &Case) {
  std::vector<CHAR16> Buffer(300, kFill);
  const UINTN Written = Case.Print(Buffer.data(), Buffer.size() * sizeof(CHAR16));
  const std::u16string Got(Buffer.data(), Written);
  EXPECT_EQ(Narrow(Got), Narrow(Case.Expected)) << Case.Call;
  EXPECT_EQ(Got, Case.Expected) << Case.Call;
  EXPECT_EQ(Buffer[Written], 0) << Case.Call;
}

const CHAR16 kConfigHeader[] =
    u"GUID=6e1a9d7f0c2b4f4d8a5b3c2d1e0f9a8b&NAME=0052006500730063007500650053006500740075&PATH=0104140000";

TEST(UnicodeSPrint, FormatsOfTheDrivers) {
  static constexpr const CHAR16 *Name35 = u"BIOS_K07_V1.05.bin                 ";
  const std::vector<PrintCase> Cases = {
      // Settings exchange: config request for the whole buffer.
      PRINT_CASE(std::u16string(kConfigHeader) + u"&OFFSET=0&WIDTH=000000000000000B",
                 u"%s&OFFSET=0&WIDTH=%016LX", kConfigHeader, (UINT64)11),
      PRINT_CASE(u"PATH=01&OFFSET=0&WIDTH=FEDCBA9876543210", u"%s&OFFSET=0&WIDTH=%016LX", u"PATH=01",
                 (UINT64)0xFEDCBA9876543210ULL),
      // Load option names: four upper-case digits.
      PRINT_CASE(u"Boot0000", u"Boot%04X", 0),
      PRINT_CASE(u"Boot001A", u"Boot%04X", 0x1A),
      PRINT_CASE(u"BootFFFF", u"Boot%04X", 0xFFFF),
      // Boot priority prompts.
      PRINT_CASE(u"Boot Priority #1", u"Boot Priority #%d", 1),
      PRINT_CASE(u"Group Boot Count #8", u"Group Boot Count #%d", 8),
      PRINT_CASE(u"Device Boot Priority #15", u"Device Boot Priority #%d", 15),
      // Recovery page: sizes, partition lines, device names.
      PRINT_CASE(u"  1GB", u"%3dGB", 1),
      PRINT_CASE(u" 64GB", u"%3dGB", 64),
      PRINT_CASE(u"1023MB", u"%3dMB", 1023),
      PRINT_CASE(u"Partition 3 (512MB)", u"Partition %d (%3dMB)", 3, 512),
      PRINT_CASE(u"Partition 12 (  1GB)", u"Partition %d (%3dGB)", 12, 1),
      PRINT_CASE(u"Windows      Partition 3     1GB", u"%-10s   Partition %d   %s", u"Windows", 3, u"  1GB"),
      PRINT_CASE(u"Clonezilla Live   Partition 5   200MB", u"%-10s   Partition %d   %s", u"Clonezilla Live", 5,
                 u"200MB"),
      PRINT_CASE(u"nvme0n1p3", u"%s%d", u"nvme0n1p", 3),
      PRINT_CASE(u"sda12", u"%s%d", u"sda", 12),
      // Firmware update: identification lines and the image menu row.
      PRINT_CASE(u"BaseBoardId : K07", u"BaseBoardId : %s", u"K07"),
      PRINT_CASE(u"BuildTime   : 12:30:00", u"BuildTime   : %s", u"12:30:00"),
      PRINT_CASE(u"  1    " + std::u16string(Name35) + u"  2024/01/31    8192(Kb)", u" %2d    %s  %s    %d(Kb)", 1,
                 Name35, u"2024/01/31", (UINTN)8192),
      PRINT_CASE(u" 12    " + std::u16string(Name35) + u"  2024/01/31    16384(Kb)", u" %2d    %s  %s    %d(Kb)", 12,
                 Name35, u"2024/01/31", (UINTN)16384),
  };
  for (const PrintCase &Case : Cases) {
    ExpectPrints(Case);
  }
}

TEST(UnicodeSPrint, NumbersFlagsAndWidths) {
  const std::vector<PrintCase> Cases = {
      PRINT_CASE(u"-5", u"%d", -5),
      PRINT_CASE(u"   -5", u"%5d", -5),
      PRINT_CASE(u"-0005", u"%05d", -5),
      PRINT_CASE(u"-5   |", u"%-5d|", -5),
      PRINT_CASE(u"-005", u"%.3d", -5),
      PRINT_CASE(u"-2147483648", u"%d", (int)0x80000000),
      PRINT_CASE(u"4294967295", u"%u", -1),
      PRINT_CASE(u"-1", u"%Ld", (INT64)-1),
      PRINT_CASE(u"-1", u"%ld", (INT64)-1),
      PRINT_CASE(u"-9223372036854775808", u"%Ld", (INT64)(1ULL << 63)),
      PRINT_CASE(u"18446744073709551615", u"%Lu", MAX_UINT64),
      PRINT_CASE(u"FFFFFFFF", u"%x", -1),  // int-sized without L, digits upper-case as EDK II prints them
      PRINT_CASE(u"FFFFFFFFFFFFFFFF", u"%lx", MAX_UINT64),
      PRINT_CASE(u"   AB", u"%5x", 0xAB),
      PRINT_CASE(u"000AB", u"%5X", 0xAB),
      PRINT_CASE(u"000AB", u"%05x", 0xAB),
      PRINT_CASE(u"AB   |", u"%-5X|", 0xAB),  // left justification wins over zero padding
      PRINT_CASE(u"0", u"%d", 0),
      PRINT_CASE(u"", u"%.0d", 0),
      PRINT_CASE(u"+7", u"%+d", 7),
      PRINT_CASE(u" 7", u"% d", 7),
      PRINT_CASE(u"1,234,567", u"%,d", 1234567),
      PRINT_CASE(u"-1,000", u"%,d", -1000),
      PRINT_CASE(u"999", u"%,d", 999),
      PRINT_CASE(u"    42", u"%*d", (UINTN)6, 42),
      PRINT_CASE(u"42    |", u"%-*d|", (UINTN)6, 42),
      PRINT_CASE(u"00000000DEADBEEF", u"%p", (VOID *)0xDEADBEEF),
      PRINT_CASE(u"100%", u"%d%%", 100),
      PRINT_CASE(u"q", u"%q"),
  };
  for (const PrintCase &Case : Cases) {
    ExpectPrints(Case);
  }
}

TEST(UnicodeSPrint, StringsCharactersAndSpecialTypes) {
  static const EFI_GUID Guid = {0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};
  static const EFI_TIME Time = {2024, 3, 9, 7, 5, 0, 0, 0, 0, 0, 0};
  const std::vector<PrintCase> Cases = {
      PRINT_CASE(u"<null string>", u"%s", (CHAR16 *)nullptr),
      PRINT_CASE(u"<null string>", u"%a", (CHAR8 *)nullptr),
      PRINT_CASE(u"ascii", u"%a", "ascii"),
      PRINT_CASE(u"caf\u00e9", u"%a", "caf\xe9"),  // bytes widen as unsigned
      PRINT_CASE(u"wide \u00c4\u20ac", u"%s", u"wide \u00c4\u20ac"),
      PRINT_CASE(u"abc", u"%.3s", u"abcdef"),
      PRINT_CASE(u"       abc", u"%.10s", u"abc"),  // EDK II also pads a string to its precision
      PRINT_CASE(u"[  abc]", u"[%5s]", u"abc"),
      PRINT_CASE(u"[abc  ]", u"[%-5s]", u"abc"),
      PRINT_CASE(u"[abcdef]", u"[%3s]", u"abcdef"),  // width never cuts
      PRINT_CASE(u"[]", u"[%s]", u""),
      PRINT_CASE(u"A", u"%c", (UINTN)u'A'),
      PRINT_CASE(u"\u20ac", u"%c", (UINTN)0x20AC),
      PRINT_CASE(u"8BE4DF61-93CA-11D2-AA0D-00E098032B8C", u"%g", &Guid),
      PRINT_CASE(u"<null guid>", u"%g", (EFI_GUID *)nullptr),
      PRINT_CASE(u"Success", u"%r", EFI_SUCCESS),
      PRINT_CASE(u"Not Found", u"%r", EFI_NOT_FOUND),
      PRINT_CASE(u"Buffer Too Small", u"%r", EFI_BUFFER_TOO_SMALL),
      PRINT_CASE(u"Warning Buffer Too Small", u"%r", EFI_WARN_BUFFER_TOO_SMALL),
      PRINT_CASE(u"80000000000000FF", u"%r", ENCODE_ERROR(0xFF)),
      PRINT_CASE(u"03/09/2024  07:05", u"%t", &Time),
      PRINT_CASE(u"line\r\nnext\r\n", u"line\nnext\r\n"),
      PRINT_CASE(u"a\r\nb", u"a\n\rb"),
      PRINT_CASE(u"a\rb", u"a\rb"),
      PRINT_CASE(u"end", u"end%"),   // a format that ends inside a field prints nothing for it
      PRINT_CASE(u"end", u"end%-0"),
  };
  for (const PrintCase &Case : Cases) {
    ExpectPrints(Case);
  }
}

// The buffer size is in bytes; the text is cut to what fits with its terminator and nothing after it is touched.
TEST(UnicodeSPrint, TruncatesWithinTheBufferSizeInBytes) {
  struct SizeCase {
    UINTN Bytes;
    std::u16string Expected;
  };
  const SizeCase Cases[] = {
      {2, u""}, {3, u""}, {4, u"B"}, {8, u"Boo"}, {9, u"Boo"}, {18, u"Boot001A"}, {20, u"Boot001A"},
  };
  for (const SizeCase &Case : Cases) {
    std::vector<CHAR16> Buffer(16, kFill);
    const UINTN Written = UnicodeSPrint(Buffer.data(), Case.Bytes, u"Boot%04X", 0x1A);
    EXPECT_EQ(std::u16string(Buffer.data(), Written), Case.Expected) << Case.Bytes << " bytes";
    EXPECT_EQ(Buffer[Written], 0);
    for (UINTN Index = Case.Bytes / sizeof(CHAR16); Index < Buffer.size(); Index++) {
      EXPECT_EQ(Buffer[Index], kFill) << "written past " << Case.Bytes << " bytes at " << Index;
    }
  }
}

TEST(UnicodeSPrint, WritesNothingWithoutRoomForTheTerminator) {
  CHAR16 Buffer[2] = {kFill, kFill};
  EXPECT_EQ(UnicodeSPrint(Buffer, 0, u"abc"), 0u);
  EXPECT_EQ(UnicodeSPrint(Buffer, 1, u"abc"), 0u);
  EXPECT_EQ(Buffer[0], kFill);
  EXPECT_EQ(UnicodeSPrint(nullptr, 100, u"abc"), 0u);
}

TEST(UnicodeSPrint, CutsFieldsThatDoNotFit) {
  // A device name in 16 CHAR16: 15 characters and the terminator.
  CHAR16 Name[16];
  EXPECT_EQ(UnicodeSPrint(Name, sizeof(Name), u"%s%d", u"nvme0n1p", 4095), 12u);
  EXPECT_EQ(std::u16string(Name), u"nvme0n1p4095");
  EXPECT_EQ(UnicodeSPrint(Name, sizeof(Name), u"%s%d", u"nvme0n1p", 2147483647), 15u);
  EXPECT_EQ(std::u16string(Name), u"nvme0n1p2147483");

  // A partition option in 40 CHAR16 with a label of 47 characters.
  CHAR16 Option[40];
  const CHAR16 *Label = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstu";
  EXPECT_EQ(UnicodeSPrint(Option, sizeof(Option), u"%-10s   Partition %d   %s", Label, 3, u"  1GB"), 39u);
  EXPECT_EQ(std::u16string(Option), std::u16string(Label).substr(0, 39));

  // An identification line in 100 bytes: at most 49 characters.
  CHAR16 Line[50];
  const UINTN Written = UnicodeSPrint(Line, 100, u"ProductName : %s", u"A product name that is far too long for one line");
  EXPECT_EQ(Written, 49u);
  EXPECT_EQ(std::u16string(Line), std::u16string(u"ProductName : A product name that is far too long for one line").substr(0, 49));

  // Padding stops at the end of the buffer too.
  CHAR16 Small[4];
  EXPECT_EQ(UnicodeSPrint(Small, sizeof(Small), u"%100d", 1), 3u);
  EXPECT_EQ(std::u16string(Small), u"   ");
}

TEST(UnicodeSPrint, ConfigRequestFitsItsComputedBuffer) {
  // The settings exchange allocates (header length + 33) CHAR16 for "%s&OFFSET=0&WIDTH=%016LX".
  const UINTN HeaderLength = std::char_traits<char16_t>::length(kConfigHeader);
  std::vector<CHAR16> Request(HeaderLength + 33 + 1, kFill);
  const UINTN Written =
      UnicodeSPrint(Request.data(), (HeaderLength + 33) * sizeof(CHAR16), u"%s&OFFSET=0&WIDTH=%016LX", kConfigHeader, (UINT64)0x1F);
  EXPECT_EQ(Written, HeaderLength + 32);
  EXPECT_EQ(std::u16string(Request.data()).substr(HeaderLength), u"&OFFSET=0&WIDTH=000000000000001F");
  EXPECT_EQ(Request[HeaderLength + 33], kFill);
}

UINTN EFIAPI ForwardVaList(CHAR16 *Buffer, UINTN Size, const CHAR16 *Format, ...) {
  VA_LIST Marker;
  VA_START(Marker, Format);
  const UINTN Written = UnicodeVSPrint(Buffer, Size, Format, Marker);
  VA_END(Marker);
  return Written;
}

TEST(UnicodeVSPrint, TakesTheArgumentsOfAnEfiapiCaller) {
  CHAR16 Buffer[64];
  EXPECT_EQ(ForwardVaList(Buffer, sizeof(Buffer), u"%a-%s-%d-%lX-%c", "a", u"b", -3, (UINT64)0xABCDEF012ULL, (UINTN)'z'),
            18u);
  EXPECT_EQ(std::u16string(Buffer), u"a-b--3-ABCDEF012-z");
}

TEST(AsciiSPrint, FormatsIntoBytes) {
  CHAR8 Buffer[32];
  EXPECT_EQ(AsciiSPrint(Buffer, sizeof(Buffer), "%a=%s;%3d|%-4X|", "KEY", u"wide", 7, 0xF), 18u);
  EXPECT_STREQ(Buffer, "KEY=wide;  7|F   |");
  // The size is in bytes: 6 bytes hold 5 characters.
  EXPECT_EQ(AsciiSPrint(Buffer, 6, "%a", "123456789"), 5u);
  EXPECT_STREQ(Buffer, "12345");
}

TEST(MixedFormats, AsciiFormatToUnicodeAndBack) {
  CHAR16 Wide[16];
  EXPECT_EQ(UnicodeSPrintAsciiFormat(Wide, sizeof(Wide), "Boot%04X", 0x2001), 8u);
  EXPECT_EQ(std::u16string(Wide), u"Boot2001");
  CHAR8 Narrow[16];
  EXPECT_EQ(AsciiSPrintUnicodeFormat(Narrow, sizeof(Narrow), u"%s%d", u"sda", 2), 4u);
  EXPECT_STREQ(Narrow, "sda2");
}

}  // namespace
