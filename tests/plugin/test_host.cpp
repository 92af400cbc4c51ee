// The test host's side of the host interface.
#include "test_host.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

namespace plugintest {

namespace fs = std::filesystem;

namespace {

// Looks up one export and casts it to F without any check, so F must match the export's real
// signature. A missing name aborts the run, so a null pointer never reaches the table built in
// get().
template <typename F>
F symbol(void* module, const char* name) {
  void* address = dlsym(module, name);
  if (!address) {
    ADD_FAILURE() << "prismel.so does not export " << name;
    std::abort();
  }
  return reinterpret_cast<F>(address);
}

}  // namespace

const PluginModule& PluginModule::get() {
  // The static local is filled on the first call and the handle is never closed, so the pointers
  // stay valid until the process ends and every TestHost drives the same loaded module. RTLD_NOW
  // makes an unresolved symbol fail here rather than in the middle of a test.
  static const PluginModule module = [] {
    const std::string path = std::string(PROJECT_BINARY_DIR) + "/lib/prismel.so";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
      std::abort();
    }
    return PluginModule{
        symbol<SetStartupInfoFn>(handle, "SetStartupInfo"),
        symbol<OpenPluginFn>(handle, "OpenPlugin"),
        symbol<ClosePluginFn>(handle, "ClosePlugin"),
        symbol<ProcessEditorEventFn>(handle, "ProcessEditorEvent"),
        symbol<ExitKESTRELFn>(handle, "ExitKESTREL"),
    };
  }();
  return module;
}

Document::Document(std::string name, const std::vector<std::string>& text) : fileName(std::move(name)) {
  setText(text);
}

// Lines are stored as bare characters without a closing NUL, so a reader has to go by the length
// in the request.
void Document::setText(const std::vector<std::string>& text) {
  lines.clear();
  for (const std::string& line : text) lines.emplace_back(line.begin(), line.end());
}

