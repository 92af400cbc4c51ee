// Reads words from standard input and prints how often each occurs.
#include <iostream>
#include <map>
#include <string>

namespace count {

template <typename T>
class Histogram final {
public:
    // A key not yet in the map starts at zero, so its first add leaves 1.
    void add(const T& key) { ++counts_[key]; }
    auto begin() const noexcept { return counts_.begin(); }
    auto end() const noexcept { return counts_.end(); }

private:
    std::map<T, unsigned long> counts_;
};

}  // namespace count

int main()
{
    count::Histogram<std::string> h;
    std::string word;
    while (std::cin >> word) h.add(word);
    // The raw string holds a real line break, so indenting its second line would indent the
    // printed rule.
    const auto banner = R"(word	count
----	-----)";
    std::cout << banner << '\n';
    for (const auto& [w, n] : h) {
        std::cout << w << '\t' << n << "\n";
    }
    constexpr long long big = 1'000'000LL;
    static_assert(sizeof(big) >= 8, "long long is 64 bits");
    // Input without words gives exit status 1, after the header is printed.
    return h.begin() == h.end() ? 1 : 0;
}
