// kestrel lsp: a language server that hosts the plug-in. It reads framed JSON-RPC messages,
// answers one at a time on the thread that reads them (the plug-in runs on its host's thread),
// and keeps one editor per open document. What it answers: initialize (the capabilities and
// the token legend), the document's life (didOpen, incremental didChange, didClose), semantic
// tokens (full, full/delta, range), documentHighlight of a bracket pair, shutdown and exit.
// A request that a $/cancelRequest read ahead of it names is answered RequestCancelled.
//
// A range far below the lines whose colours are known would cost the parse of every line above
// it. When the client can be asked to refresh its tokens, such a range is answered at once with
// the colours the plug-in shows after a jump there; while no message is waiting, the server
// parses on down to it, and asks for a refresh (workspace/semanticTokens/refresh) when the
// exact colours differ from what it sent.
#ifndef KESTREL_LSP_LANGUAGE_SERVER_H
#define KESTREL_LSP_LANGUAGE_SERVER_H

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "kestrel/lsp/document_colors.h"
#include "kestrel/lsp/document_text.h"
#include "kestrel/lsp/file_type_choice.h"
#include "kestrel/lsp/json_rpc.h"
#include "kestrel/lsp/message_framing.h"
#include "kestrel/lsp/position_encoding.h"
#include "kestrel/plugin_module.h"

namespace kestrel::lsp {

class LanguageServer {
public:
    // Reads from input and writes to output; the plug-in and the type choice are borrowed.
    LanguageServer(int input, int output, PluginModule& plugin, const FileTypeChoice& types);
    ~LanguageServer();

    // Serves until exit or the end of the input; the process exit code: 0 after shutdown and
    // exit, 1 when the input ended or exit came without shutdown, as LSP asks.
    int run();

private:
    struct Document;
    // A request's result in JSON form.
    using Handler = std::function<std::string(const Json& params)>;

    void handle(std::string_view body);
    // One step of the parse down to the ranges answered after a jump; false when there is
    // nothing to do.
    bool settleJumps();
    void answer(const Incoming& request);
    bool cancelledAhead(const Json& id);
    void send(const std::string& message);
    Document& document(const Json& params);
    // Colours the whole document and keeps its tokens under a new result id.
    void refreshTokens(Document& doc);

    Json initialize(const Json& params);
    void didOpen(const Json& params);
    void didChange(const Json& params);
    void didClose(const Json& params);
    std::string fullTokens(const Json& params);
    std::string deltaTokens(const Json& params);
    std::string rangeTokens(const Json& params);
    Json documentHighlight(const Json& params);

    FrameReader reader_;
    int output_;
    bool outputFailed_ = false;
    PluginModule& plugin_;
    const FileTypeChoice& types_;
    PositionEncoding encoding_ = PositionEncoding::Utf16;
    bool refreshSupport_ = false;  // the client takes workspace/semanticTokens/refresh
    long nextRefreshId_ = 1;
    bool initialized_ = false;
    bool shutdown_ = false;
    bool exited_ = false;
    int nextEditorId_ = 1;
    long nextResultId_ = 1;
    std::map<std::string, std::unique_ptr<Document>, std::less<>> documents_;
    std::map<std::string, Handler, std::less<>> requests_;
    std::map<std::string, std::function<void(const Json&)>, std::less<>> notifications_;
};

}  // namespace kestrel::lsp

#endif
