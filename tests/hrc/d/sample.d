// Word count
import std.stdio, std.string;
/+ nested /+ comments +/ +/
@safe int count(string text) pure {
    return cast(int) text.split().length;
}
void main() {
    auto s = r"C:\temp";
    char c = 'x';
    writeln("words: ", count("a b c"), 0x1F, 3.5f);
}
