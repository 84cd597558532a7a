"""A text screen rebuilt from the firmware's serial console output.

OVMF mirrors its console on the serial port as a PC-ANSI terminal: text, CR/LF/BS, "ESC [ row ; col H" cursor
moves, "ESC [ ... m" attributes and "ESC [ 2 J" clears; box-drawing characters arrive as code page 437 bytes.
Feeding the bytes of serial.log through TerminalScreen gives the characters a terminal would show at that
moment, which the tests can search (the screenshots show the same screen as pixels).
"""

ROWS, COLUMNS = 31, 100  # the largest text mode OVMF's terminal offers; smaller modes use the top-left part


class TerminalScreen:
    def __init__(self, rows=ROWS, columns=COLUMNS):
        self.rows, self.columns = rows, columns
        self.clear()

    def clear(self):
        self.cells = [[" "] * self.columns for _ in range(self.rows)]
        self.row = self.column = 0

    def feed(self, data: bytes):
        index, length = 0, len(data)
        while index < length:
            byte = data[index]
            if byte == 0x1B and index + 1 < length and data[index + 1] == ord("["):
                end = index + 2
                while end < length and not (0x40 <= data[end] <= 0x7E):
                    end += 1
                if end == length:
                    break  # a sequence cut off at the end of what was written so far
                self._control(data[index + 2:end].decode("ascii", "replace"), chr(data[end]))
                index = end + 1
                continue
            if byte == 0x0D:
                self.column = 0
            elif byte == 0x0A:
                self._line_feed()
            elif byte == 0x08:
                self.column = max(0, self.column - 1)
            elif byte >= 0x20 and byte != 0x7F:
                self._put(bytes([byte]).decode("cp437"))
            index += 1

    def _control(self, parameters, final):
        if parameters.startswith("?"):
            return  # cursor visibility and other private modes draw nothing
        numbers = [int(p) if p.isdigit() else 0 for p in parameters.split(";")] if parameters else []
        if final in "Hf":
            row = numbers[0] if numbers else 1
            column = numbers[1] if len(numbers) > 1 else 1
            self.row = min(max(row - 1, 0), self.rows - 1)
            self.column = min(max(column - 1, 0), self.columns - 1)
        elif final == "J" and numbers[:1] == [2]:
            self.clear()
        elif final == "K":
            self.cells[self.row][self.column:] = [" "] * (self.columns - self.column)

    def _put(self, character):
        if self.column >= self.columns:
            self.column = 0
            self._line_feed()
        self.cells[self.row][self.column] = character
        self.column += 1

    def _line_feed(self):
        if self.row == self.rows - 1:
            self.cells.pop(0)
            self.cells.append([" "] * self.columns)
        else:
            self.row += 1

    def text(self):
        lines = ["".join(row).rstrip() for row in self.cells]
        while lines and not lines[-1]:
            lines.pop()
        return "\n".join(lines) + "\n"


def screen_text(serial_bytes: bytes) -> str:
    screen = TerminalScreen()
    screen.feed(serial_bytes)
    return screen.text()


if __name__ == "__main__":
    import sys

    with open(sys.argv[1], "rb") as log:
        sys.stdout.write(screen_text(log.read()))
