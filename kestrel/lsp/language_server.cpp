// The methods of kestrel lsp (see language_server.h).
#include "kestrel/lsp/language_server.h"

#include <algorithm>
#include <cstdio>

#include "kestrel/lsp/semantic_tokens.h"
#include "kestrel/lsp/token_legend.h"
#include "project_version.h"

namespace kestrel::lsp {

// What the server keeps for one open document. colors holds a reference to text, so a Document
// must stay at one address; the map holds it by pointer. In the constructor this->text names the
// member, as plain text there is the parameter.
struct LanguageServer::Document {
    Document(std::string_view text, std::string fileName, PluginModule& plugin, int& nextEditorId)
        : text(text), colors(std::move(fileName), this->text, plugin, nextEditorId) {}
    DocumentText text;
    DocumentColors colors;  // after text: it reads the text and goes first
    std::string resultId;   // of the last full or delta answer
    std::vector<uint32_t> tokens;
    std::vector<LineRuns> jumped;  // ranges answered after a jump, not yet checked
    bool jumpsDiffered = false;    // one of them was not what the exact colours are
};

namespace {

constexpr int kTextDocumentSyncIncremental = 2;
// A range this many lines below the known colours is answered after a jump when the client
// takes a refresh: the plug-in parses about 1.4 million lines of C a second, 7 ms for these, and
// from farther down the exact answer would pass the 10 ms an editor waits for its screen.
constexpr size_t kJumpDistance = 10000;
// Lines parsed in one idle step: a request that comes meanwhile waits at most for them (3 ms).
constexpr size_t kSettleStep = 4096;
constexpr int kHighlightText = 1;

// answer() turns the throw into an error response, handle() into a line on stderr, so the helpers
// below need no fault results of their own.
[[noreturn]] void invalidParams(const std::string& why) { throw RpcError{kInvalidParams, why}; }

const Json& member(const Json& object, const char* name) {
    if (!object.is_object())
        invalidParams(std::string("expected an object holding '") + name + "'");
    auto found = object.find(name);
    if (found == object.end()) invalidParams(std::string("'") + name + "' is missing");
    return *found;
}

std::string stringMember(const Json& object, const char* name) {
    const Json& value = member(object, name);
    if (!value.is_string()) invalidParams(std::string("'") + name + "' is not a string");
    return value.get<std::string>();
}

size_t countMember(const Json& object, const char* name) {
    const Json& value = member(object, name);
    if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<long>() >= 0))
        invalidParams(std::string("'") + name + "' is not a whole number of 0 or more");
    return value.get<size_t>();
}

Position positionOf(const Json& position) {
    return {countMember(position, "line"), countMember(position, "character")};
}

std::string uriOf(const Json& params) {
    return stringMember(member(params, "textDocument"), "uri");
}

Json legend() {
    Json types = Json::array();
    for (std::string_view name : tokenTypeNames()) types.push_back(name);
    return {{"tokenTypes", types}, {"tokenModifiers", Json::array()}};
}

// A notification has no answer that could carry the fault, so it goes to stderr. The precision in
// %.*s is needed because a string_view need not end in a zero byte.
void reportNotificationFault(std::string_view method, const std::string& why) {
    std::fprintf(stderr, "kestrel lsp: %.*s: %s\n", static_cast<int>(method.size()), method.data(),
                 why.c_str());
}

}  // namespace

// Fills the two tables that answer() and handle() look methods up in. A request entry returns its
// result as JSON text, a notification entry nothing. The token handlers write that text
// themselves, so their long arrays are not first built up as Json values.
LanguageServer::LanguageServer(int input, int output, PluginModule& plugin,
                               const FileTypeChoice& types)
    : reader_(input), output_(output), plugin_(plugin), types_(types) {
    auto request = [this](const char* name, Json (LanguageServer::*method)(const Json&)) {
        requests_[name] = [this, method](const Json& params) {
            return (this->*method)(params).dump(-1, ' ', false, Json::error_handler_t::replace);
        };
    };
    auto tokensRequest = [this](const char* name,
                                std::string (LanguageServer::*method)(const Json&)) {
        requests_[name] = [this, method](const Json& params) { return (this->*method)(params); };
    };
    auto notification = [this](const char* name, void (LanguageServer::*method)(const Json&)) {
        notifications_[name] = [this, method](const Json& params) { (this->*method)(params); };
    };
    request("initialize", &LanguageServer::initialize);
    tokensRequest("textDocument/semanticTokens/full", &LanguageServer::fullTokens);
    tokensRequest("textDocument/semanticTokens/full/delta", &LanguageServer::deltaTokens);
    tokensRequest("textDocument/semanticTokens/range", &LanguageServer::rangeTokens);
    request("textDocument/documentHighlight", &LanguageServer::documentHighlight);
    requests_["shutdown"] = [this](const Json&) {
        shutdown_ = true;
        return std::string("null");
    };
    notification("textDocument/didOpen", &LanguageServer::didOpen);
    notification("textDocument/didChange", &LanguageServer::didChange);
    notification("textDocument/didClose", &LanguageServer::didClose);
    notifications_["initialized"] = [](const Json&) {};
    notifications_["exit"] = [this](const Json&) { exited_ = true; };
}