std::ostream& operator<<(std::ostream& out, const Paint& p) {
  // std::hex stays set on a stream, so std::dec is put back for whatever is printed next.
  return out << "{line " << p.line << ", " << p.start << ".." << p.end << ", 0x" << std::hex << p.attribute
             << std::dec << "}";
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

// Copies what the fixture folder contains, subfolders included, straight into the target, not the
// folder itself.
void copyFixture(const std::string& fixture, const std::string& folder) {
  const fs::path source = fs::path(TEST_SOURCE_DIR) / "fixtures" / fixture;
  if (!fs::is_directory(source)) {
    ADD_FAILURE() << "no fixture folder " << source;
    return;
  }
  fs::copy(source, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "prismel-test-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so afterwards the string holds the real path.
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "cannot make a temporary folder";
    std::abort();
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  fs::remove_all(path_, ignored);
}

TestHost::TestHost(const std::string& fixture) {
  std::string pattern = (fs::temp_directory_path() / "prismel-host-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "cannot make a temporary folder";
    std::abort();
  }
  folder_ = pattern;
  // An empty fixture name leaves the folder bare, for tests that write their own colour set or
  // want none.
  if (!fixture.empty()) copyFixture(fixture, folder_);
  info_.editorControl = &TestHost::control;
}

TestHost::~TestHost() {
  // The module's state outlives this host, so a host still started shuts it down before its folder
  // goes. exit() resets started_, so a test that has already called it does not cause a second
  // call here.
  if (started_) exit();
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

int TestHost::start(const std::optional<std::string>& modulePath) {
  const std::string path = modulePath ? *modulePath : folder_ + "/prismel.so";
  std::memset(info_.modulePath, 0, sizeof info_.modulePath);
  // Copying one byte less than the array keeps the final zero from the memset; a longer path is
  // cut short.
  std::strncpy(info_.modulePath, path.c_str(), sizeof info_.modulePath - 1);
  started_ = true;
  return PluginModule::get().setStartupInfo(&info_);
}

int TestHost::startWithRawPath(const char (&modulePath)[260]) {
  // All bytes are taken as they are and no NUL is added, unlike start().
  std::memcpy(info_.modulePath, modulePath, sizeof info_.modulePath);
  started_ = true;
  return PluginModule::get().setStartupInfo(&info_);
}

int TestHost::exit() {
  started_ = false;
  return PluginModule::get().exitKestrel();
}

int TestHost::refresh(Document& document, int event) {
  // control() answers from this document, which is only borrowed for the call. Don't nest
  // refresh(): the inner one would leave serving_ null while the outer event still needs it.
  serving_ = &document;
  const int result = PluginModule::get().processEditorEvent(this, event, nullptr);
  serving_ = nullptr;
  return result;
}

int TestHost::close(HostWord editorId) {
  HostWord word = editorId;
  // serving_ stays null during a close, so a callback made from it is reported as a failure.
  return PluginModule::get().processEditorEvent(this, EventClose, &word);
}

int TestHost::closeWithNullParam() { return PluginModule::get().processEditorEvent(this, EventClose, nullptr); }

int TestHost::control(void* editorHandle, int command, void* param) {
  auto* host = static_cast<TestHost*>(editorHandle);
  Document* document = host->serving_;
  if (!document) {
    ADD_FAILURE() << "the plug-in called the host outside a refresh (command " << command << ")";
    return 0;
  }
  switch (command) {
    case CmdGetLine: {
      auto* request = static_cast<LineRequest*>(param);
      // Logged before the range check, so linesRead() also shows requests for lines that don't
      // exist.
      host->commands.push_back({CmdGetLine, request->lineNumber, 0, 0, 0});
      if (request->text != nullptr) ADD_FAILURE() << "the text of a line request was not cleared";
      // Runs while serving_ is still set, in the middle of the plug-in's own event; each result is
      // kept for the test to check.
      if (host->duringGetLine) host->nestedResults.push_back(host->duringGetLine());
      const HostWord n = request->lineNumber;
      if (n < 0 || n >= static_cast<HostWord>(document->lines.size())) return 0;
      const std::vector<char>& line = document->lines[static_cast<size_t>(n)];
      // Takes precedence over claimedLength, but only for lines that exist; others have already
      // returned 0.
      if (document->nullTextLength) {
        request->text = nullptr;
        request->length = *document->nullTextLength;
        return 1;
      }
      // An empty line is answered with null and length 0. Otherwise the pointer leads into the
      // document and holds until its text changes. claimedLength alters only the number: with -4,
      // "(x" is still handed over, with length -4.
      request->text = line.empty() ? nullptr : line.data();
      request->length = document->claimedLength ? *document->claimedLength : static_cast<HostWord>(line.size());
      return 1;
    }
    case CmdGetView: {
      auto* view = static_cast<EditorView*>(param);
      host->commands.push_back({CmdGetView, 0, 0, 0, 0});
      view->editorId = document->editorId;
      view->fileName = document->nullFileName ? nullptr : document->fileName.c_str();
      view->windowWidth = document->windowWidth;
      view->windowHeight = document->windowHeight;
      view->cursorLine = document->cursorLine;
      view->cursorColumn = document->cursorColumn;
      view->topLine = document->topLine;
      view->leftColumn = document->leftColumn;
      return 1;
    }
    case CmdAddColor: {
      auto* request = static_cast<ColorRequest*>(param);
      // A start column of -1 is a clear, whose attribute is logged as 0 so that tests can compare
      // it whatever was sent.
      host->commands.push_back(
          {CmdAddColor, request->lineNumber, request->startColumn, request->endColumn,
           request->startColumn == -1 ? 0 : request->attribute});
      return 1;
    }
    default:
      ADD_FAILURE() << "unknown command " << command;
      return 0;
  }
}

std::vector<Paint> TestHost::paints() const {
  std::vector<Paint> result;
  for (const Command& c : commands)
    if (c.command == CmdAddColor) result.push_back({c.line, c.start, c.end, c.attribute});
  return result;
}

// Leaves out clears but keeps the default fill: of {0, -1, 0, 0} and {0, 0, 19, 0x12} only the
// second is returned.
std::vector<Paint> TestHost::regionsOf(HostWord line) const {
  std::vector<Paint> result;
  for (const Command& c : commands)
    if (c.command == CmdAddColor && c.line == line && c.start != -1)
      result.push_back({c.line, c.start, c.end, c.attribute});
  return result;
}

std::vector<HostWord> TestHost::linesRead() const {
  std::vector<HostWord> result;
  for (const Command& c : commands)
    if (c.command == CmdGetLine) result.push_back(c.line);
  return result;
}

}  // namespace plugintest
