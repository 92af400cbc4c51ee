// A host that calls the exports from inside its own callback breaks the contract; the plug-in
// refuses every such nested call (result 0) and the call in progress goes on unharmed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_host.h"

namespace plugintest {
namespace {

const std::vector<std::string> Text = {"int x = 42; /* c", "still TODO", "end */ int"};

struct NestedCall {
  const char* name;
  std::function<int(TestHost&)> call;
};

std::vector<NestedCall> nestedCalls() {
  const PluginModule& m = PluginModule::get();
  return {
      {"refresh", [&m](TestHost& h) { return m.processEditorEvent(&h, 2, nullptr); }},
      {"close", [&m](TestHost& h) {
         HostWord id = 1;
         return m.processEditorEvent(&h, 3, &id);
       }},
      {"restart", [](TestHost& h) { return h.start(); }},
      {"exit", [&m](TestHost&) { return m.exitKestrel(); }},
  };
}

TEST(Reentry, NestedCallsAreRefusedAndChangeNothing) {
  std::vector<Paint> expected;
  {
    TestHost plain("paint");
    plain.start();
    Document doc("a.paint", Text);
    ASSERT_EQ(plain.refresh(doc), 1);
    expected = plain.paints();
  }
  for (const NestedCall& nested : nestedCalls()) {
    SCOPED_TRACE(nested.name);
    TestHost host("paint");
    host.start();
    Document doc("a.paint", Text);
    host.duringGetLine = [&host, &nested] { return nested.call(host); };
    ASSERT_EQ(host.refresh(doc), 1);
    ASSERT_FALSE(host.nestedResults.empty());
    for (int r : host.nestedResults) EXPECT_EQ(r, 0);
    EXPECT_EQ(host.paints(), expected);
    // The entry and the colour set survived: the next refresh paints the same.
    host.duringGetLine = nullptr;
    host.clear();
    ASSERT_EQ(host.refresh(doc), 1);
    EXPECT_EQ(host.paints(), expected);
  }
}

}  // namespace
}  // namespace plugintest