// Defaulted here because destroying documents_ needs Document complete, and it is defined in this
// file.
LanguageServer::~LanguageServer() = default;

int LanguageServer::run() {
    while (!exited_ && !outputFailed_) {
        // Idle work is done only while no frame is read ahead, one step at a time, and the loop
        // comes back here to look again. next() is reached once there is a frame or nothing left
        // to settle.
        if (reader_.readAhead().empty() && settleJumps()) continue;
        Frame frame = reader_.next();
        if (frame.kind == Frame::Kind::End) break;
        if (frame.kind == Frame::Kind::BadHeader) {
            send(errorMessage(Json(), {kParseError, "malformed frame: " + frame.error}));
            continue;
        }
        handle(frame.body);
    }
    // 0 needs both the shutdown request and the exit notification; end of input or a failed write
    // gives 1.
    return exited_ && shutdown_ ? 0 : 1;
}

// Takes one step towards the exact colours of ranges that were answered after a jump, for one
// document per call, and returns whether there was such a document. run() calls it until it
// returns false or input comes.
bool LanguageServer::settleJumps() {
    for (auto& [uri, doc] : documents_) {
        if (doc->jumped.empty()) continue;
        size_t target = 0;
        for (const LineRuns& runs : doc->jumped) target = std::max(target, runs.end());
        // With coloredEnd 0 and target 20040 the steps end at 4096, 8192, 12288, 16384 and 20040.
        // target is never past the text, as rangeTokens() clamps its ranges and didChange() drops
        // them.
        doc->colors.colorThrough(std::min(target, doc->colors.coloredEnd() + kSettleStep));
        const LineRuns& known = doc->colors.known();
        // A range waits until the exact colours reach its end, is compared once and then dropped.
        // jumpsDiffered remembers a difference while other ranges still wait.
        std::erase_if(doc->jumped, [&](const LineRuns& runs) {
            if (runs.end() > known.end()) return false;
            if (!known.sameLines(runs, runs.first(), runs.end())) doc->jumpsDiffered = true;
            return true;
        });
        // One refresh serves all the ranges of the document, so it waits for the last of them.
        // When the client asks again, it gets these lines from the known colours. Jumps are made
        // only when refreshSupport_ is set, so other clients never get this request.
        if (doc->jumped.empty() && doc->jumpsDiffered) {
            doc->jumpsDiffered = false;
            send(requestMessage("kestrel-refresh-" + std::to_string(nextRefreshId_++),
                                "workspace/semanticTokens/refresh"));
        }
        return true;
    }
    return false;
}

void LanguageServer::send(const std::string& message) {
    if (!outputFailed_ && !writeFrame(output_, message)) outputFailed_ = true;
}

void LanguageServer::handle(std::string_view body) {
    Incoming in = readMessage(body);
    switch (in.kind) {
        case Incoming::Kind::Invalid: send(errorMessage(in.id, in.error)); return;
        case Incoming::Kind::Response: return;  // to a refresh request: nothing to do
        case Incoming::Kind::Request: answer(in); return;
        case Incoming::Kind::Notification: break;
    }
    if (!initialized_ && in.method != "exit") return;  // dropped, as LSP asks
    auto found = notifications_.find(in.method);
    // $/cancelRequest is read ahead of the request it names; one that comes later finds the
    // request answered. Other notifications unknown here are ignored.
    if (found == notifications_.end()) return;
    try {
        found->second(in.params);
    } catch (const RpcError& error) {
        reportNotificationFault(in.method, error.message);
    } catch (const Json::exception& error) {
        reportNotificationFault(in.method, error.what());
    }
}

