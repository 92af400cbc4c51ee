// Long lines in every shipped language whose strings or comments run over line ends: a string or
// comment that opens and closes on a line of 20,000 bytes (read whole) or 40,000 (cut where the
// engine stops reading) leaves the lines after it painted as after the same line kept short.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "test_host.h"

using namespace plugintest;

namespace {

struct LongLineCase {
  const char* fileName;
  const char* before;  // a line before the long one, or null
  const char* opener;  // what opens a string or comment
  const char* closer;  // what closes it, on the same line
  const char* after;   // the next line: code with a string and a comment in it
};

const LongLineCase Cases[] = {
    {"a.c", nullptr, "x = 1; /*", "*/", "char *y = \"b\"; /* c */"},
    {"a.cpp", nullptr, "auto s = R\"(", ")\";", "auto y = \"b\"; // c"},
    {"a.cs", nullptr, "int x; /*", "*/", "var y = \"b\"; // c"},
    {"a.css", nullptr, "a { color: red } /*", "*/", "b::after { content: \"b\" } /* c */"},
    {"a.scss", nullptr, "a { b: c } /*", "*/", "$y: \"b\"; // c"},
    {"a.dart", nullptr, "var s = '''", "''';", "var y = \"b\"; // c"},
    {"a.go", nullptr, "s := `", "`", "y := \"b\" // c"},
    {"a.hs", nullptr, "x = 1 {-", "-}", "y = \"b\" -- c"},
    {"a.html", nullptr, "<p>a</p> <!--", "-->", "<a href=\"b\">c</a> <!-- d -->"},
    {"a.java", nullptr, "int x; /*", "*/", "String y = \"b\"; // c"},
    {"a.js", nullptr, "let s = `", "`;", "let y = \"b\"; // c"},
    {"a.ts", nullptr, "let s = `", "`;", "let y: string = \"b\"; // c"},
    {"a.kt", nullptr, "val s = \"\"\"", "\"\"\"", "val y = \"b\" // c"},
    {"a.lua", nullptr, "x = 1 --[[", "]]", "local y = \"b\" -- c"},
    {"a.xml", nullptr, "<a/> <!--", "-->", "<b c=\"d\"/> <!-- e -->"},
    {"a.m", nullptr, "int x; /*", "*/", "NSString *y = @\"b\"; // c"},
    {"a.pas", nullptr, "x := 1; {", "}", "y := 'b'; { c }"},
    {"a.pl", nullptr, "my $s = \"", "\";", "my $y = 'b'; # c"},
    {"a.php", "<?php", "$x = 1; /*", "*/", "$y = \"b\"; // c"},
    {"a.ps1", nullptr, "$x = 1 <#", "#>", "$y = \"b\" # c"},
    {"a.proto", nullptr, "syntax = \"proto3\"; /*", "*/", "option y = \"b\"; // c"},
    {"a.py", nullptr, "s = \"\"\"", "\"\"\"", "y = \"b\"  # c"},
    {"a.R", nullptr, "s <- \"", "\"", "y <- 'b' # c"},
    {"a.rb", nullptr, "s = \"", "\"", "y = 'b' # c"},
    {"a.rs", nullptr, "let x = 1; /*", "*/", "let y = \"b\"; // c"},
    {"a.scala", nullptr, "val s = \"\"\"", "\"\"\"", "val y = \"b\" // c"},
    {"a.sh", nullptr, "s=\"", "\"", "y='b' # c"},
    {"a.sql", nullptr, "SELECT 1; /*", "*/", "SELECT 'b'; -- c"},
    {"a.swift", nullptr, "let x = 1 /*", "*/", "let y = \"b\" // c"},
    {"a.ex", nullptr, "x = \"", "\"", "y = \"b\" # c"},
    {"a.toml", nullptr, "s = \"\"\"", "\"\"\"", "y = \"b\" # c"},
    {"CMakeLists.txt", nullptr, "set(x 1) #[[", "]]", "set(y \"b\") # c"},
    {"a.rexx", nullptr, "x = 1 /*", "*/", "y = 'b' /* c */"},
    {"a.S", nullptr, "mov $1, %eax /*", "*/", "y: .ascii \"b\" # c"},
    {"a.d", nullptr, "int x; /*", "*/", "string y = \"b\"; // c"},
    {"a.elm", nullptr, "x = 1 {-", "-}", "y = \"b\" -- c"},
    {"a.fs", nullptr, "let x = 1 (*", "*)", "let y = \"b\" // c"},
    {"a.glsl", nullptr, "float x; /*", "*/", "float y = 1.0; // c"},
    {"a.groovy", nullptr, "def x = 1 /*", "*/", "def y = \"b\" // c"},
    {"a.jl", nullptr, "x = 1 #=", "=#", "y = \"b\" # c"},
    {"a.nim", nullptr, "let x = 1 #[", "]#", "let y = \"b\" # c"},
    {"a.nix", nullptr, "{ x = 1; /*", "*/", "y = \"b\"; # c"},
    {"a.ml", nullptr, "let x = 1 (*", "*)", "let y = \"b\""},
    {"a.sol", nullptr, "uint x; /*", "*/", "string y = \"b\"; // c"},
    {"a.v", nullptr, "wire x; /*", "*/", "wire y = 1'b1; // c"},
    {"a.cu", nullptr, "int x; /*", "*/", "char *y = \"b\"; // c"},
    {"a.coffee", nullptr, "x = 1 ###", "###", "y = \"b\" # c"},
    {"a.lisp", nullptr, "(setq x 1) #|", "|#", "(setq y \"b\") ; c"},
    {"a.graphql", nullptr, "type Q { x: Int } \"\"\"", "\"\"\"", "type R { y: String } # c"},
};

// The colour requests for the two lines after the long one, whose string or comment holds `fill`
// bytes.
std::vector<std::vector<Paint>> linesAfter(TestHost& host, const LongLineCase& c, size_t fill) {
  std::vector<std::string> text;
  if (c.before) text.emplace_back(c.before);
  const HostWord longLine = static_cast<HostWord>(text.size());
  text.push_back(std::string(c.opener) + std::string(fill, 'A') + c.closer);
  text.insert(text.end(), 2, c.after);
  Document doc(c.fileName, text);
  doc.windowWidth = 80;
  EXPECT_EQ(host.refresh(doc), 1);
  std::vector<std::vector<Paint>> out;
  for (HostWord line = longLine + 1; line <= longLine + 2; ++line) out.push_back(host.regionsOf(line));
  host.clear();
  host.close(doc.editorId);
  return out;
}

TEST(LongLines, TheLinesAfterALongStringOrCommentArePaintedAsAfterAShortOne) {
  TestHost host("paint");
  host.start(std::string(PROJECT_BINARY_DIR) + "/lib/prismel.so");
  for (const LongLineCase& c : Cases) {
    SCOPED_TRACE(c.fileName);
    const auto expected = linesAfter(host, c, 4);
    std::set<HostWord> attributes;
    for (const Paint& p : expected.front()) attributes.insert(p.attribute);
    ASSERT_GE(attributes.size(), 2u) << "the next line is painted in more than one colour";
    for (size_t fill : {size_t{20000}, size_t{40000}}) {
      SCOPED_TRACE(fill);
      EXPECT_EQ(linesAfter(host, c, fill), expected);
    }
  }
}

}  // namespace

// Minified files: one line of 30,000 bytes is painted to its end, as far as the engine reads.
TEST(LongLines, MinifiedLinesArePaintedPastTheOldCap) {
  TestHost host("paint");
  host.start(std::string(PROJECT_BINARY_DIR) + "/lib/prismel.so");
  struct Case {
    const char* fileName;
    std::string unit;
  };
  const Case cases[] = {
      {"a.json", "{\"k\": \"v\", \"n\": 12},"},
      {"a.css", "a.b{color:red;margin:0 1px}"},
      {"a.js", "f(\"v\",12);"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    std::string line;
    while (line.size() < 30000) line += c.unit;
    Document doc(c.fileName, {line});
    doc.leftColumn = 29000;
    doc.windowWidth = 200;
    ASSERT_EQ(host.refresh(doc), 1);
    std::set<HostWord> attributes;
    for (const Paint& p : host.regionsOf(0))
      if (p.end >= 29000) attributes.insert(p.attribute);
    EXPECT_GE(attributes.size(), 2u) << "more than the default colour past column 29,000";
    host.clear();
    host.close(doc.editorId);
  }
}
