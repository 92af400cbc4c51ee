// Words to values in one flat open-addressed table: a look-up hashes the word once, with no
// division and no node to follow, and compares the few words that share its slot's hash. The keys
// are views into storage the owner keeps; a word already present keeps its first value.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace prismel {

template <typename Value>
class WordMap {
 public:
  struct Slot {
    std::string_view key;
    Value value{};
    uint32_t hash = 0;
    bool used = false;
  };

  // The hash of a word, built a byte at a time (FNV-1a): start with HashStart, add each byte.
  static constexpr uint32_t HashStart = 2166136261u;
  static constexpr uint32_t hashAdd(uint32_t h, unsigned char c) { return (h ^ c) * 16777619u; }
  static uint32_t hashOf(std::string_view word) {
    uint32_t h = HashStart;
    for (const char c : word) h = hashAdd(h, static_cast<unsigned char>(c));
    return h;
  }

  // The value of `word`, or null when it is not held.
  const Value* find(std::string_view word) const { return find(word, hashOf(word)); }
  // The same, for a caller that hashed the word already (h is hashOf(word)).
  const Value* find(std::string_view word, uint32_t h) const {
    if (count_ == 0) return nullptr;
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.hash == h && s.key.size() == word.size() &&
          std::memcmp(s.key.data(), word.data(), word.size()) == 0) {
        return &s.value;
      }
    }
  }

  // Adds the word unless it is held already; true when it was added.
  bool emplace(std::string_view word, const Value& value) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const uint32_t h = hashOf(word);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.used) {
        s.key = word;
        s.value = value;
        s.hash = h;
        s.used = true;
        ++count_;
        return true;
      }
      if (s.hash == h && s.key == word) return false;
    }
  }

  size_t size() const { return count_; }
  // Every slot, used or not (look at `used`), in no particular order.
  const std::vector<Slot>& slots() const { return slots_; }

 private:
  void grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.resize(old.empty() ? 16 : old.size() * 2);
    mask_ = slots_.size() - 1;
    count_ = 0;
    for (const Slot& s : old)
      if (s.used) emplace(s.key, s.value);
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

}  // namespace prismel
