// kestrel lsp on a generated 10 MB C file, as an editor drives it through a pipe: the time from
// sending a request to reading its whole answer, for a full request, range requests (a screen
// of 60 lines) on a fresh document (with a client that takes refreshes and one that does not)
// and on one whose colours are known, an edit near the top
// followed by a range request on the screen that shows it, and the full/delta after that edit.
// Each figure is the median of several rounds; the document is opened anew where it must be.
// usage: lsp_bench [--size MB] [--rounds N]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// The C text: a block of code repeated, the lines told apart by a number in a comment.
std::string makeText(long megabytes, long& lines) {
    static const char* const kBlock =
        "#include <stdio.h>\n"
        "/* A block of code that a header could hold,\n"
        "   with a comment over two lines. */\n"
        "static int table[16] = {0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987};\n"
        "int lookup(const char *name, int length) {\n"
        "    int hash = 0; // spread the bits\n"
        "    for (int i = 0; i < length; ++i) hash = hash * 31 + name[i];\n"
        "    if (hash < 0) return printf(\"negative: %d\\n\", hash);\n"
        "    return table[hash & 15] + 0x1F;\n"
        "}\n";
    std::string text;
    const size_t size = static_cast<size_t>(megabytes) << 20;
    lines = 0;
    for (long block = 0; text.size() < size; ++block) {
        text += "// block " + std::to_string(block) + "\n";
        text += kBlock;
        lines += 11;
    }
    return text;
}

// A whole answer is parsed only when small: an editor decodes a large one as it reads it, and
// this client's JSON reader would take longer than the server. Of a large one the id and the
// number of integers in its token data are read.
Json parseAnswer(std::string_view body) {
    if (body.size() < (1u << 20)) return Json::parse(body);
    const std::string_view key = "\"id\":";
    size_t at = body.find(key);
    Json answer = {{"id", std::atoi(body.data() + at + key.size())}};
    const size_t integers = static_cast<size_t>(std::count(body.begin(), body.end(), ',')) - 2;
    answer["result"]["integers"] = integers;
    const std::string_view resultKey = "\"resultId\":\"";
    if (size_t id = body.find(resultKey); id != std::string_view::npos) {
        std::string_view rest = body.substr(id + resultKey.size());
        answer["result"]["resultId"] = std::string(rest.substr(0, rest.find('"')));
    }
    return answer;
}

class Server {
public:
    explicit Server(const std::string& kestrel) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv{const_cast<char*>(kestrel.c_str()), const_cast<char*>("lsp"),
                                nullptr};
        if (posix_spawn(&pid_, kestrel.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start " + kestrel);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~Server() {
        ::close(to_);
        ::close(from_);
        int status;
        ::waitpid(pid_, &status, 0);
    }

    void send(const Json& message) {
        std::string body = message.dump();
        std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        for (size_t at = 0; at < frame.size();) {
            ssize_t n = ::write(to_, frame.data() + at, frame.size() - at);
            if (n <= 0) throw std::runtime_error("write to the server failed");
            at += static_cast<size_t>(n);
        }
    }
    void notify(const std::string& method, const Json& params) {
        send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    }
    // Sends a request and reads messages until its answer.
    Json request(const std::string& method, const Json& params) {
        const int id = nextId_++;
        send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
        for (;;) {
            Json message = read();
            if (message.contains("id") && message["id"] == id) {
                if (message.contains("error")) throw std::runtime_error(message.dump());
                return message["result"];
            }
        }
    }
    // Waits until the server has handled everything sent so far: a request that costs nothing
    // (the bracket pair at a line past the text).
    void barrier() {
        request("textDocument/documentHighlight",
                {{"textDocument", {{"uri", "file:///bench/big.c"}}},
                 {"position", {{"line", 1 << 30}, {"character", 0}}}});
    }

private:
    Json read() {
        for (;;) {
            size_t blank = held_.find("\r\n\r\n");
            if (blank != std::string::npos) {
                size_t length = std::stoul(held_.substr(16, blank - 16));
                if (held_.size() >= blank + 4 + length) {
                    Json message = parseAnswer(std::string_view(held_).substr(blank + 4, length));
                    held_.erase(0, blank + 4 + length);
                    return message;
                }
            }
            char chunk[1 << 16];
            ssize_t n = ::read(from_, chunk, sizeof chunk);
            if (n <= 0) throw std::runtime_error("the server ended");
            held_.append(chunk, static_cast<size_t>(n));
        }
    }

    pid_t pid_ = 0;
    int to_ = -1, from_ = -1;
    int nextId_ = 1;
    std::string held_;
};

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const char* const kUri = "file:///bench/big.c";

Json document() { return {{"uri", kUri}}; }

Json rangeParams(long first, long count) {
    return {{"textDocument", document()},
            {"range",
             {{"start", {{"line", first}, {"character", 0}}},
              {"end", {{"line", first + count}, {"character", 0}}}}}};
}

Json insertAt(long line, long character, const std::string& text) {
    Json at = {{"line", line}, {"character", character}};
    return {{"textDocument", {{"uri", kUri}, {"version", 2}}},
            {"contentChanges", Json::array({{{"range", {{"start", at}, {"end", at}}}, {"text", text}}})}};
}

}  // namespace

