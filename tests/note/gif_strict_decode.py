"""Strict reader of the GIF files the exporter writes, written from the GIF89a format alone.

Usage: gif_strict_decode.py FILE.gif OUT.raw
Writes every image's palette indexes back to back into OUT.raw and prints one line per image:
"image <n> clears <mid-stream clear codes> delay <hundredths> padding <zero bits after the end code>".
Fails loudly when a code stream does not start with a clear code, reads a code that is not yet
defined, yields the wrong number of pixels, or does not end in the end-of-information code read at
the width the dictionary has reached.
"""
import sys


def decode(stream, min_size, count):
    clear, end = 1 << min_size, (1 << min_size) + 1
    total = len(stream) * 8
    pos = 0

    def read(width):
        nonlocal pos
        if pos + width > total:
            raise ValueError("code stream ends before the end-of-information code")
        at = pos >> 3
        window = int.from_bytes(stream[at:at + 3], "little")
        code = (window >> (pos & 7)) & ((1 << width) - 1)
        pos += width
        return code

    width = min_size + 1
    if read(width) != clear:
        raise ValueError("code stream does not start with a clear code")
    table = [bytes([i]) for i in range(clear)] + [b"", b""]
    prev = None
    pixels = bytearray()
    clears = 0
    while True:
        code = read(width)
        if code == clear:
            clears += 1
            table = table[:end + 1]
            width = min_size + 1
            prev = None
            continue
        if code == end:
            break
        if prev is None:
            if code >= clear:
                raise ValueError("first code after a clear is not a literal")
            entry = table[code]
        elif code < len(table):
            entry = table[code]
        elif code == len(table):
            entry = prev + prev[:1]
        else:
            raise ValueError("code %d read before it was defined (%d known)" % (code, len(table)))
        pixels += entry
        if prev is not None and len(table) < 4096:
            table.append(prev + entry[:1])
            if len(table) == (1 << width) and width < 12:
                width += 1
        prev = entry
    if len(pixels) != count:
        raise ValueError("%d pixels decoded, %d expected" % (len(pixels), count))
    if total - pos >= 8:
        raise ValueError("bytes left after the end-of-information code")
    if total > pos and stream[-1] >> (pos & 7):
        raise ValueError("padding after the end-of-information code is not zero")
    return bytes(pixels), clears, total - pos


def main():
    data = open(sys.argv[1], "rb").read()
    if data[:6] != b"GIF89a":
        raise ValueError("not a GIF89a file")
    flags = data[10]
    pos = 13 + (3 * (2 << (flags & 7)) if flags & 0x80 else 0)
    delay = None
    images = []
    while True:
        kind = data[pos]
        if kind == 0x3B:
            break
        if kind == 0x21:
            label = data[pos + 1]
            if label == 0xF9:
                delay = data[pos + 4] | data[pos + 5] << 8
            pos += 2
            while data[pos]:
                pos += data[pos] + 1
            pos += 1
        elif kind == 0x2C:
            width = data[pos + 5] | data[pos + 6] << 8
            height = data[pos + 7] | data[pos + 8] << 8
            if data[pos + 9] & 0x80:
                raise ValueError("unexpected local colour table")
            pos += 10
            min_size = data[pos]
            pos += 1
            stream = bytearray()
            while data[pos]:
                stream += data[pos + 1:pos + 1 + data[pos]]
                pos += data[pos] + 1
            pos += 1
            images.append(decode(bytes(stream), min_size, width * height) + (delay,))
        else:
            raise ValueError("unknown block 0x%02X" % kind)
    with open(sys.argv[2], "wb") as out:
        for n, (pixels, clears, padding, image_delay) in enumerate(images):
            out.write(pixels)
            print("image %d clears %d delay %s padding %d" % (n, clears, image_delay, padding))


if __name__ == "__main__":
    main()
