// PrintLib's formatting engine. One pass over the format: plain characters are copied (with "\n" written as
// "\r\n"), each %-field is parsed into flags, width and precision, its argument is rendered as a text body, and
// the body is laid out with its sign, zero or blank padding and justification. Output stops at the end of the
// buffer, always leaving room for the terminator.
#include "PrintCore.h"

namespace {

enum FieldFlag : UINT32 {
  kLeftJustify = 1 << 0,
  kPrefixZero = 1 << 1,
  kPadToWidth = 1 << 2,
  kHasPrecision = 1 << 3,
  kLongType = 1 << 4,
  kComma = 1 << 5,
  kPrefixSign = 1 << 6,
  kPrefixBlank = 1 << 7,
};

// Widths and precisions beyond this cannot be meant; capping keeps the arithmetic far from overflow.
constexpr UINTN kMaxFieldSize = 0x100000;

// A character's code as an unsigned value (CHAR8 is signed).
UINT32 Code(CHAR8 Char) { return static_cast<UINT8>(Char); }
UINT32 Code(CHAR16 Char) { return Char; }

struct FieldFormat {
  UINT32 Flags = 0;
  UINTN Width = 0;
  UINTN Precision = 0;
};

template <typename OutChar>
class OutputBuffer {
 public:
  OutputBuffer(OutChar *Buffer, UINTN Count) : mStart(Buffer), mCursor(Buffer), mLast(Buffer + Count - 1) {}

  bool IsFull() const { return mCursor >= mLast; }

  void Put(UINT32 Char) {
    if (mCursor < mLast) {
      *mCursor++ = static_cast<OutChar>(Char);
    }
  }

  void Repeat(UINT32 Char, UINTN Count) {
    for (; Count > 0 && mCursor < mLast; Count--) {
      *mCursor++ = static_cast<OutChar>(Char);
    }
  }

  UINTN Finish() {
    *mCursor = 0;
    return static_cast<UINTN>(mCursor - mStart);
  }

 private:
  OutChar *mStart;
  OutChar *mCursor;
  OutChar *mLast;  // the terminator's place
};

// The rendered text of one argument: CHAR8 or CHAR16 characters.
struct Body {
  const CHAR8 *Narrow = nullptr;
  const CHAR16 *Wide = nullptr;
  UINTN Length = 0;

