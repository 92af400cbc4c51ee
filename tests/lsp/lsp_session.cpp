// The test client of kestrel lsp (see lsp_session.h).
#include "lsp_session.h"

#include <gtest/gtest.h>

#include <sstream>

#include "kestrel/lsp/token_legend.h"

namespace kestrel_test {
namespace {

// Gives the lines as an editor counts them, so a text ending in a newline has an empty last line:
// "a\n" gives "a" and "", and an empty text gives one empty line. getline alone would yield
// neither of those empty lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    if (!text.empty() && text.back() == '\n') lines.push_back("");
    if (text.empty()) lines.push_back("");
    return lines;
}

// Byte offset of each UTF-16 unit boundary of a well-formed UTF-8 line, and of its end.
std::vector<size_t> byteOfUnit(const std::string& line) {
    // The result has one entry more than the line has units. For "é" it is 0, 2; for an emoji 0,
    // 0, 4, so a column in the middle of a surrogate pair falls on the character's first byte.
    std::vector<size_t> bytes;
    for (size_t at = 0; at < line.size();) {
        unsigned char lead = static_cast<unsigned char>(line[at]);
        // The lead byte alone tells the length. Continuation bytes never come up here, since each
        // step skips a whole character.
        size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        bytes.push_back(at);
        if (length == 4) bytes.push_back(at);  // a surrogate pair: two units, one character
        at += length;
    }
    bytes.push_back(line.size());
    return bytes;
}

}  // namespace

std::string framed(const std::string& body) {
    // The length counts bytes, not characters, as the protocol asks.
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

LspScript::LspScript(bool utf8, bool refresh) {
    Json encodings = utf8 ? Json{"utf-8", "utf-16"} : Json{"utf-16"};
    // Goes into the input before anything a test adds, and takes id 1, so tests number their own
    // requests differently and read the server's capabilities from answer(1).
    request(1, "initialize",
            {{"processId", nullptr},
             {"rootUri", nullptr},
             {"capabilities",
              {{"general", {{"positionEncodings", encodings}}},
               {"workspace", {{"semanticTokens", {{"refreshSupport", refresh}}}}}}}});
    notify("initialized", Json::object());
}

LspScript& LspScript::raw(const std::string& bytes) {
    // Nothing is sent yet: the bytes pile up until run(). They go in unchecked, which lets a test
    // add broken frames that request() and notify() cannot build.
    input_ += bytes;
    return *this;
}

LspScript& LspScript::request(int id, const std::string& method, const Json& params) {
    return raw(framed(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}
                          .dump()));
}

LspScript& LspScript::notify(const std::string& method, const Json& params) {
    return raw(framed(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump()));
}

LspScript& LspScript::open(const std::string& uri, const std::string& text,
                           const std::string& languageId) {
    return notify("textDocument/didOpen",
                  {{"textDocument",
                    {{"uri", uri}, {"languageId", languageId}, {"version", 1}, {"text", text}}}});
}

LspScript& LspScript::change(const std::string& uri, const std::vector<Json>& changes) {
    return notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", changes}});
}

LspScript& LspScript::full(int id, const std::string& uri) {
    return request(id, "textDocument/semanticTokens/full", {{"textDocument", {{"uri", uri}}}});
}

LspScript& LspScript::delta(int id, const std::string& uri, const std::string& previous) {
    return request(id, "textDocument/semanticTokens/full/delta",
                   {{"textDocument", {{"uri", uri}}}, {"previousResultId", previous}});
}

LspScript& LspScript::range(int id, const std::string& uri, int firstLine, int lastLine) {
    // The end is column 0 of lastLine, yet the tests compare that line too, so they count on an
    // answer made of whole lines.
    return request(id, "textDocument/semanticTokens/range",
                   {{"textDocument", {{"uri", uri}}},
                    {"range",
                     {{"start", {{"line", firstLine}, {"character", 0}}},
                      {"end", {{"line", lastLine}, {"character", 0}}}}}});
}

LspScript& LspScript::finish() {
    // Id 999 is kept for this request. Both messages are needed for exit code 0: exit without
    // shutdown ends the server with 1.
    request(999, "shutdown", nullptr);
    return notify("exit", nullptr);
}

