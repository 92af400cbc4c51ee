// A host for the tests: loads build/lib/prismel.so the way an editor would, keeps documents in
// memory, answers CmdGetLine and CmdGetView and records every command the plug-in sends.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "prismel/host.h"

namespace plugintest {

// The exports of the module, resolved once per process with dlopen.
struct PluginModule {
  SetStartupInfoFn setStartupInfo;
  OpenPluginFn openPlugin;
  ClosePluginFn closePlugin;
  ProcessEditorEventFn processEditorEvent;
  ExitKESTRELFn exitKestrel;

  static const PluginModule& get();
};

// One open file with its editor's view. Lines are kept in buffers of exactly their length (no
// NUL after them), so a read past a line's end is a read outside its buffer.
struct Document {
  HostWord editorId = 1;
  std::string fileName = "test.txt";
  bool nullFileName = false;
  std::vector<std::vector<char>> lines;
  HostWord windowWidth = 40;
  HostWord windowHeight = 10;
  HostWord cursorLine = -1;
  HostWord cursorColumn = 0;
  HostWord topLine = 0;
  HostWord leftColumn = 0;
  // Host faults on purpose: lines answered with a null text and this length.
  std::optional<HostWord> nullTextLength;
  // Lines answered with a length the host claims; the buffer stays as it is.
  std::optional<HostWord> claimedLength;

  Document() = default;
  Document(std::string name, const std::vector<std::string>& text);
  void setText(const std::vector<std::string>& text);
};

// One command as the plug-in sent it.
struct Command {
  int command;      // CmdGetLine, CmdGetView or CmdAddColor
  HostWord line;    // the line asked for or painted
  HostWord start;   // CmdAddColor only
  HostWord end;     // inclusive
  HostWord attribute;
  bool operator==(const Command&) const = default;
};

// A colour request in short form, as tests write the expected ones.
struct Paint {
  HostWord line, start, end, attribute;
  bool operator==(const Paint&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Paint& p);

class TestHost {
 public:
  // A temporary module folder holding the files of fixtures/<fixture>/.
  explicit TestHost(const std::string& fixture);
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  const std::string& folder() const { return folder_; }
  // SetStartupInfo with the module path given, or folder()/prismel.so.
  int start(const std::optional<std::string>& modulePath = std::nullopt);
  // SetStartupInfo with a module path of exactly these 260 bytes (no NUL needed).
  int startWithRawPath(const char (&modulePath)[260]);
  int exit();
  // A refresh event (number 2, or `event`) for the document's editor.
  int refresh(Document& document, int event = 2);
  int close(HostWord editorId);
  int closeWithNullParam();

  // Called inside every CmdGetLine before it is answered: a host that breaks the contract by
  // calling the exports from there. Its results are collected in nestedResults.
  std::function<int()> duringGetLine;
  std::vector<int> nestedResults;

  // Everything the plug-in sent since the last clear.
  std::vector<Command> commands;
  void clear() { commands.clear(); }
  // The colour requests in order, clear requests (start -1) included.
  std::vector<Paint> paints() const;
  // The colour requests of one line other than clear requests, in order.
  std::vector<Paint> regionsOf(HostWord line) const;
  // The line numbers asked for with CmdGetLine, in order.
  std::vector<HostWord> linesRead() const;

 private:
  static int control(void* editorHandle, int command, void* param);
  std::string folder_;
  HostStartupInfo info_ = {};
  Document* serving_ = nullptr;
  bool started_ = false;
};

// Builds a file folder under the temporary directory; removed with its contents on destruction.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void copyFixture(const std::string& fixture, const std::string& folder);
void writeFile(const std::string& path, const std::string& content);

}  // namespace plugintest