  UINT32 At(UINTN Index) const {
    return Wide != nullptr ? static_cast<UINT32>(Wide[Index]) : static_cast<UINT8>(Narrow[Index]);
  }
};

// A field as it is laid out: Prefix (sign or blank, 0 for none), then the body; MinChars is the least number of
// characters that prefix, zero/blank fill and body take together (the precision as EDK II counts it).
struct Layout {
  CHAR8 Prefix = 0;
  bool ZeroFill = false;
  UINTN MinChars = 0;
};

template <typename OutChar>
void EmitField(OutputBuffer<OutChar> &Out, const FieldFormat &Field, const Layout &Shape, const Body &Text) {
  const UINTN Count = Text.Length + (Shape.Prefix != 0 ? 1 : 0);
  const UINTN MinChars = Shape.MinChars > Count ? Shape.MinChars : Count;
  const bool Pad = (Field.Flags & kPadToWidth) != 0 && Field.Width > MinChars;
  const bool Left = (Field.Flags & kLeftJustify) != 0;
  if (Pad && !Left) {
    Out.Repeat(' ', Field.Width - MinChars);
  }
  if (Shape.ZeroFill) {
    if (Shape.Prefix != 0) {
      Out.Put(static_cast<UINT8>(Shape.Prefix));
    }
    Out.Repeat('0', MinChars - Count);
  } else {
    Out.Repeat(' ', MinChars - Count);
    if (Shape.Prefix != 0) {
      Out.Put(static_cast<UINT8>(Shape.Prefix));
    }
  }
  for (UINTN Index = 0; Index < Text.Length && !Out.IsFull(); Index++) {
    Out.Put(Text.At(Index));
  }
  if (Pad && Left) {
    Out.Repeat(' ', Field.Width - MinChars);
  }
}

constexpr CHAR8 mHexDigits[] = "0123456789ABCDEF";

// Digits of Value in Radix, most significant first, with a ',' between groups of three when Comma is set.
// Returns the number of characters; Text holds at least 32 characters.
UINTN RenderDigits(CHAR8 *Text, UINT64 Value, UINT32 Radix, bool Comma) {
  CHAR8 Reversed[24];
  UINTN Count = 0;
  do {
    Reversed[Count++] = mHexDigits[Value % Radix];
    Value /= Radix;
  } while (Value != 0);
  UINTN Length = 0;
  for (UINTN Index = Count; Index > 0; Index--) {
    Text[Length++] = Reversed[Index - 1];
    if (Comma && Index > 1 && (Index - 1) % 3 == 0) {
      Text[Length++] = ',';
    }
  }
  return Length;
}

// Appends Value as exactly Digits hexadecimal digits (or decimal with Radix 10, zero-padded).
UINTN AppendFixed(CHAR8 *Text, UINTN At, UINT64 Value, UINT32 Radix, UINTN Digits) {
  for (UINTN Index = Digits; Index > 0; Index--) {
    Text[At + Index - 1] = mHexDigits[Value % Radix];
    Value /= Radix;
  }
  return At + Digits;
}

// GUID as registry-format text, upper-case: 36 characters.
UINTN RenderGuid(CHAR8 *Text, const EFI_GUID &Guid) {
  UINTN At = AppendFixed(Text, 0, Guid.Data1, 16, 8);
  Text[At++] = '-';
  At = AppendFixed(Text, At, Guid.Data2, 16, 4);
  Text[At++] = '-';
  At = AppendFixed(Text, At, Guid.Data3, 16, 4);
  Text[At++] = '-';
  for (UINTN Index = 0; Index < 8; Index++) {
    if (Index == 2) {
      Text[At++] = '-';
    }
    At = AppendFixed(Text, At, Guid.Data4[Index], 16, 2);
  }
  return At;
}

// "mm/dd/yyyy  hh:mm", as EDK II's %t.
UINTN RenderTime(CHAR8 *Text, const EFI_TIME &Time) {
  UINTN At = AppendFixed(Text, 0, Time.Month, 10, 2);
  Text[At++] = '/';
  At = AppendFixed(Text, At, Time.Day, 10, 2);
  Text[At++] = '/';
  At = AppendFixed(Text, At, Time.Year, 10, 4);
  Text[At++] = ' ';
  Text[At++] = ' ';
  At = AppendFixed(Text, At, Time.Hour, 10, 2);
  Text[At++] = ':';
  return AppendFixed(Text, At, Time.Minute, 10, 2);
}

UINTN CountOf(const CHAR8 *String, UINTN Limit) {
  UINTN Count = 0;
  while (Count < Limit && String[Count] != 0) {
    Count++;
  }
  return Count;
}

UINTN CountOf(const CHAR16 *String, UINTN Limit) {
  UINTN Count = 0;
  while (Count < Limit && String[Count] != 0) {
    Count++;
  }
  return Count;
}

// Strings (%s %a %g %r %t, and a lone character): the precision, when given, limits the characters printed and
// is also the least number of characters, filled with blanks, as EDK II lays them out.
template <typename OutChar>
void EmitString(OutputBuffer<OutChar> &Out, const FieldFormat &Field, Body Text, bool Terminated) {
  const bool HasPrecision = (Field.Flags & kHasPrecision) != 0;
  const UINTN Limit = HasPrecision ? Field.Precision : MAX_UINTN;
  if (Terminated) {
    Text.Length = Text.Wide != nullptr ? CountOf(Text.Wide, Limit) : CountOf(Text.Narrow, Limit);
  } else if (Text.Length > Limit) {
    Text.Length = Limit;
  }
  Layout Shape;
  Shape.MinChars = HasPrecision ? Field.Precision : 0;
  EmitField(Out, Field, Shape, Text);
}

// Numbers (%d %i %u %x %X %p): without 'L' the argument is int-sized.
template <typename OutChar>
void EmitNumber(OutputBuffer<OutChar> &Out, FieldFormat Field, UINT32 Type, VA_LIST *Marker) {
  const bool Hex = Type == 'x' || Type == 'X' || Type == 'p';
  const bool Signed = Type == 'd' || Type == 'i';
  UINT64 Bits;
  if (Type == 'p') {
    Bits = reinterpret_cast<UINTN>(VA_ARG(*Marker, VOID *));
  } else if ((Field.Flags & kLongType) != 0) {
    Bits = VA_ARG(*Marker, UINT64);
  } else if (Signed) {
    Bits = static_cast<UINT64>(static_cast<INT64>(VA_ARG(*Marker, int)));
  } else {
    Bits = VA_ARG(*Marker, unsigned int);
  }

  Layout Shape;
  Shape.ZeroFill = true;
  UINT64 Magnitude = Bits;
  if (Signed && static_cast<INT64>(Bits) < 0) {
    Shape.Prefix = '-';
    Magnitude = 0 - Bits;
  } else if (Signed && (Field.Flags & kPrefixSign) != 0) {
    Shape.Prefix = '+';
  } else if (!Hex && (Field.Flags & kPrefixBlank) != 0) {
    Shape.Prefix = ' ';
  }

  const bool Comma = !Hex && (Field.Flags & kComma) != 0;
  UINTN Precision = (Field.Flags & kHasPrecision) != 0 ? Field.Precision : 1;
  if (Comma) {
    Field.Flags &= ~kPrefixZero;
    Precision = 1;
  }
  CHAR8 Digits[32];
  Body Text;
  Text.Narrow = Digits;
  Text.Length = (Magnitude == 0 && Precision == 0) ? 0 : RenderDigits(Digits, Magnitude, Hex ? 16 : 10, Comma);
  if (Shape.Prefix != 0) {
    Precision++;
  }
  if ((Field.Flags & (kPrefixZero | kLeftJustify | kPadToWidth | kHasPrecision)) == (kPrefixZero | kPadToWidth)) {
    Precision = Field.Width;
  }
  Shape.MinChars = Precision;
  EmitField(Out, Field, Shape, Text);
}

// Reads flags, width, precision and size up to the type character, leaving Format on it. FALSE when the format
// ends inside the field (nothing is printed for it then).
template <typename FormatChar>
bool ParseField(const FormatChar *&Format, VA_LIST *Marker, FieldFormat &Field) {
  for (;; Format++) {
    const UINT32 Char = Code(*Format);
    switch (Char) {
      case 0:
        return false;
      case '.':
        Field.Flags |= kHasPrecision;
        Field.Precision = 0;
        break;
      case '-':
        Field.Flags |= kLeftJustify;
        break;
      case '+':
        Field.Flags |= kPrefixSign;
        break;
      case ' ':
        Field.Flags |= kPrefixBlank;
        break;
      case ',':
        Field.Flags |= kComma;
        break;
      case 'L':
      case 'l':
        Field.Flags |= kLongType;
        break;
      case '*': {
        // EDK II passes these as UINTN; only the low 32 bits are used, so an int argument works as well.
        UINTN Value = static_cast<UINT32>(VA_ARG(*Marker, UINTN));
        Value = Value > kMaxFieldSize ? kMaxFieldSize : Value;
        if ((Field.Flags & kHasPrecision) != 0) {
          Field.Precision = Value;
        } else {
          Field.Flags |= kPadToWidth;
          Field.Width = Value;
        }
        break;
      }
      case '0':
        if ((Field.Flags & kHasPrecision) == 0) {
          Field.Flags |= kPrefixZero;
        }
        [[fallthrough]];
      case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': {
        UINTN Value = 0;
        while (*Format >= '0' && *Format <= '9') {
          if (Value < kMaxFieldSize) {
            Value = Value * 10 + static_cast<UINTN>(*Format - '0');
          }
          Format++;
        }
        Format--;
        Value = Value > kMaxFieldSize ? kMaxFieldSize : Value;
        if ((Field.Flags & kHasPrecision) != 0) {
          Field.Precision = Value;
        } else {
          Field.Flags |= kPadToWidth;
          Field.Width = Value;
        }
        break;
      }
      default:
        return true;
    }
  }
}

