// `kestrel type` on the shipped colour set: the type chosen for everyday names, first lines and
// mode lines, and the command's own behaviour (standard input, --name, unreadable files).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process_runner.h"

namespace kestrel_test {
namespace {

// One row of the table below. It is a plain aggregate filled by position, so the order of the
// fields must stay as the rows write them: name, first line, expected type.
struct Choice {
    // Handed over as the value of --name. The test creates no file of this name, so rows may use
    // system paths such as /etc/passwd whatever the machine holds.
    const char* fileName;
    // Written without its line end, which the test adds. It may be empty, as for app.log, and then
    // the name alone has to settle the type.
    const char* firstLine;
    const char* type;
};

// Each row: a file of that name whose first line is given gets the type named.
const Choice kChoices[] = {
    {"/etc/hosts", "127.0.0.1 localhost", "hosts"},
    {"/etc/passwd", "root:x:0:0:root:/root:/bin/bash", "passwd"},
    {"/etc/fstab", "# /etc/fstab", "fstab"},
    {"/etc/crontab", "SHELL=/bin/sh", "crontab.system"},
    {"/etc/cron.d/e2scrub_all", "30 3 * * 0 root test -e /run/systemd/system", "crontab.system"},
    {"/tmp/crontab.Xy12ab/crontab", "# m h dom mon dow command", "crontab"},
    {"/etc/nginx/nginx.conf", "user www-data;", "nginx"},
    {"/etc/nginx/sites-available/default", "server {", "nginx"},
    {"/etc/apache2/apache2.conf", "ServerRoot \"/etc/apache2\"", "apache"},
    {"site/.htaccess", "RewriteEngine On", "apache"},
    {"/etc/ssh/sshd_config", "Include /etc/ssh/sshd_config.d/*.conf", "sshconfig"},
    {"/home/u/.ssh/config", "Host *", "sshconfig"},
    {"/home/u/.ssh/known_hosts", "example.org ssh-ed25519 AAAA", "sshkeys"},
    {"/etc/profile", "# /etc/profile", "shell"},
    {"/home/u/.bash_profile", "", "shell"},
    {".gitignore", "build/", "ignore"},
    {".dockerignore", "node_modules", "ignore"},
    {".git/COMMIT_EDITMSG", "Fix it", "gitcommit"},
    {".git/rebase-merge/git-rebase-todo", "pick 1fed57b x", "gitrebase"},
    {".gitmodules", "[submodule \"x\"]", "gitconfig"},
    {"/var/log/syslog", "Jan  4 21:23:16 host sshd[1]: x", "log"},
    {"/var/log/syslog.1", "Jan  4 21:23:16 host sshd[1]: x", "log"},
    {"app.log", "", "log"},
    {".env.local", "A=1", "dotenv"},
    {"requirements-dev.txt", "pytest", "requirements"},
    {"debian/control", "Source: x", "debcontrol"},
    {"/etc/apt/sources.list.d/debian.sources", "Types: deb", "debcontrol"},
    {"/etc/apt/sources.list", "deb http://deb.debian.org/debian bookworm main", "sourceslist"},
    {"/usr/share/man/man1/ls.1", ".TH LS 1", "roff"},
    // What man writes into a pager: no name, the title line decides.
    {"page", "LS(1)                  User Commands                  LS(1)", "manpage"},
    {"notes.txt", "see ls(1) and cp(1)", "default"},
    {"data.csv", "a,b", "csv"},
    {"/usr/lib/pkgconfig/zlib.pc", "prefix=/usr", "pkgconfig"},
    {"drivers/Kconfig", "menu \"x\"", "kconfig"},
    {"board.dts", "/dts-v1/;", "devicetree"},
    {"x.reg", "Windows Registry Editor Version 5.00", "reg"},
    {"main.tf", "resource \"a\" \"b\" {", "hcl"},
    {"Jenkinsfile", "pipeline {", "groovy"},
    {"build.gradle", "plugins {", "groovy"},
    {"BUILD", "load(\"x\")", "starlark"},
    {"meson.build", "project('x')", "meson"},
    {"configure.ac", "AC_INIT([x])", "m4"},
    {"setup.cfg", "[metadata]", "ini"},
    {"tox.ini", "[tox]", "ini"},
    {"notebook.ipynb", "{", "json"},
    {"composer.lock", "{", "json"},
    {"App.csproj", "<Project>", "markup"},
    {"Directory.Build.props", "<Project>", "markup"},
    {"MainWindow.xaml", "<Window", "markup"},
    {".babelrc", "{", "json"},
    {"events.jsonl", "{\"a\": 1}", "json"},
    {".editorconfig", "root = true", "ini"},
    {"/home/u/.zshrc", "export PATH", "shell"},
    {"/home/u/.profile", "# ~/.profile", "shell"},
    {"PKGBUILD", "pkgname=x", "shell"},
    {"mod.pyx", "cdef int x", "python"},
    {"lib.mk", "X = 1", "makefile"},
    {"solve.m", "% solve it", "matlab"},
    {"AppDelegate.m", "#import <UIKit/UIKit.h>", "objc"},
    {"family.pl", ":- module(family, []).", "prolog"},
    {"script.pl", "#!/usr/bin/perl", "perl"},
    // Files without a telling name: their first line decides.
    {"/usr/include/c++/12/vector", "// <vector> -*- C++ -*-", "cpp"},
    {"bin/tool", "#!/usr/bin/env php", "php"},
    {"bin/sum", "#!/usr/bin/awk -f", "awk"},
    {"bin/run", "#!/usr/bin/env fish", "fish"},
    {"bin/x", "#!/usr/bin/tclsh", "tcl"},
    {"init", ";; -*- mode: emacs-lisp -*-", "elisp"},
    {"notes", "vim: set ft=vim:", "vim"},
    {"README", "Just text", "default"},
};

// Runs the command once for each row, with the row's first line as the whole input, so a choice
// can rest on nothing but the name and that line.
TEST(KestrelType, ChoosesTheTypeOfEverydayNamesAndFirstLines) {
    for (const Choice& c : kChoices) {
        // The last argument "-" selects standard input, and --name supplies the name that the
        // input lacks. An empty first line still arrives as one line, "\n".
        ProcessResult r = runKestrel({"type", "--name", c.fileName, "-"}, std::string(c.firstLine) + "\n");
        // A failed run ends the test at this row and leaves later rows untried, while a wrong type
        // below is recorded and the loop goes on.
        ASSERT_EQ(r.exitCode, 0) << c.fileName << ": " << r.err;
        // For data.csv this is "-: csv (". The blank and bracket close the type's name: without
        // them a row expecting crontab would also accept crontab.system.
        const std::string want = std::string("-: ") + c.type + " (";
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The description after the bracket is left unchecked.
        EXPECT_EQ(r.out.rfind(want, 0), 0u) << c.fileName << " with \"" << c.firstLine << "\": " << r.out;
    }
}

// One run gets three paths with the unreadable one in the middle, so the line for the last file
// shows that the command carries on after a failure.
TEST(KestrelType, OneLineAFileAndAnErrorForWhatCannotBeRead) {
    ScratchDir dir;
    writeFile(dir / "a.py", "x = 1\n");
    // With no extension in the name, the "#!/bin/bash" line has to decide the type.
    writeFile(dir / "tool", "#!/bin/bash\necho\n");
    ProcessResult r = runKestrel({"type", (dir / "a.py").string(), (dir / "missing").string(),
                                  (dir / "tool").string()});
    // One unreadable file is enough for status 2, though the other two were answered.
    EXPECT_EQ(r.exitCode, 2);
    // The whole output is compared: paths as they were given, in argument order, and no line for
    // the missing file.
    EXPECT_EQ(r.out, (dir / "a.py").string() + ": python (Python)\n" + (dir / "tool").string() +
                         ": shell (Shell script)\n");
    EXPECT_NE(r.err.find("missing"), std::string::npos) << r.err;
}

TEST(KestrelType, UsageErrors) {
    // Without a file the command fails rather than falling back to standard input, which has to be
    // asked for with "-".
    EXPECT_EQ(runKestrel({"type"}).exitCode, 2);
    EXPECT_EQ(runKestrel({"type", "--bogus", "x"}).exitCode, 2);
    ProcessResult help = runKestrel({"type", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The help must state the same line format that the tests above match in real output.
    EXPECT_NE(help.out.find("FILE: NAME (DESCRIPTION)"), std::string::npos);
}

}  // namespace
}  // namespace kestrel_test
