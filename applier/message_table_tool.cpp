// Build-time helper for APPLIER's message resource (not part of APPLIER):
//   message_table_tool raw OUT          writes the table's texts, each with its NUL, in index order
//   message_table_tool embed IN RAW OUT.cpp  turns the framed compressed table IN into the C++
//                                       source of the resource's byte array, after decoding it
//                                       with APPLIER's own reader and comparing it with RAW
// Either step fails the build when the table does not fit the pool or the reader's input buffer,
// or when the packed table does not decode to the texts.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "applier/message_texts.h"
#include "lh5/decoding_reader.h"

namespace {

constexpr uint32_t kFrame = 8;
constexpr uint32_t kReaderInput = 8192;  // the decoding reader takes an in-memory stream whole

int Fail(const std::string &what) {
    std::fprintf(stderr, "message_table_tool: %s\n", what.c_str());
    return 1;
}

uint32_t U32(const std::vector<unsigned char> &b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

int WriteRaw(const char *path) {
    std::string table;
    for (const char *text : applier::kMessageTexts) table.append(text, std::strlen(text) + 1);
    if (table.size() > applier::kMessagePoolSize)
        return Fail("the message table takes " + std::to_string(table.size()) +
                    " bytes; the pool holds " + std::to_string(applier::kMessagePoolSize));
    std::ofstream out(path, std::ios::binary);
    out.write(table.data(), static_cast<std::streamsize>(table.size()));
    if (!out) return Fail(std::string(path) + ": cannot write");
    return 0;
}

std::vector<unsigned char> ReadAll(const char *path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)), {});
}

// Decodes the packed table as APPLIER will at start-up.
bool DecodesTo(const std::vector<unsigned char> &packed, const std::vector<unsigned char> &raw) {
    using lh5::DecodingReader;
    if (!DecodingReader::ResetFromMemory(packed.data(), static_cast<uint32_t>(packed.size())))
        return false;
    if (DecodingReader::UncompressedSize() != raw.size()) return false;
    std::vector<unsigned char> out(raw.size());
    DecodingReader::ReadBytes(static_cast<uint32_t>(out.size()), out.data());
    return !DecodingReader::Damaged() && out == raw;
}

int Embed(const char *in, const char *rawPath, const char *outPath) {
    std::ifstream file(in, std::ios::binary);
    if (!file) return Fail(std::string(in) + ": cannot read");
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
    if (bytes.size() < kFrame) return Fail(std::string(in) + ": shorter than its 8-byte framing");
    uint32_t compressed = U32(bytes, 0), uncompressed = U32(bytes, 4);
    if (compressed != bytes.size() - kFrame)
        return Fail(std::string(in) + ": framing says " + std::to_string(compressed) +
                    " compressed bytes, the file has " + std::to_string(bytes.size() - kFrame));
    if (uncompressed > applier::kMessagePoolSize)
        return Fail(std::string(in) + ": the table does not fit the 1024-byte pool");
    if (compressed > kReaderInput)
        return Fail(std::string(in) + ": compressed table larger than the reader's input buffer");
    if (!DecodesTo(bytes, ReadAll(rawPath)))
        return Fail(std::string(in) + ": does not decode to the message table (" + rawPath +
                    "); the encoder's output is not a stream APPLIER can read");
    std::ofstream out(outPath, std::ios::binary);
    out << "// Generated from the message table by message_table_tool; do not edit.\n"
           "#include \"applier/message_resource.h\"\n\n"
           "namespace applier {\nnamespace {\n\nconst uint8_t kResource[] = {";
    for (size_t i = 0; i < bytes.size(); ++i)
        out << (i % 16 ? " " : "\n    ") << static_cast<unsigned>(bytes[i]) << ",";
    out << "\n};\n\n}  // namespace\n\n"
           "const uint8_t *MessageResourceBytes(uint32_t *size) {\n"
           "    *size = sizeof kResource;\n    return kResource;\n}\n\n}  // namespace applier\n";
    if (!out) return Fail(std::string(outPath) + ": cannot write");
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "raw") == 0) return WriteRaw(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "embed") == 0) return Embed(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: message_table_tool raw OUT | embed IN RAW OUT.cpp\n");
    return 2;
}