// Looks for a cancellation of the request among the frames that have already come in. The frame
// found is taken out, so that the loop does not handle it again.
bool LanguageServer::cancelledAhead(const Json& id) {
    std::deque<Frame>& ahead = reader_.readAhead();
    for (auto frame = ahead.begin(); frame != ahead.end(); ++frame) {
        // Only a small body can be a cancellation; the rest is not parsed twice.
        if (frame->kind != Frame::Kind::Message || frame->body.size() > 512 ||
            frame->body.find("$/cancelRequest") == std::string::npos)
            continue;
        Incoming in = readMessage(frame->body);
        // readMessage() gives a request an id that is not null, so a cancellation without an id,
        // read as null here, matches none.
        if (in.kind == Incoming::Kind::Notification && in.method == "$/cancelRequest" &&
            in.params.is_object() && in.params.value("id", Json()) == id) {
            ahead.erase(frame);
            return true;
        }
    }
    return false;
}

void LanguageServer::answer(const Incoming& request) {
    // These checks go from the server's state to the request, and the cancellation is looked for
    // just before the work it would save. Each path sends one answer.
    if (shutdown_) {
        send(errorMessage(request.id, {kInvalidRequest, "the server is shut down"}));
        return;
    }
    if (!initialized_ && request.method != "initialize") {
        send(errorMessage(request.id, {kServerNotInitialized, "initialize first"}));
        return;
    }
    auto found = requests_.find(request.method);
    if (found == requests_.end()) {
        send(errorMessage(request.id, {kMethodNotFound, "no method '" + request.method + "'"}));
        return;
    }
    if (cancelledAhead(request.id)) {
        send(errorMessage(request.id, {kRequestCancelled, "cancelled"}));
        return;
    }
    try {
        send(resultMessage(request.id, found->second(request.params)));
    } catch (const RpcError& error) {
        send(errorMessage(request.id, error));
    } catch (const Json::exception& error) {
        send(errorMessage(request.id, {kInvalidParams, error.what()}));
    }
}

// The URI must match the text given to didOpen byte for byte. The reference ends when the document
// is closed or opened again.
LanguageServer::Document& LanguageServer::document(const Json& params) {
    std::string uri = uriOf(params);
    auto found = documents_.find(uri);
    if (found == documents_.end()) invalidParams("the document '" + uri + "' is not open");
    return *found->second;
}

Json LanguageServer::initialize(const Json& params) {
    if (initialized_) throw RpcError{kInvalidRequest, "initialize was sent twice"};
    if (!params.is_object()) invalidParams("expected an object");
    const Json offered =
        params.value("/capabilities/general/positionEncodings"_json_pointer, Json::array());
    const Json refresh = params.value(
        "/capabilities/workspace/semanticTokens/refreshSupport"_json_pointer, Json(false));
    refreshSupport_ = refresh.is_boolean() && refresh.get<bool>();
    // UTF-8 is taken wherever it stands in the client's list, since columns here are bytes; UTF-16
    // is what LSP assumes otherwise.
    encoding_ =
        offered.is_array() && std::find(offered.begin(), offered.end(), "utf-8") != offered.end()
            ? PositionEncoding::Utf8
            : PositionEncoding::Utf16;
    // Set only after the checks above, so that an initialize they refuse can be sent again.
    initialized_ = true;
    return {
        {"capabilities",
         {{"positionEncoding", encoding_ == PositionEncoding::Utf8 ? "utf-8" : "utf-16"},
          {"textDocumentSync", {{"openClose", true}, {"change", kTextDocumentSyncIncremental}}},
          {"semanticTokensProvider",
           {{"legend", legend()}, {"full", {{"delta", true}}}, {"range", true}}},
          {"documentHighlightProvider", true}}},
        {"serverInfo", {{"name", "kestrel"}, {"version", PROJECT_VERSION_TEXT}}},
    };
}

void LanguageServer::didOpen(const Json& params) {
    const Json& item = member(params, "textDocument");
    std::string uri = stringMember(item, "uri");
    std::string text = stringMember(item, "text");
    std::string languageId = item.contains("languageId") && item["languageId"].is_string()
                                 ? item["languageId"].get<std::string>()
                                 : std::string();
    documents_.erase(uri);  // opened again: start over
    documents_[uri] = std::make_unique<Document>(text, types_.pluginFileName(uri, languageId),
                                                 plugin_, nextEditorId_);
}

void LanguageServer::didChange(const Json& params) {
    Document& doc = document(params);
    const Json& changes = member(params, "contentChanges");
    if (!changes.is_array()) invalidParams("'contentChanges' is not an array");
    // All are read before any is applied, so that a faulty one leaves the text as it was.
    struct Change {
        // A change without a range keeps these defaults, and DocumentText clamps the huge end line
        // to the end of the text.
        Position start;
        Position end{static_cast<size_t>(-1), 0};  // no range: the whole text
        std::string text;
    };
    std::vector<Change> read;
    for (const Json& change : changes) {
        Change& next = read.emplace_back();
        next.text = stringMember(change, "text");
        if (change.contains("range")) {
            const Json& range = change["range"];
            next.start = positionOf(member(range, "start"));
            next.end = positionOf(member(range, "end"));
        }
    }
    size_t firstChanged = doc.text.lineCount();
    for (const Change& change : read)
        firstChanged = std::min(firstChanged,
                                doc.text.replace(change.start, change.end, change.text, encoding_));
    doc.colors.textChangedFrom(firstChanged);
    // A client asks for the tokens of a changed text again.
    doc.jumped.clear();
    doc.jumpsDiffered = false;
}

