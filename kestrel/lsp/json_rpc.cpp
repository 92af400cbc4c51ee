// Reading and writing JSON-RPC messages (see json_rpc.h).
#include "kestrel/lsp/json_rpc.h"

namespace kestrel::lsp {
namespace {

std::string text(const Json& message) {
    // Strings from the input were UTF-8 when read; replace keeps a bad byte from throwing.
    return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

Incoming readMessage(std::string_view body) {
    // kind stays Invalid until a message has passed its checks; the returns with an error rely on
    // that default.
    Incoming in;
    // The false turns exceptions off: bad text comes back as a discarded value instead.
    Json message = Json::parse(body, nullptr, false);
    if (message.is_discarded()) {
        in.error = {kParseError, "the message is not JSON"};
        return in;
    }
    if (!message.is_object()) {
        in.error = {kInvalidRequest, "the message is not a JSON object"};
        return in;
    }
    auto id = message.find("id");
    const bool hasId = id != message.end();
    // The id is taken before the other checks, so that an error found further down can still be
    // answered to it. One of another kind, such as null or 1.5, leaves in.id null and is refused
    // after the version check.
    if (hasId && (id->is_string() || id->is_number_integer())) in.id = *id;
    auto version = message.find("jsonrpc");
    if (version == message.end() || *version != "2.0") {
        in.error = {kInvalidRequest, "the message is not JSON-RPC 2.0"};
        return in;
    }
    if (hasId && in.id.is_null()) {
        in.error = {kInvalidRequest, "the id is neither a number nor a string"};
        return in;
    }
    auto method = message.find("method");
    if (method == message.end()) {
        if (hasId && (message.contains("result") || message.contains("error"))) {
            in.kind = Incoming::Kind::Response;
            return in;
        }
        in.error = {kInvalidRequest, "the message has no method"};
        return in;
    }
    if (!method->is_string()) {
        in.error = {kInvalidRequest, "the method is not a string"};
        return in;
    }
    in.method = method->get<std::string>();
    // A null params is taken as none: clients send it with shutdown and exit.
    if (auto params = message.find("params"); params != message.end() && !params->is_null()) {
        if (!params->is_object() && !params->is_array()) {
            in.error = {kInvalidParams, "params is neither an object nor an array"};
            return in;
        }
        in.params = std::move(*params);
    }
    in.kind = hasId ? Incoming::Kind::Request : Incoming::Kind::Notification;
    return in;
}

// resultText goes in as it is, so the caller must pass complete JSON. Long token arrays are thus
// not parsed and written a second time.
std::string resultMessage(const Json& id, std::string_view resultText) {
    std::string message = "{\"jsonrpc\":\"2.0\",\"id\":" + text(id) + ",\"result\":";
    message.reserve(message.size() + resultText.size() + 1);
    message.append(resultText);
    message += '}';
    return message;
}

// A null id is written as null, the form for a message whose id could not be read.
std::string errorMessage(const Json& id, const RpcError& error) {
    return text(Json{{"jsonrpc", "2.0"},
                     {"id", id},
                     {"error", {{"code", error.code}, {"message", error.message}}}});
}

// The message carries no params member, so it suits only methods that take none.
std::string requestMessage(const Json& id, std::string_view method) {
    return text(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}});
}

}  // namespace kestrel::lsp
