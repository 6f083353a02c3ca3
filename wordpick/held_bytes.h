// A growable store of bytes, for the words a long line holds until its end arrives. A small store
// lives on the heap; one past a mebibyte moves to a mapping of its own, which grows without
// copying where the system allows (platform.h), so a word of gigabytes is never held twice.
#pragma once

#include <cstddef>
#include <cstring>

namespace wordpick {

class HeldBytes {
 public:
  HeldBytes() = default;
  HeldBytes(const HeldBytes&) = delete;
  HeldBytes& operator=(const HeldBytes&) = delete;
  HeldBytes(HeldBytes&& other) noexcept;
  HeldBytes& operator=(HeldBytes&& other) noexcept;
  ~HeldBytes() { release(); }

  // Short runs of bytes are copied in and out in pieces of this many: the store keeps that many
  // bytes to spare past what it holds, and `bytes` may be read as far past its end. (Output's
  // short_word is the same size.)
  static constexpr std::size_t piece = 16;

  // Throws std::bad_alloc when memory runs out; what is held stays held.
  void append(const char* bytes, std::size_t size) {
    if (size > capacity_ - size_ || capacity_ - size_ - size < piece) grow(size + piece);
    std::memcpy(bytes_ + size_, bytes, size <= piece ? piece : size);
    size_ += size;
  }
  // Where `size` more bytes go, with a piece to spare past them; then commit() as many as were
  // written. Throws std::bad_alloc as append does.
  char* reserve(std::size_t size) {
    if (size > capacity_ - size_ || capacity_ - size_ - size < piece) grow(size + piece);
    return bytes_ + size_;
  }
  void commit(std::size_t size) { size_ += size; }

  const char* data() const { return bytes_; }
  std::size_t size() const { return size_; }
  // Empties the store. Heap memory is kept for what comes next; a mapping, which only a word
  // past a mebibyte needs, is given back.
  void clear();
  // Empties the store and gives its memory back.
  void release();

 private:
  void grow(std::size_t more);

  char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace wordpick
