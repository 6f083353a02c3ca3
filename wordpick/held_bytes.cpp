// Growing a long line's held bytes: on the heap while small, then in a mapping of their own.
#include "held_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform.h"

namespace wordpick {
namespace {

constexpr std::size_t mapped_size = std::size_t{1} << 20;

// A mapping's size is a whole number of huge pages: only then does the system align it for them.
constexpr std::size_t huge_page = std::size_t{2} << 20;

}  // namespace

HeldBytes::HeldBytes(HeldBytes&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

HeldBytes& HeldBytes::operator=(HeldBytes&& other) noexcept {
  if (this != &other) {
    release();
    bytes_ = std::exchange(other.bytes_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void HeldBytes::grow(std::size_t more) {
  if (more > SIZE_MAX - size_) throw std::bad_alloc();
  const std::size_t doubled = capacity_ <= SIZE_MAX / 2 ? 2 * capacity_ : SIZE_MAX;
  std::size_t capacity = std::max({size_ + more, doubled, std::size_t{256}});
  if (capacity > mapped_size && capacity <= SIZE_MAX - huge_page)
    capacity = (capacity + huge_page - 1) / huge_page * huge_page;
  void* grown = nullptr;
  if (capacity <= mapped_size) {
    grown = std::realloc(bytes_, capacity);
  } else if (capacity_ > mapped_size) {
    grown = platform::grow(bytes_, capacity_, capacity, size_);
  } else if ((grown = platform::map(capacity)) != nullptr) {
    if (size_ > 0) std::memcpy(grown, bytes_, size_);
    std::free(bytes_);
  }
  if (grown == nullptr) throw std::bad_alloc();
  bytes_ = static_cast<char*>(grown);
  capacity_ = capacity;
}

void HeldBytes::clear() {
  if (capacity_ > mapped_size) {
    release();
  } else {
    size_ = 0;
  }
}

void HeldBytes::release() {
  if (capacity_ > mapped_size) {
    platform::unmap(bytes_, capacity_);
  } else {
    std::free(bytes_);
  }
  bytes_ = nullptr;
  size_ = capacity_ = 0;
}

}  // namespace wordpick
