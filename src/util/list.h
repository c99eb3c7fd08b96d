// The list operations every module shares. A list is a std::list of records
// (the list owns them, keeps insertion order and unlinks in constant time);
// a record that lives in a list carries the node fields as plain members:
// a type byte, a priority byte and its name in cName. SNODE bundles them for
// records that want to inherit them.
#pragma once

#include <cstdint>
#include <iterator>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace hv {

struct SNODE {
  uint8_t iType = 0;
  uint8_t iPri = 0;
  std::string cName;
};

// Makes the list empty (its records are freed).
template <typename T>
void NewList(std::list<T>& l) {
  l.clear();
}

namespace list_detail {
// The position after the record pAfter points to; the head for null.
template <typename T>
typename std::list<T>::iterator After(std::list<T>& l, const T* pAfter) {
  auto it = l.begin();
  if (pAfter != nullptr) {
    while (it != l.end() && &*it != pAfter) ++it;
    if (it != l.end()) ++it;
  }
  return it;
}
}  // namespace list_detail

// Appends a record; returns the stored one.
template <typename T>
T& AddTail(std::list<T>& l, std::type_identity_t<T> sNode) {
  return l.emplace_back(std::move(sNode));
}

// Links a record after the one pAfter points to, or at the head when pAfter
// is null (the header is the first record's predecessor). pAfter must belong
// to l. Returns the stored record.
template <typename T>
T& Insert(std::list<T>& l, std::type_identity_t<T> sNode, std::type_identity_t<const T*> pAfter) {
  return *l.insert(list_detail::After(l, pAfter), std::move(sNode));
}

// Unlinks and returns the first record; none when the list is empty.
template <typename T>
std::optional<T> RemHead(std::list<T>& l) {
  if (l.empty()) return std::nullopt;
  std::optional<T> s(std::move(l.front()));
  l.pop_front();
  return s;
}

// Unlinks and returns the last record; none when the list is empty.
template <typename T>
std::optional<T> RemTail(std::list<T>& l) {
  if (l.empty()) return std::nullopt;
  std::optional<T> s(std::move(l.back()));
  l.pop_back();
  return s;
}

// Unlinks the record pNode points to and returns it; none when it is not in l.
template <typename T>
std::optional<T> RemNode(std::list<T>& l, std::type_identity_t<const T*> pNode) {
  for (auto it = l.begin(); it != l.end(); ++it) {
    if (&*it == pNode) {
      std::optional<T> s(std::move(*it));
      l.erase(it);
      return s;
    }
  }
  return std::nullopt;
}

// The first record after pAfter (from the head when pAfter is null) whose
// name equals cName exactly, case included; null when there is none.
template <typename T>
T* FindName(std::list<T>& l, std::string_view cName,
            std::type_identity_t<const T*> pAfter = nullptr) {
  for (auto it = list_detail::After(l, pAfter); it != l.end(); ++it)
    if (it->cName == cName) return &*it;
  return nullptr;
}

template <typename T>
const T* FindName(const std::list<T>& l, std::string_view cName,
                  std::type_identity_t<const T*> pAfter = nullptr) {
  return FindName(const_cast<std::list<T>&>(l), cName, pAfter);
}

}  // namespace hv