template <typename OutChar>
void EmitConversion(OutputBuffer<OutChar> &Out, FieldFormat &Field, UINT32 Type, VA_LIST *Marker) {
  static constexpr CHAR8 kNullString[] = "<null string>";
  CHAR8 Scratch[48];
  Body Text;
  switch (Type) {
    case 's':
    case 'S': {
      const CHAR16 *String = VA_ARG(*Marker, const CHAR16 *);
      if (String != nullptr) {
        Text.Wide = String;
      } else {
        Text.Narrow = kNullString;
      }
      EmitString(Out, Field, Text, true);
      return;
    }
    case 'a': {
      const CHAR8 *String = VA_ARG(*Marker, const CHAR8 *);
      Text.Narrow = String != nullptr ? String : kNullString;
      EmitString(Out, Field, Text, true);
      return;
    }
    case 'c': {
      CHAR16 Character = static_cast<CHAR16>(VA_ARG(*Marker, UINTN) & 0xFFFF);
      Text.Wide = &Character;
      Text.Length = 1;
      Field.Flags &= ~kHasPrecision;
      EmitString(Out, Field, Text, false);
      return;
    }
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
      if (Type == 'X') {
        Field.Flags |= kPrefixZero;
      }
      EmitNumber(Out, Field, Type, Marker);
      return;
    case 'p':
      Field.Flags |= kPrefixZero;
      if ((Field.Flags & kPadToWidth) == 0) {
        Field.Flags |= kPadToWidth;
        Field.Width = sizeof(VOID *) * 2;
      }
      EmitNumber(Out, Field, Type, Marker);
      return;
    case 'g': {
      const EFI_GUID *Guid = VA_ARG(*Marker, const EFI_GUID *);
      Text.Narrow = Scratch;
      if (Guid != nullptr) {
        Text.Length = RenderGuid(Scratch, *Guid);
        EmitString(Out, Field, Text, false);
      } else {
        Text.Narrow = "<null guid>";
        EmitString(Out, Field, Text, true);
      }
      return;
    }
    case 't': {
      const EFI_TIME *Time = VA_ARG(*Marker, const EFI_TIME *);
      Text.Narrow = Scratch;
      if (Time != nullptr) {
        Text.Length = RenderTime(Scratch, *Time);
        EmitString(Out, Field, Text, false);
      } else {
        Text.Narrow = "<null time>";
        EmitString(Out, Field, Text, true);
      }
      return;
    }
    case 'r': {
      const EFI_STATUS Status = VA_ARG(*Marker, EFI_STATUS);
      const CHAR8 *Name = PrintCore::StatusName(Status);
      if (Name != nullptr) {
        Text.Narrow = Name;
        EmitString(Out, Field, Text, true);
      } else {
        Text.Narrow = Scratch;
        Text.Length = AppendFixed(Scratch, 0, Status, 16, 16);
        EmitString(Out, Field, Text, false);
      }
      return;
    }
    default: {
      // '%' and unknown type characters print themselves.
      CHAR16 Character = static_cast<CHAR16>(Type);
      Text.Wide = &Character;
      Text.Length = 1;
      Field.Flags &= ~kHasPrecision;
      EmitString(Out, Field, Text, false);
      return;
    }
  }
}

