// JSON-RPC 2.0 as LSP uses it: one message per frame, a request (id and method), a notification
// (method, no id) or a response (id, result or error). Messages are read with nlohmann::json,
// whose parser keeps its own stack (a deeply nested body cannot overflow ours) and rejects text
// that is not UTF-8.
#ifndef KESTREL_LSP_JSON_RPC_H
#define KESTREL_LSP_JSON_RPC_H

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kestrel::lsp {

using Json = nlohmann::json;

enum ErrorCode {
    kParseError = -32700,
    kInvalidRequest = -32600,
    kMethodNotFound = -32601,
    kInvalidParams = -32602,
    kInternalError = -32603,
    kServerNotInitialized = -32002,
    kRequestCancelled = -32800,
};

// A fault to answer a request with; handlers throw it.
struct RpcError {
    int code;
    std::string message;
};

struct Incoming {
    enum class Kind { Request, Notification, Response, Invalid };
    Kind kind = Kind::Invalid;
    Json id;  // null unless a request (or a response)
    std::string method;
    Json params;     // null when absent
    RpcError error;  // for Invalid: the answer to send (to id, when one could be read)
};

// Classifies one frame's body.
Incoming readMessage(std::string_view body);

// resultText: the result in JSON form.
std::string resultMessage(const Json& id, std::string_view resultText);
std::string errorMessage(const Json& id, const RpcError& error);
std::string requestMessage(const Json& id, std::string_view method);

}  // namespace kestrel::lsp

#endif
