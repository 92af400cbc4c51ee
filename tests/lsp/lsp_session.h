// A client's side of a conversation with kestrel lsp for the tests: the messages are written
// into one input, the server reads it through a pipe to the end, and its answers are read back
// by id. Also the decoding of semantic tokens into one letter per byte column, so that a case
// compares what the server sent with what kestrel cat --format=attrs painted for the same text.
#ifndef KESTREL_TESTS_LSP_SESSION_H
#define KESTREL_TESTS_LSP_SESSION_H

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "process_runner.h"

namespace kestrel_test {

using Json = nlohmann::json;

// Framed as the protocol's base layer frames a message.
std::string framed(const std::string& body);

class LspScript {
public:
    // initialize (offering UTF-8 columns when utf8, taking workspace/semanticTokens/refresh
    // when refresh) and initialized.
    explicit LspScript(bool utf8 = true, bool refresh = false);

    LspScript& raw(const std::string& bytes);
    LspScript& request(int id, const std::string& method, const Json& params);
    LspScript& notify(const std::string& method, const Json& params);

    LspScript& open(const std::string& uri, const std::string& text,
                    const std::string& languageId = "");
    LspScript& change(const std::string& uri, const std::vector<Json>& changes);
    LspScript& full(int id, const std::string& uri);
    LspScript& delta(int id, const std::string& uri, const std::string& previous);
    LspScript& range(int id, const std::string& uri, int firstLine, int lastLine);
    // shutdown (id 999) and exit.
    LspScript& finish();

    struct Run {
        int exitCode = -1;
        std::vector<Json> messages;
        std::string err;
        // The message answering id; null when there is none.
        Json answer(int id) const;
    };
    Run run() const;

private:
    std::string input_;
};

// An edit of the text between two positions, as a contentChanges entry.
Json edit(int line, int character, int endLine, int endCharacter, const std::string& text);

std::string fileUri(const std::string& path);

// One line of letters per line of text: for each byte column, 'a' + the token type's index in
// the legend, '.' where no token is. Columns are bytes (utf8) or UTF-16 units of the text.
std::vector<std::string> tokenLetters(const Json& data, const std::string& text, bool utf8);
// The same for kestrel cat --format=attrs output of text.
std::vector<std::string> attrLetters(const std::string& attrs);

// Applies a full/delta answer's edits to the data of the answer before it.
Json applyEdits(const Json& before, const Json& deltaResult);

// kestrel cat's attributes of path (the file's text), one line of hex pairs per line.
std::string catAttrs(const std::string& path);

}  // namespace kestrel_test

#endif