LspScript::Run LspScript::run() const {
    // The whole script is the server's input at once, so it can read later messages, such as a
    // cancellation, before it answers earlier ones.
    ProcessResult result = runKestrel({"lsp"}, input_);
    Run run;
    run.exitCode = result.exitCode;
    run.err = result.err;
    const std::string& out = result.out;
    const std::string header = "Content-Length: ";
    for (size_t at = 0; at < out.size();) {
        if (out.compare(at, header.size(), header) != 0) {
            ADD_FAILURE() << "not a frame at byte " << at << ": " << out.substr(at, 80);
            // Without a header there is no telling where the next frame starts, so the messages
            // read so far are all that is kept.
            break;
        }
        size_t blank = out.find("\r\n\r\n", at);
        // For "Content-Length: 2\r\n\r\n{}" at byte 0, blank is 17, the digits are the one byte
        // from 16, the body starts at 21 and the next frame at 23.
        size_t length = std::stoul(out.substr(at + header.size(), blank - at - header.size()));
        run.messages.push_back(Json::parse(out.substr(blank + 4, length)));
        at = blank + 4 + length;
    }
    return run;
}

Json LspScript::Run::answer(int id) const {
    for (const Json& message : messages) {
        if (message.contains("id") && message["id"] == id) return message;
    }
    // Null stands for no answer with this id; messages without an id are passed over.
    return nullptr;
}

Json edit(int line, int character, int endLine, int endCharacter, const std::string& text) {
    // Equal start and end insert the text; an empty text deletes the range, and a range from a
    // line's end to column 0 of the next joins the two.
    return {{"range",
             {{"start", {{"line", line}, {"character", character}}},
              {"end", {{"line", endLine}, {"character", endCharacter}}}}},
            {"text", text}};
}

std::string fileUri(const std::string& path) { return "file://" + path; }

std::vector<std::string> tokenLetters(const Json& data, const std::string& text, bool utf8) {
    // The rows hold one letter per byte in either encoding, so they compare directly with those of
    // attrLetters().
    std::vector<std::string> lines = splitLines(text);
    std::vector<std::string> letters;
    for (const std::string& line : lines) letters.emplace_back(line.size(), '.');
    size_t line = 0, start = 0;
    for (size_t i = 0; i + 4 < data.size(); i += 5) {
        const size_t deltaLine = data[i].get<size_t>();
        line += deltaLine;
        start = deltaLine > 0 ? data[i + 1].get<size_t>() : start + data[i + 1].get<size_t>();
        const size_t length = data[i + 2].get<size_t>();
        const char letter = static_cast<char>('a' + data[i + 3].get<int>());
        if (line >= lines.size()) {
            ADD_FAILURE() << "a token on line " << line << " past the text";
            break;
        }
        size_t from = start, to = start + length;
        if (!utf8) {
            std::vector<size_t> bytes = byteOfUnit(lines[line]);
            // The last entry is the line's end, so a token may end there but not beyond.
            if (to >= bytes.size()) {
                ADD_FAILURE() << "a token past the end of line " << line;
                break;
            }
            from = bytes[from];
            to = bytes[to];
        }
        for (size_t c = from; c < to && c < letters[line].size(); ++c) letters[line][c] = letter;
    }
    return letters;
}

std::vector<std::string> attrLetters(const std::string& attrs) {
    std::vector<std::string> letters;
    for (const std::string& line : splitLines(attrs)) {
        std::string row;
        // Two hex digits stand for one byte of the text, so four digits make a row of two letters.
        for (size_t c = 0; c + 1 < line.size(); c += 2) {
            int type = kestrel::lsp::tokenTypeOf(
                static_cast<uint8_t>(std::stoi(line.substr(c, 2), nullptr, 16)));
            row += type == kestrel::lsp::kNoToken ? '.' : static_cast<char>('a' + type);
        }
        letters.push_back(row);
    }
    return letters;
}

Json applyEdits(const Json& before, const Json& deltaResult) {
    std::vector<uint32_t> data = before.get<std::vector<uint32_t>>();
    // Edits apply to the data as it was; from the last one back they do not move each other.
    std::vector<Json> edits(deltaResult["edits"].begin(), deltaResult["edits"].end());
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        // Start and deleteCount count single numbers, not tokens of five: start 5 with deleteCount
        // 5 replaces the second token.
        size_t start = (*it)["start"].get<size_t>();
        size_t count = (*it)["deleteCount"].get<size_t>();
        // An edit without data only deletes.
        std::vector<uint32_t> inserted =
            it->contains("data") ? (*it)["data"].get<std::vector<uint32_t>>()
                                 : std::vector<uint32_t>();
        data.erase(data.begin() + static_cast<long>(start),
                   data.begin() + static_cast<long>(start + count));
        data.insert(data.begin() + static_cast<long>(start), inserted.begin(), inserted.end());
    }
    return data;
}

std::string catAttrs(const std::string& path) {
    ProcessResult result = runKestrel({"cat", "--format=attrs", path});
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; the
    // output is returned even after a failure.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

}  // namespace kestrel_test