int main(int argc, char** argv) {
    long megabytes = 10;
    int rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size") == 0) megabytes = std::atol(argv[i + 1]);
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
    }
    long lines = 0;
    const std::string text = makeText(megabytes, lines);
    std::printf("kestrel lsp on a C file of %.1f MB, %ld lines (median of %d rounds)\n\n",
                static_cast<double>(text.size()) / (1 << 20), lines, rounds);
    // A client that takes workspace/semanticTokens/refresh, as VS Code does, and one that does
    // not: a range far below the known colours is answered after a jump for the first only.
    auto start = [](bool refresh) {
        auto server = std::make_unique<Server>(PROJECT_BINARY_DIR "/bin/kestrel");
        server->request(
            "initialize",
            {{"capabilities",
              {{"workspace", {{"semanticTokens", {{"refreshSupport", refresh}}}}}}}});
        server->notify("initialized", Json::object());
        return server;
    };
    auto withoutRefresh = start(false);
    auto withRefresh = start(true);
    Server& server = *withRefresh;
    const Json openParams = {
        {"textDocument", {{"uri", kUri}, {"languageId", "c"}, {"version", 1}, {"text", text}}}};
    const Json closeParams = {{"textDocument", document()}};
    const long screen = 60;
    const long middle = lines / 2;

    auto timed = [&](const char* what, auto&& before, auto&& measured) {
        std::vector<double> times;
        size_t tokens = 0;
        for (int r = 0; r < rounds; ++r) {
            before();
            auto start = Clock::now();
            tokens = measured();
            times.push_back(msSince(start));
        }
        std::printf("  %-62s %9.1f ms  (%zu tokens)\n", what, median(times), tokens);
    };
    auto reopen = [&] {
        server.notify("textDocument/didClose", closeParams);
        server.notify("textDocument/didOpen", openParams);
        server.barrier();
    };
    auto tokenCount = [](const Json& result) {
        if (result.contains("integers")) return result["integers"].get<size_t>() / 5;
        if (result.contains("data")) return result["data"].size() / 5;
        size_t n = 0;
        for (const Json& edit : result["edits"]) n += edit["data"].size() / 5;
        return n;
    };
    auto full = [&] {
        return tokenCount(server.request("textDocument/semanticTokens/full", closeParams));
    };
    auto range = [&](long first) {
        return [&, first] {
            return tokenCount(
                server.request("textDocument/semanticTokens/range", rangeParams(first, screen)));
        };
    };
    auto nothing = [] {};

    server.notify("textDocument/didOpen", openParams);
    timed(
        "didOpen of the whole text", [&] { server.notify("textDocument/didClose", closeParams); },
        [&] {
            server.notify("textDocument/didOpen", openParams);
            server.barrier();
            return size_t{0};
        });
    timed("full, fresh document", reopen, full);
    timed("range, top screen, fresh document", reopen, range(0));
    timed("range, middle screen, fresh document (after a jump)", reopen, range(middle));
    {
        Server& exact = *withoutRefresh;
        exact.notify("textDocument/didOpen", openParams);
        timed(
            "range, middle screen, fresh document, client without refresh",
            [&] {
                exact.notify("textDocument/didClose", closeParams);
                exact.notify("textDocument/didOpen", openParams);
                exact.barrier();
            },
            [&] {
                return exact.request("textDocument/semanticTokens/range",
                                     rangeParams(middle, screen))["data"].size() / 5;
            });
        exact.request("shutdown", nullptr);
        exact.notify("exit", nullptr);
    }
    reopen();
    full();
    timed("range, middle screen, colours known", nothing, range(middle));
    timed("range, last screen, colours known", nothing, range(lines - screen));
    timed("documentHighlight (bracket pair), middle of the file", nothing, [&] {
        // "int lookup(" of a block: the '(' at column 10, its partner on the same line.
        long line = middle - middle % 11 + 5;
        return server
            .request("textDocument/documentHighlight",
                     {{"textDocument", document()},
                      {"position", {{"line", line}, {"character", 10}}}})
            .size();
    });
    // An edit on line 10 (a character typed), then the screen that shows it.
    long column = 0;
    timed(
        "edit on line 10, then range on lines 0-60",
        [&] { full(); },
        [&] {
            server.notify("textDocument/didChange", insertAt(10, column++, "x"));
            return range(0)();
        });
    timed(
        "edit on line 10 opening a comment, then range 0-60",
        [&] {
            reopen();
            full();
        },
        [&] {
            server.notify("textDocument/didChange", insertAt(10, 0, "/*"));
            return range(0)();
        });
    std::string resultId;
    timed(
        "edit on line 10, then full/delta",
        [&] {
            resultId = server.request("textDocument/semanticTokens/full", closeParams)["resultId"];
        },
        [&] {
            server.notify("textDocument/didChange", insertAt(10, column++, "y"));
            return tokenCount(server.request(
                "textDocument/semanticTokens/full/delta",
                {{"textDocument", document()}, {"previousResultId", resultId}}));
        });
    server.request("shutdown", nullptr);
    server.notify("exit", nullptr);
    return 0;
}
