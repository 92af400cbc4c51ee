// Where an editor's lines come from. The plug-in asks the host for lines by number; kestrel cat
// holds only the pages it is showing of a stream, and kestrel view a mapped file whose lines it
// finds as they are asked for, so both answer through this one question.
#ifndef KESTREL_LINE_SOURCE_H
#define KESTREL_LINE_SOURCE_H

#include <optional>
#include <string_view>

namespace kestrel {

class LineSource {
public:
    virtual ~LineSource() = default;
    // Line n without its line end, or nothing when the source holds no such line (past the end,
    // or a line of a stream that is not read yet or no longer held).
    virtual std::optional<std::string_view> line(long n) = 0;
};

}  // namespace kestrel

#endif
