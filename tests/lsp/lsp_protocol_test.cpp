// kestrel lsp driven through a pipe with the real plug-in and the shipped colour set: the tokens
// of small files against kestrel cat --format=attrs of the same text, after incremental edits as
// well, with UTF-16 and UTF-8 columns, range requests, bracket pairs, the type choice, and the
// answers to malformed input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp_session.h"

namespace kestrel_test {
namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A file in a scratch folder, named so that the plug-in chooses its type by the name.
struct SampleFile {
    ScratchDir dir;
    std::string path;
    SampleFile(const std::string& name, const std::string& text) : path((dir / name).string()) {
        writeFile(path, text);
    }
    std::string uri() const { return fileUri(path); }
    // Rewrites the file; kestrel cat then shows the new text.
    std::vector<std::string> expected(const std::string& text) const {
        writeFile(path, text);
        return attrLetters(catAttrs(path));
    }
};

const std::string kC = joined({
    "#include <stdio.h>",
    "/* a comment",
    "   over two lines */",
    "int main(void) {",
    "    const char *s = \"text\\n\"; // line comment",
    "    return 0x1F + 42;",
    "}",
});

const std::string kPython = joined({
    "import os",
    "@decorator",
    "def f(x, y=3.5):",
    "    \"\"\"doc",
    "    string\"\"\"",
    "    return f'{x}' + 'b' # note",
    "class K(object): pass",
});

const std::string kMarkdown = joined({
    "# Heading",
    "",
    "Some *emphasis* and `code`, a [link](http://x.y).",
    "",
    "```c",
    "int x = 1; /* c */",
    "```",
    "- item",
});

TEST(LspTokens, FullTokensAgreeWithKestrelCat) {
    struct Case {
        const char* name;
        const std::string& text;
    } cases[] = {{"sample.c", kC}, {"sample.py", kPython}, {"sample.md", kMarkdown}};
    for (const Case& c : cases) {
        SampleFile file(c.name, c.text);
        auto run = LspScript().open(file.uri(), c.text).full(2, file.uri()).finish().run();
        Json answer = run.answer(2);
        ASSERT_TRUE(answer.contains("result")) << c.name << ": " << answer;
        EXPECT_EQ(tokenLetters(answer["result"]["data"], c.text, true), file.expected(c.text))
            << c.name;
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
}

// The legend names the classes as an editor's theme knows them: the letters stand for them.
TEST(LspTokens, LegendNamesTheColourSetsClasses) {
    auto run = LspScript().finish().run();
    Json legend = run.answer(1)["result"]["capabilities"]["semanticTokensProvider"]["legend"];
    std::vector<std::string> types = legend["tokenTypes"];
    auto letter = [&](const std::string& name) {
        for (size_t i = 0; i < types.size(); ++i)
            if (types[i] == name) return static_cast<char>('a' + i);
        ADD_FAILURE() << "no token type " << name;
        return '?';
    };
    SampleFile file("legend.c", kC);
    auto tokens = LspScript().open(file.uri(), kC).full(2, file.uri()).finish().run();
    auto letters = tokenLetters(tokens.answer(2)["result"]["data"], kC, true);
    EXPECT_EQ(letters[0].substr(0, 8), std::string(8, letter("macro")));
    EXPECT_EQ(letters[1], std::string(letters[1].size(), letter("comment")));
    EXPECT_EQ(letters[3].substr(0, 3), std::string(3, letter("type")));
    EXPECT_EQ(letters[4].substr(21, 4), std::string(4, letter("string")));   // text
    EXPECT_EQ(letters[4].substr(30, 15), std::string(15, letter("comment")));
    EXPECT_EQ(letters[5].substr(4, 6), std::string(6, letter("keyword")));   // return
    EXPECT_EQ(letters[5].substr(11, 4), std::string(4, letter("number")));   // 0x1F
}

// Edits that open a comment over the rest of the text and close it again: each answer, full or
// the delta applied to the one before, agrees with kestrel cat of the text as it is then.
TEST(LspTokens, IncrementalEditsOpenAndCloseAComment) {
    const std::string before = joined({"int a = 1;", "int b = 2;", "int c = 3;", "int d = 4;"});
    const std::string opened = joined({"int a = 1;", "/*int b = 2;", "int c = 3;", "int d = 4;"});
    const std::string closed =
        joined({"int a = 1;", "/*int b = 2;", "int c */ = 3;", "int d = 4;"});
    // (a comment closed where it was opened, and lines joined inside it)
    const std::string merged = joined({"int a = 1;", "/*int b = 2;int c */ = 3;", "int d = 4;"});
    SampleFile file("edit.c", before);
    const std::string uri = file.uri();
    auto run = LspScript()
                   .open(uri, before)
                   .full(2, uri)
                   .change(uri, {edit(1, 0, 1, 0, "/*")})
                   .delta(3, uri, "1")
                   .change(uri, {edit(2, 6, 2, 6, "*/ ")})
                   .full(4, uri)
                   .change(uri, {edit(1, 12, 2, 0, "")})  // joins lines 1 and 2
                   .delta(5, uri, "2")                     // not the last result: a full answer
                   .finish()
                   .run();
    Json first = run.answer(2)["result"];
    EXPECT_EQ(tokenLetters(first["data"], before, true), file.expected(before));
    Json delta = run.answer(3)["result"];
    ASSERT_TRUE(delta.contains("edits")) << delta;
    EXPECT_EQ(tokenLetters(applyEdits(first["data"], delta), opened, true),
              file.expected(opened));
    EXPECT_EQ(tokenLetters(run.answer(4)["result"]["data"], closed, true),
              file.expected(closed));
    Json again = run.answer(5)["result"];
    ASSERT_TRUE(again.contains("data")) << again;
    EXPECT_EQ(tokenLetters(again["data"], merged, true), file.expected(merged));
}

// Columns in UTF-16 units, as a client counts them unless it offers UTF-8: "é" is one unit
// of two bytes, an emoji two units of four bytes; an edit after them lands where the client
// means it.
TEST(LspTokens, Utf16ColumnsAroundWideCharacters) {
    const std::string text = joined({"char *e = \"é\"; int n = 7;", "/* 😀 */ return 0x2A;"});
    const std::string edited =
        joined({"char *e = \"é\"; int n = 7;", "/* 😀 */ return 0x2A; /* x */"});
    SampleFile file("wide.c", text);
    for (bool utf8 : {false, true}) {
        // "0x2A;" ends at unit 21 after the emoji (two units), at byte 23.
        const int end = utf8 ? 23 : 21;
        auto run = LspScript(utf8)
                       .open(file.uri(), text)
                       .full(2, file.uri())
                       .change(file.uri(), {edit(1, end, 1, end, " /* x */")})
                       .full(3, file.uri())
                       .finish()
                       .run();
        EXPECT_EQ(run.answer(1)["result"]["capabilities"]["positionEncoding"],
                  utf8 ? "utf-8" : "utf-16");
        EXPECT_EQ(tokenLetters(run.answer(2)["result"]["data"], text, utf8), file.expected(text))
            << (utf8 ? "utf-8" : "utf-16");
        EXPECT_EQ(tokenLetters(run.answer(3)["result"]["data"], edited, utf8),
                  file.expected(edited))
            << (utf8 ? "utf-8" : "utf-16");
        writeFile(file.path, text);
    }
}

// A range far down a file, asked for first: a comment opened near the top is still open there,
// farther down than the plug-in's restart distance (backparse 2000) reaches.
TEST(LspTokens, RangeFarDownAgreesWithTheWholeFile) {
    std::vector<std::string> lines{"int x; /* opened here"};
    for (int i = 1; i < 4500; ++i) lines.push_back("int y" + std::to_string(i) + " = " + std::to_string(i) + ";");
    lines[4200] = "closed */ int z = 5;";
    const std::string text = joined(lines);
    SampleFile file("long.c", text);
    auto run = LspScript()
                   .open(file.uri(), text)
                   .range(2, file.uri(), 4190, 4210)
                   .range(3, file.uri(), 10, 12)
                   .finish()
                   .run();
    std::vector<std::string> expected = file.expected(text);
    auto far = tokenLetters(run.answer(2)["result"]["data"], text, true);
    auto near = tokenLetters(run.answer(3)["result"]["data"], text, true);
    for (int n = 4190; n <= 4210; ++n) EXPECT_EQ(far[n], expected[n]) << "line " << n;
    for (int n = 10; n <= 12; ++n) EXPECT_EQ(near[n], expected[n]) << "line " << n;
    // Only the lines asked for carry tokens.
    EXPECT_EQ(far[4180], std::string(far[4180].size(), '.'));
}

// Far below the known colours, a client that takes refreshes gets the colours of a jump at
// once; the server then parses down to the range while idle and asks for a refresh when the
// exact colours differ (here: a comment opened on line 0 is still open there). A client that
// does not take refreshes waits for the exact answer.
TEST(LspTokens, FarRangeAfterAJumpIsRefreshedWhenWrong) {
    auto textWith = [](const std::string& first) {
        std::vector<std::string> lines{first};
        for (int i = 1; i < 30000; ++i) lines.push_back("int y = " + std::to_string(i) + ";");
        return joined(lines);
    };
    auto refreshes = [](const LspScript::Run& run) {
        int count = 0;
        for (const Json& message : run.messages)
            count += message.value("method", "") == "workspace/semanticTokens/refresh";
        return count;
    };
    struct Case {
        const char* what;
        std::string firstLine;
        bool refresh;
        bool exactAtOnce;
        int refreshRequests;
    } cases[] = {
        {"an open comment, client with refresh", "/* opened", true, false, 1},
        {"no block open, client with refresh", "int x;", true, true, 0},
        {"an open comment, client without refresh", "/* opened", false, true, 0},
    };
    for (const Case& c : cases) {
        const std::string text = textWith(c.firstLine);
        SampleFile file("far.c", text);
        // No shutdown: the server is idle once the input has ended, and settles then.
        auto run = LspScript(true, c.refresh)
                       .open(file.uri(), text)
                       .range(2, file.uri(), 20000, 20010)
                       .run();
        std::vector<std::string> expected = file.expected(text);
        auto letters = tokenLetters(run.answer(2)["result"]["data"], text, true);
        bool exact = true;
        for (int n = 20000; n <= 20010; ++n) exact = exact && letters[n] == expected[n];
        EXPECT_EQ(exact, c.exactAtOnce) << c.what;
        EXPECT_NE(letters[20005], std::string(letters[20005].size(), '.')) << c.what;
        EXPECT_EQ(refreshes(run), c.refreshRequests) << c.what;
    }
}

TEST(LspHighlight, BracketAndItsPartner) {
    struct Case {
        std::string line;
        bool utf8;
        int character;
        std::vector<int> expected;  // start characters of the highlights, in order
    } cases[] = {
        {"f(a(b)c);", true, 1, {1, 7}},   // the partner, not the nearer ')'
        {"f(a(b)c);", true, 6, {3, 5}},   // just right of ')' with no bracket under the cursor
        {"f(a(b)c);", true, 0, {}},       // on a letter in column 0
        // UTF-16: "é" is one unit, the emoji two; in UTF-8 two and four bytes.
        {"s(\"é\", 😀(x));", false, 9, {9, 11}},
        {"s(\"é\", 😀(x));", false, 13, {1, 12}},
        {"s(\"é\", 😀(x));", true, 12, {12, 14}},
    };
    for (const Case& c : cases) {
        SampleFile file("brackets.c", c.line + "\n");
        auto run = LspScript(c.utf8)
                       .open(file.uri(), c.line + "\n")
                       .request(2, "textDocument/documentHighlight",
                                {{"textDocument", {{"uri", file.uri()}}},
                                 {"position", {{"line", 0}, {"character", c.character}}}})
                       .finish()
                       .run();
        std::vector<int> starts;
        const Json answer = run.answer(2);
        for (const Json& highlight : answer["result"]) {
            starts.push_back(highlight["range"]["start"]["character"]);
            EXPECT_EQ(highlight["range"]["end"]["character"].get<int>(),
                      highlight["range"]["start"]["character"].get<int>() + 1);
        }
        EXPECT_EQ(starts, c.expected) << c.line << " at " << c.character;
    }
}

// The type comes from the name; where only the catch-all fits it, from languageId; the first
// line still chooses by the type's switches.
TEST(LspTypeChoice, NameThenLanguageIdThenFirstLine) {
    const std::string text = joined({"def f(): return 1 # c", "x = 'a'"});
    struct Case {
        std::string uri;
        std::string languageId;
        std::string sameAsCatOf;  // a file name that kestrel cat colours the same way
    } cases[] = {
        {"untitled:Untitled-1", "python", "same.py"},
        {"file:///tmp/script", "python", "same.py"},
        {"file:///tmp/notes.c", "python", "same.c"},  // the name decides
        {"untitled:Untitled-2", "no-such-language", "same.txt"},
    };
    for (const Case& c : cases) {
        SampleFile same(c.sameAsCatOf, text);
        auto run = LspScript().open(c.uri, text, c.languageId).full(2, c.uri).finish().run();
        EXPECT_EQ(tokenLetters(run.answer(2)["result"]["data"], text, true), same.expected(text))
            << c.uri << " " << c.languageId;
    }
    const std::string script = joined({"#!/bin/sh", "echo \"$HOME\" # c"});
    SampleFile shell("same.sh", script);
    auto run = LspScript().open("untitled:x", script, "plaintext").full(2, "untitled:x").finish().run();
    EXPECT_EQ(tokenLetters(run.answer(2)["result"]["data"], script, true), shell.expected(script));
}

TEST(LspProtocol, MalformedInputGetsAnErrorAndTheServerGoesOn) {
    const std::string nested(100000, '[');
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    } cases[] = {
        {"not JSON", framed("{\"jsonrpc\":"), -32700},
        {"no Content-Length", "Content-Type: x\r\n\r\n", -32700},
        {"a length that is no number", "Content-Length: 12x\r\n\r\n", -32700},
        {"a body over the limit", "Content-Length: 99999999999\r\n\r\n", -32700},
        {"a header line of 9000 bytes", std::string(9000, 'h') + "\r\n\r\n", -32700},
        {"nesting 100000 deep", framed(nested), -32700},
        {"bytes that are not UTF-8", framed("{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"\xff\"}"), -32700},
        {"an array", framed("[1,2]"), -32600},
        {"no jsonrpc", framed("{\"id\":5,\"method\":\"shutdown\"}"), -32600},
        {"a method that is a number", framed("{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":7}"), -32600},
        {"an id that is an object", framed("{\"jsonrpc\":\"2.0\",\"id\":{},\"method\":\"x\"}"), -32600},
        {"params that are a string",
         framed("{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"shutdown\",\"params\":\"x\"}"), -32602},
    };
    for (const Case& c : cases) {
        auto run = LspScript().raw(c.bytes).finish().run();
        ASSERT_GE(run.messages.size(), 3u) << c.what;
        const Json& error = run.messages[1];
        EXPECT_EQ(error["error"]["code"], c.code) << c.what << ": " << error;
        // The server answered what came after: shutdown, then exit with 0.
        EXPECT_EQ(run.answer(999)["result"], nullptr) << c.what;
        EXPECT_EQ(run.exitCode, 0) << c.what;
    }
}

// Well-formed frames whose messages have one value replaced by a value of another kind or out of
// range (a negative line, 2^40, a string for a number, an array for an object): each request
// is answered once, with a result or an error, and the server still shuts down cleanly.
TEST(LspProtocol, MessagesWithOneValueOutOfShapeAreAnsweredAndSurvived) {
    const std::string uri = "file:///tmp/mutated.c";
    const Json at = {{"line", 1}, {"character", 2}};
    const std::vector<Json> messages = {
        {{"method", "textDocument/didOpen"},
         {"params", {{"textDocument",
                      {{"uri", uri}, {"languageId", "c"}, {"version", 1},
                       {"text", "int a; /* x\n y */ f(1);\n\xc3\xa9\n"}}}}}},
        {{"method", "textDocument/didChange"},
         {"params", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                     {"contentChanges",
                      Json::array({{{"range", {{"start", at}, {"end", at}}}, {"text", "(/*"}}})}}}},
        {{"method", "textDocument/semanticTokens/full"}, {"params", {{"textDocument", {{"uri", uri}}}}}},
        {{"method", "textDocument/semanticTokens/full/delta"},
         {"params", {{"textDocument", {{"uri", uri}}}, {"previousResultId", "1"}}}},
        {{"method", "textDocument/semanticTokens/range"},
         {"params", {{"textDocument", {{"uri", uri}}}, {"range", {{"start", at}, {"end", at}}}}}},
        {{"method", "textDocument/documentHighlight"},
         {"params", {{"textDocument", {{"uri", uri}}}, {"position", at}}}},
    };
    const std::vector<Json> odd = {-1, 1099511627776, 1e300, "x", "", Json::array(),
                                   Json::object(), nullptr, true, 0, 3, Json::array({1, 2})};
    // A fixed linear congruential sequence: the same cases every run.
    uint32_t seed = 12345;
    auto next = [&](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    LspScript script;
    std::vector<int> requests;
    for (int round = 0; round < 400; ++round) {
        Json message = messages[next(static_cast<uint32_t>(messages.size()))];
        // Every value of the params, found by a walk, may be the one replaced.
        std::vector<Json*> values;
        std::vector<Json*> pending{&message["params"]};
        while (!pending.empty()) {
            Json* value = pending.back();
            pending.pop_back();
            values.push_back(value);
            if (value->is_structured())
                for (Json& child : *value) pending.push_back(&child);
        }
        *values[next(static_cast<uint32_t>(values.size()))] =
            odd[next(static_cast<uint32_t>(odd.size()))];
        const std::string method = message["method"];
        if (method.find("didO") != std::string::npos || method.find("didC") != std::string::npos) {
            script.notify(method, message["params"]);
        } else {
            requests.push_back(100 + round);
            script.request(100 + round, method, message["params"]);
        }
        if (round % 50 == 0) script.open(uri, "int a; /* x\n y */ f(1);\n");
    }
    auto run = script.finish().run();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (int id : requests) {
        int answers = 0;
        for (const Json& m : run.messages) answers += m.contains("id") && m["id"] == id;
        EXPECT_EQ(answers, 1) << "request " << id;
    }
}

TEST(LspProtocol, RequestsThatCannotBeServed) {
    SampleFile file("x.c", "int x;\n");
    struct Case {
        const char* what;
        std::string method;
        Json params;
        int code;
    } cases[] = {
        {"an unknown method", "textDocument/hover", {{"textDocument", {{"uri", file.uri()}}}}, -32601},
        {"a document not open", "textDocument/semanticTokens/full",
         {{"textDocument", {{"uri", "file:///nowhere.c"}}}}, -32602},
        {"no textDocument", "textDocument/semanticTokens/full", Json::object(), -32602},
        {"a negative line", "textDocument/documentHighlight",
         {{"textDocument", {{"uri", file.uri()}}}, {"position", {{"line", -1}, {"character", 0}}}},
         -32602},
        {"a range of strings", "textDocument/semanticTokens/range",
         {{"textDocument", {{"uri", file.uri()}}}, {"range", {{"start", "a"}, {"end", "b"}}}},
         -32602},
    };
    for (const Case& c : cases) {
        auto run = LspScript().open(file.uri(), "int x;\n").request(7, c.method, c.params).finish().run();
        EXPECT_EQ(run.answer(7)["error"]["code"], c.code) << c.what << ": " << run.answer(7);
        EXPECT_EQ(run.exitCode, 0) << c.what;
    }
    // A faulty notification gets no answer and changes nothing.
    const std::string text = "int x; /* c */\n";
    SampleFile same("same.c", text);
    auto run = LspScript()
                   .open(same.uri(), text)
                   .change(same.uri(), {Json{{"range", "bad"}, {"text", "y"}}})
                   .notify("textDocument/didChange", Json::array())
                   .full(2, same.uri())
                   .finish()
                   .run();
    EXPECT_EQ(tokenLetters(run.answer(2)["result"]["data"], text, true), same.expected(text));
    EXPECT_EQ(run.messages.size(), 3u);
}

TEST(LspProtocol, LifeCycleAndCancellation) {
    // Before initialize, a request is refused; after shutdown as well.
    auto early = LspScript()
                     .raw("")
                     .request(2, "shutdown", nullptr)
                     .request(3, "textDocument/semanticTokens/full", Json::object())
                     .notify("exit", nullptr)
                     .run();
    EXPECT_EQ(early.answer(3)["error"]["code"], -32600);
    EXPECT_EQ(early.exitCode, 0);

    ProcessResult uninitialized = runKestrel(
        {"lsp"}, framed(R"({"jsonrpc":"2.0","id":1,"method":"shutdown"})"));
    EXPECT_NE(uninitialized.out.find("-32002"), std::string::npos) << uninitialized.out;
    EXPECT_EQ(uninitialized.exitCode, 1);  // the input ended without exit

    auto noShutdown = LspScript().notify("exit", nullptr).run();
    EXPECT_EQ(noShutdown.exitCode, 1);

    // A cancellation that is read ahead of its request's answer.
    SampleFile file("x.c", "int x;\n");
    auto cancelled = LspScript()
                         .open(file.uri(), "int x;\n")
                         .full(7, file.uri())
                         .notify("$/cancelRequest", {{"id", 7}})
                         .full(8, file.uri())
                         .finish()
                         .run();
    EXPECT_EQ(cancelled.answer(7)["error"]["code"], -32800);
    EXPECT_TRUE(cancelled.answer(8).contains("result"));

    // A frame cut short by the end of the input ends the server without an answer to it.
    auto cut = LspScript().raw("Content-Length: 100\r\n\r\n{\"jsonrpc\"").run();
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_EQ(cut.messages.size(), 1u);
}

}  // namespace
}  // namespace kestrel_test