template <typename FormatChar, typename OutChar>
UINTN FormatMarker(OutChar *Buffer, UINTN BufferCount, const FormatChar *Format, VA_LIST Marker) {
  if (Buffer == nullptr || BufferCount == 0) {
    return 0;
  }
  OutputBuffer<OutChar> Out(Buffer, BufferCount);
  if (Format == nullptr) {
    return Out.Finish();
  }
  while (*Format != 0 && !Out.IsFull()) {
    const UINT32 Char = Code(*Format);
    if (Char == '\n' || Char == '\r') {
      // "\n", "\r\n" and "\n\r" all end a line as "\r\n"; a lone "\r" stays.
      const UINT32 Next = Code(Format[1]);
      const bool Pair = (Char == '\n' && Next == '\r') || (Char == '\r' && Next == '\n');
      Out.Put('\r');
      if (Char == '\n' || Pair) {
        Out.Put('\n');
      }
      Format += Pair ? 2 : 1;
      continue;
    }
    if (Char != '%') {
      Out.Put(Char);
      Format++;
      continue;
    }
    Format++;
    FieldFormat Field;
    if (!ParseField(Format, &Marker, Field)) {
      break;
    }
    EmitConversion(Out, Field, Code(*Format), &Marker);
    Format++;
  }
  return Out.Finish();
}

}  // namespace

UINTN PrintCore::FormatUnicodeFormat(CHAR16 *Buffer, UINTN BufferCount, const CHAR16 *Format, VA_LIST Marker) {
  return FormatMarker(Buffer, BufferCount, Format, Marker);
}

UINTN PrintCore::FormatAsciiFormat(CHAR16 *Buffer, UINTN BufferCount, const CHAR8 *Format, VA_LIST Marker) {
  return FormatMarker(Buffer, BufferCount, Format, Marker);
}

UINTN PrintCore::FormatUnicodeFormat(CHAR8 *Buffer, UINTN BufferCount, const CHAR16 *Format, VA_LIST Marker) {
  return FormatMarker(Buffer, BufferCount, Format, Marker);
}

UINTN PrintCore::FormatAsciiFormat(CHAR8 *Buffer, UINTN BufferCount, const CHAR8 *Format, VA_LIST Marker) {
  return FormatMarker(Buffer, BufferCount, Format, Marker);
}
