// LHA member headers, levels 0 and 1. Level 0: size, checksum, method, packed size, original
// size, DOS time, attribute, level, name, CRC-16. Level 1 adds an OS byte and a chain of extended
// headers (each with its own size, ending with a size of 0) between the header and the data; its
// packed size counts those extended headers too.
#include "tests/lh5/lha_archive.h"

#include <gtest/gtest.h>

namespace lh5test {
namespace {

uint32_t Le32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
void Put32(Bytes &out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(Bytes &out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

}  // namespace

uint16_t Crc16(const uint8_t *data, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

std::vector<LhaMember> ReadArchive(const Bytes &a) {
    std::vector<LhaMember> members;
    size_t pos = 0;
    while (pos < a.size() && a[pos] != 0) {
        const size_t headerSize = size_t(a[pos]) + 2;
        if (pos + headerSize > a.size() || headerSize < 24) {
            ADD_FAILURE() << "member header runs past the archive at " << pos;
            break;
        }
        const uint8_t *h = &a[pos];
        LhaMember m;
        m.method.assign(reinterpret_cast<const char *>(h + 2), 5);
        uint32_t packed = Le32(h + 7);
        m.originalSize = Le32(h + 11);
        const int level = h[20];
        const size_t nameLength = h[21];
        if (22 + nameLength + 2 > headerSize || (level != 0 && level != 1)) {
            ADD_FAILURE() << "unsupported member header (level " << level << ") at " << pos;
            break;
        }
        m.name.assign(reinterpret_cast<const char *>(h + 22), nameLength);
        m.crc = Le16(h + 22 + nameLength);
        size_t data = pos + headerSize;
        if (level == 1) {
            // The last two bytes of the header give the size of the first extended header.
            size_t next = Le16(h + headerSize - 2);
            while (next != 0) {
                if (data + next > a.size() || next < 3 || next > packed) {
                    ADD_FAILURE() << "extended header runs past the archive at " << data;
                    return members;
                }
                packed -= uint32_t(next);
                data += next;
                next = Le16(&a[data - 2]);
            }
        }
        if (data + packed > a.size()) {
            ADD_FAILURE() << "member data runs past the archive at " << data;
            break;
        }
        m.data.assign(a.begin() + long(data), a.begin() + long(data + packed));
        members.push_back(std::move(m));
        pos = data + packed;
    }
    return members;
}

Bytes WriteArchive(std::string_view name, std::string_view method, const Bytes &compressed,
                   const Bytes &original, int level) {
    Bytes h;
    h.push_back(0);  // header size, set below
    h.push_back(0);  // checksum, set below
    h.insert(h.end(), method.begin(), method.end());
    Put32(h, uint32_t(compressed.size()));
    Put32(h, uint32_t(original.size()));
    Put32(h, 0x21940000);  // 1996-12-20 00:00
    h.push_back(level == 0 ? 0x00 : 0x20);
    h.push_back(uint8_t(level));
    h.push_back(uint8_t(name.size()));
    h.insert(h.end(), name.begin(), name.end());
    Put16(h, Crc16(original.data(), original.size()));
    if (level == 1) {
        h.push_back('U');
        Put16(h, 0);  // no extended headers
    }
    h[0] = uint8_t(h.size() - 2);
    uint8_t sum = 0;
    for (size_t i = 2; i < h.size(); ++i) sum = uint8_t(sum + h[i]);
    h[1] = sum;
    h.insert(h.end(), compressed.begin(), compressed.end());
    h.push_back(0);  // end of archive
    return h;
}

Bytes Frame(const Bytes &compressed, uint32_t uncompressedSize) {
    Bytes out;
    Put32(out, uint32_t(compressed.size()));
    Put32(out, uncompressedSize);
    out.insert(out.end(), compressed.begin(), compressed.end());
    return out;
}

}  // namespace lh5test
