// The message table lives in one static pool; the console writes go straight to the OS layer, one
// write for a text and one for its blank, so nothing waits in a buffer when the run stops.
#include "applier/console.h"

#include <cstring>

#include "applier/platform/os_layer.h"
#include "lh5/decoding_reader.h"

namespace applier {
namespace {

using lh5::DecodingReader;

char messagePool[kMessagePoolSize];
const char *messageTable[kMessageCount];

int DecodeTable() {
    const uint8_t *bytes = nullptr;
    uint32_t size = 0;
    if (!Os().MessageResource(&bytes, &size) || !bytes) return 0;
    if (!DecodingReader::ResetFromMemory(bytes, size)) return 0;
    // The reader copied the compressed bytes; the resource is not needed from here on.
    if (DecodingReader::UncompressedSize() > kMessagePoolSize) return 0;
    uint32_t fill = 0;
    for (int i = 0; i < kMessageCount; ++i) {
        uint32_t start = fill;
        for (;;) {
            if (fill == kMessagePoolSize ||
                DecodingReader::Consumed() >= DecodingReader::UncompressedSize())
                return 0;
            char c = static_cast<char>(DecodingReader::NextByte());
            messagePool[fill++] = c;
            if (c == '\0') break;
        }
        if (DecodingReader::Damaged()) return 0;
        messageTable[i] = messagePool + start;
    }
    return 1;
}

}  // namespace

int LoadMessageTable() {
    if (DecodeTable()) return 1;
    for (const char *&entry : messageTable) entry = nullptr;
    return 0;
}

const char *MessageText(int16_t i) {
    if (i < 0 || i >= kMessageCount) return nullptr;
    return messageTable[i];
}

void PrintBytes(const char *bytes, uint32_t count) {
    if (count > 0) Os().ConsoleWrite(bytes, count);
}

void PrintText(const char *text) {
    PrintBytes(text, static_cast<uint32_t>(std::strlen(text)));
    PrintBytes(" ", 1);
}

void PrintVisible(const char *text) {
    char out[256];
    uint32_t fill = 0;
    for (const char *p = text; *p; ++p) {
        if (fill + 2 > sizeof out) {
            PrintBytes(out, fill);
            fill = 0;
        }
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F) {
            out[fill++] = '^';
            out[fill++] = static_cast<char>(c ^ 0x40);
        } else {
            out[fill++] = static_cast<char>(c);
        }
    }
    PrintBytes(out, fill);
}

void PrintName(const char *text) {
    PrintVisible(text);
    PrintBytes(" ", 1);
}

void PrintMessage(int16_t i) {
    const char *text = MessageText(i);
    if (text) PrintText(text);
}

void PrintNewLine() { PrintText("\r\n"); }

void PrintCount(uint16_t value) {
    char digits[8];
    uint32_t v = value;
    for (int position = 7; position >= 0; --position) {
        digits[position] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    PrintBytes(digits, 8);
}

}  // namespace applier