void LanguageServer::didClose(const Json& params) { documents_.erase(uriOf(params)); }

// tokens and resultId change together, so that the id names exactly these numbers; range answers
// touch neither.
void LanguageServer::refreshTokens(Document& doc) {
    doc.colors.colorThrough(doc.text.lineCount());
    doc.tokens = encodeTokens(doc.colors.known(), doc.text, 0, doc.text.lineCount(), encoding_);
    doc.resultId = std::to_string(nextResultId_++);
}

std::string LanguageServer::fullTokens(const Json& params) {
    Document& doc = document(params);
    refreshTokens(doc);
    std::string result = "{\"resultId\":\"" + doc.resultId + "\",\"data\":";
    appendJsonArray(result, doc.tokens);
    return result + "}";
}

std::string LanguageServer::deltaTokens(const Json& params) {
    Document& doc = document(params);
    const std::string previous = stringMember(params, "previousResultId");
    // Before the first full answer resultId is empty, and an empty previousResultId would match
    // it; the second test sends that case to a full answer too.
    if (previous != doc.resultId || doc.resultId.empty()) return fullTokens(params);
    // Taken out first, since refreshTokens() overwrites doc.tokens.
    std::vector<uint32_t> before = std::move(doc.tokens);
    refreshTokens(doc);
    TokensEdit edit = tokensEdit(before, doc.tokens);
    std::string result = "{\"resultId\":\"" + doc.resultId + "\",\"edits\":[";
    // An edit that changes nothing is left out: edits is then empty, but the answer still has a
    // new id.
    if (edit.deleteCount > 0 || !edit.data.empty()) {
        result += "{\"start\":" + std::to_string(edit.start) +
                  ",\"deleteCount\":" + std::to_string(edit.deleteCount) + ",\"data\":";
        appendJsonArray(result, edit.data);
        result += "}";
    }
    return result + "]}";
}

std::string LanguageServer::rangeTokens(const Json& params) {
    Document& doc = document(params);
    const Json& range = member(params, "range");
    Position start = positionOf(member(range, "start"));
    Position end = positionOf(member(range, "end"));
    if (end.line < start.line) std::swap(start, end);
    // Whole lines: a client takes tokens beyond the range as well.
    const size_t first = std::min(start.line, doc.text.lineCount());
    const size_t last = std::min(end.line, doc.text.lineCount() - 1) + 1;
    std::string result = "{\"data\":";
    if (refreshSupport_ && first > doc.colors.coloredEnd() + kJumpDistance) {
        LineRuns runs = doc.colors.jumpedTo(first, last);
        appendJsonArray(result, encodeTokens(runs, doc.text, first, last, encoding_));
        doc.jumped.push_back(std::move(runs));
    } else {
        doc.colors.colorThrough(last);
        appendJsonArray(result, encodeTokens(doc.colors.known(), doc.text, first, last, encoding_));
    }
    return result + "}";
}

Json LanguageServer::documentHighlight(const Json& params) {
    Document& doc = document(params);
    Position at = positionOf(member(params, "position"));
    Json highlights = Json::array();
    if (at.line >= doc.text.lineCount()) return highlights;
    std::string_view line = doc.text.lineText(at.line);
    BytePosition cursor{at.line, byteColumn(line, at.column, encoding_)};
    for (BytePosition bracket : doc.colors.bracketsAt(cursor)) {
        std::string_view text = doc.text.lineText(bracket.line);
        const size_t start = clientColumn(text, bracket.column, encoding_);
        // A bracket is taken as one byte, and both ends are converted to the client's units: in
        // "é(" the bracket is byte 2, which is 1 to 2 in UTF-16 and 2 to 3 in UTF-8.
        const size_t end = clientColumn(text, bracket.column + 1, encoding_);
        highlights.push_back({{"range",
                               {{"start", {{"line", bracket.line}, {"character", start}}},
                                {"end", {{"line", bracket.line}, {"character", end}}}}},
                              {"kind", kHighlightText}});
    }
    return highlights;
}

}  // namespace kestrel::lsp
