// A small reader and writer of LHA archive member headers (levels 0 and 1), so that the tests can
// take the -lh5- data out of archives an independent archiver wrote, and put our own streams into
// archives an independent extractor checks (it verifies the CRC-16 of the content).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lh5test {

using Bytes = std::vector<uint8_t>;

struct LhaMember {
    std::string method;  // "-lh5-", "-lh0-", ...
    std::string name;
    uint32_t originalSize = 0;
    uint16_t crc = 0;    // CRC-16 of the original content
    Bytes data;          // the member's compressed data
};

// CRC-16 as LHA uses it (polynomial 0xA001 reflected, initial value 0).
uint16_t Crc16(const uint8_t *data, size_t size);

// Reads every member of an archive; fails the calling test (gtest ADD_FAILURE) on a malformed
// header and returns what was read up to it.
std::vector<LhaMember> ReadArchive(const Bytes &archive);

// An archive of one member with the given method, compressed data and original content, with a
// header of level 0 or 1.
Bytes WriteArchive(std::string_view name, std::string_view method, const Bytes &compressed,
                   const Bytes &original, int level);

// The framed stream APPLIER reads: u32 compressed size, u32 uncompressed size, the data.
Bytes Frame(const Bytes &compressed, uint32_t uncompressedSize);

}  // namespace lh5test
