// The shim's report: machine-readable lines on a channel apart from the console. On the virtual board that
// channel is QEMU's ISA debug console (I/O port 0x402), which the runner saves to a file; OVMF itself writes
// nothing there. Every line is "<command> <key>=<value> ..." so the tests can pick values out with a pattern.
//
// On a real board there is no such port: a board's platform code would log to its own debug UART instead.
#pragma once
#include <uefi/Uefi.h>

// Builds one report line and writes it when it is ended. Lines longer than the buffer are cut, never overrun.
class ReportLine {
 public:
  explicit ReportLine(const CHAR8 *Command);
  ReportLine &Text(const CHAR8 *Text);
  ReportLine &Text(const CHAR8 *Text, UINTN Length);
  ReportLine &Wide(const CHAR16 *Text);            // CHAR16 text, non-ASCII shown as '?'
  ReportLine &Hex(UINT64 Value);                   // 0x...
  ReportLine &Decimal(UINT64 Value);
  ReportLine &Status(EFI_STATUS Status) { return Hex(Status); }
  ReportLine &Guid(const EFI_GUID &Guid);          // XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX
  ReportLine &Bytes(const VOID *Data, UINTN Size); // two hex digits per byte, no separator
  // Writes the line and a newline to the report channel and, for a person watching, to the console.
  VOID End();

 private:
  VOID Put(CHAR8 Character);
  CHAR8 mBuffer[1024];
  UINTN mLength = 0;
};

// The last line ended (cut to 120 characters), for the menu to show the result of what the person chose.
const CHAR8 *LastReportLine();

// Writes raw bytes to the report channel.
VOID ReportWriteBytes(const CHAR8 *Text, UINTN Length);
