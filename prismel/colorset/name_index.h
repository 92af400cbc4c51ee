// The first object of each name, names compared without case as everywhere in the colour set.
// Colour sets with thousands of schemes or defines would otherwise walk a list at every lookup.
#pragma once

#include <cstddef>
#include <unordered_map>

#include "prismel/colorset/names.h"

namespace prismel {

struct NameHash {
  size_t operator()(const char* name) const {
    size_t h = 14695981039346656037ull & static_cast<size_t>(-1);
    for (; *name; ++name) h = (h ^ lowerByte(static_cast<unsigned char>(*name))) * 1099511628211ull;
    return h;
  }
};

struct NameEqual {
  bool operator()(const char* a, const char* b) const { return nameEquals(a, b) != 0; }
};

// Keys are borrowed: each name must live as long as its entry (the objects own their names).
template <class T>
class NameIndex {
 public:
  // Remembers object under name unless an earlier object has that name; null names are ignored.
  void add(const char* name, T* object, int order) {
    if (name != nullptr) first_.emplace(name, Entry{object, order});
  }
  // The first object of that name, or null; *order receives its place in load order.
  T* find(const char* name, int* order = nullptr) const {
    if (name == nullptr) return nullptr;
    auto it = first_.find(name);
    if (it == first_.end()) return nullptr;
    if (order != nullptr) *order = it->second.order;
    return it->second.object;
  }
  void clear() { first_.clear(); }

 private:
  struct Entry {
    T* object;
    int order;
  };
  std::unordered_map<const char*, Entry, NameHash, NameEqual> first_;
};

}  // namespace prismel
