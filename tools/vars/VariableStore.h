// Reader of an EDK II variable store as OVMF keeps it in its VARS flash file: a firmware volume header, the
// variable store header, then the variables one after another (authenticated or plain headers). The file is
// outside data: every offset and size is checked against the file before it is used, and a damaged store gives
// an error message, never a read past the end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varstore {

using Guid = std::array<uint8_t, 16>;  // as stored: Data1..Data3 little-endian, then Data4

// Variable states (EDK II VAR_*): bits are cleared one by one as a variable moves through its life.
inline constexpr uint8_t kStateHeaderValidOnly = 0x7F;
inline constexpr uint8_t kStateAdded = 0x3F;
inline constexpr uint8_t kStateInDeletedTransition = 0xFE;
inline constexpr uint8_t kStateDeleted = 0xFD;

struct Variable {
  std::u16string Name;
  Guid VendorGuid{};
  uint32_t Attributes = 0;
  std::vector<uint8_t> Data;
  uint8_t State = 0;
  size_t Offset = 0;  // of the variable header in the file
};

struct Store {
  bool Authenticated = false;
  std::vector<Variable> Variables;  // live variables, in store order
  std::string Error;                // empty when the store was read to its end cleanly
};

// Reads the live variables: State VAR_ADDED, or VAR_ADDED while in delete transition when no VAR_ADDED copy of
// the same name and GUID exists (the firmware was interrupted while replacing it). Error is set, and the
// variables read so far are kept, when the headers are damaged.
Store ReadStore(std::span<const uint8_t> File);

std::string FormatGuid(const Guid &Value);                 // XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX
bool ParseGuidText(const std::string &Text, Guid &Value);  // the same form, optional braces
// The name as printable ASCII: other characters (and blanks) as \xNN or \uNNNN, so a line splits on blanks.
std::string PrintableName(const std::u16string &Name);

}  // namespace varstore
