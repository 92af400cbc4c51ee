// Every test runs APPLIER in a fresh temporary tree: the engine on the test layer (Run()), or the
// built program as a child process. Helpers write and read files, snapshot a whole tree, and spell
// out the expected console bytes from the message table.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "test_layer.h"
#include "update_writer.h"

namespace applier_test {

// A message as printed: its text and the blank after it.
std::string Msg(int index);
// The four banner messages.
std::string Banner();
// The summary after an apply pass with these counts (dirs added, dirs deleted, files added,
// deleted, updated, up to date), without a failure list.
std::string Summary(int dirsAdded, int dirsDeleted, int added, int deleted, int updated,
                    int upToDate);
// Eight-digit count.
std::string Count(int value);

struct ChildResult {
    int status = -1;  // exit status, or 128 + signal
    std::string console;
    std::string output;  // standard output
};

class ApplierTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Empties the tree.
    void ClearTree();
    // Paths relative to the tree (the working directory).
    void WriteFile(const std::string &path, const std::string &content);
    std::string ReadFile(const std::string &path) const;
    bool Exists(const std::string &path) const;
    void MakeDir(const std::string &path);
    // Modification time, seconds since the epoch.
    long long ModifiedAt(const std::string &path) const;
    // Every file (with its content) and directory (with a trailing "/") of the tree.
    std::map<std::string, std::string> Snapshot() const;

    // Writes the framed update file beside the tree and returns its path.
    std::string WriteUpdate(const Update &update, const std::string &name = "update.upd");
    std::string WriteUpdateBytes(const std::string &framed, const std::string &name = "update.upd");
    // Runs the engine on the test layer with the update file as the argument.
    int RunEngine(const Update &update);
    int RunEngineOnFile(const std::string &path);
    // Runs build/bin/applier with these arguments in the tree, without a terminal; stdin feeds
    // standard input, or the file stdinPath does when it is given.
    ChildResult RunProgram(const std::vector<std::string> &args, const std::string &stdinText = "",
                           const std::string &stdinPath = "");

    const std::string &Console() const { return layer.Console(); }

    TestLayer layer;
    std::string root;  // holds the tree and the update files
    std::string tree;  // the working directory of the runs

private:
    std::string startDir_;
};

// The program under test.
std::string ApplierProgram();

}  // namespace applier_test
