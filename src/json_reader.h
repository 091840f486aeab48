#pragma once

// A JSON reader whose working stack is sound: the library's own stack computes "null plus an
// offset" on its first push, which is undefined behaviour (the sanitizer build stops on it).

#include <rapidjson/reader.h>

#include <cstddef>
#include <cstring>
#include <memory>

namespace quintara::json {

// The reader's allocator; it exists to give the reader the stack below.
struct ReaderAllocator : rapidjson::CrtAllocator {};

}  // namespace quintara::json

// The reader keeps open containers' member counts and the bytes of the string being read on a
// stack, whose type it takes from its allocator. This one, for the allocator above only, starts
// with a real buffer.
template <>
class rapidjson::internal::Stack<quintara::json::ReaderAllocator> {
 public:
  Stack(quintara::json::ReaderAllocator*, std::size_t capacity)
      : bytes_(new char[capacity]), capacity_(capacity) {}

  template <typename T>
  T* Push(std::size_t count = 1) {
    const std::size_t needed = size_ + sizeof(T) * count;
    if (needed > capacity_) grow(needed);
    T* top = reinterpret_cast<T*>(bytes_.get() + size_);
    size_ = needed;
    return top;
  }
  // The popped bytes stay readable until the next push.
  template <typename T>
  T* Pop(std::size_t count) {
    size_ -= sizeof(T) * count;
    return reinterpret_cast<T*>(bytes_.get() + size_);
  }
  template <typename T>
  T* Top() {
    return reinterpret_cast<T*>(bytes_.get() + size_ - sizeof(T));
  }
  void Clear() { size_ = 0; }

 private:
  void grow(std::size_t needed) {
    std::size_t capacity = capacity_ * 2;
    if (capacity < needed) capacity = needed;
    std::unique_ptr<char[]> bigger(new char[capacity]);
    std::memcpy(bigger.get(), bytes_.get(), size_);
    bytes_ = std::move(bigger);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_;
};

namespace quintara::json {

using Reader = rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, ReaderAllocator>;

}  // namespace quintara::json
