// A growable store of bytes, for the words a long line holds until its end arrives. Small stores
// live on the heap; one past a mebibyte moves to a mapping of its own, which grows without
// copying where the system allows (platform.h), so a word of gigabytes is never held twice.
#pragma once

#include <cstddef>

namespace wordpick {

class HeldBytes {
 public:
  HeldBytes() = default;
  HeldBytes(const HeldBytes&) = delete;
  HeldBytes& operator=(const HeldBytes&) = delete;
  HeldBytes(HeldBytes&& other) noexcept;
  HeldBytes& operator=(HeldBytes&& other) noexcept;
  ~HeldBytes() { release(); }

  // Throws std::bad_alloc when memory runs out; what is held stays held.
  void append(const char* bytes, std::size_t size);
  const char* data() const { return bytes_; }
  std::size_t size() const { return size_; }
  // Empties the store and gives its memory back.
  void release();

 private:
  void grow(std::size_t more);

  char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace wordpick
