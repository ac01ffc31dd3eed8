// CNodePool: the nodes of one node-based container (a map's entries), taken
// from chunks of many nodes instead of one allocation each, so that a cache
// of many objects costs about one allocation per object (the object's own).
// Freed nodes are reused; the chunks go back when the last node is freed
// (the container emptied) and when the pool goes. A request of any other
// size than the first one's, or for more than one node, is an ordinary
// allocation.
//
// CNodePoolAllocator<T>: the allocator a standard container takes, pointing
// at its pool. Containers with pools are copied element by element (the
// allocator does not propagate), never sharing a pool.
//
// One thread at a time (the container's owner). In sanitizer builds free
// nodes are poisoned, so that a stale node is still caught.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRO_NODE_POOL_POISON 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KESTRO_NODE_POOL_POISON 1
#endif
#ifdef KESTRO_NODE_POOL_POISON
#include <sanitizer/asan_interface.h>
#endif

class CNodePool {
 public:
  CNodePool() = default;
  CNodePool(const CNodePool&) = delete;
  CNodePool& operator=(const CNodePool&) = delete;
  ~CNodePool() { ReleaseChunks(); }

  void* Allocate(size_t size) {
    if (node_size_ == 0 && size >= sizeof(Free)) node_size_ = size;
    if (size != node_size_) return ::operator new(size);
    if (!free_) Grow();
    Free* node = free_;
    Unpoison(node, node_size_);
    free_ = node->next;
    ++live_;
    return node;
  }

  void Deallocate(void* pointer, size_t size) {
    if (size != node_size_) {
      ::operator delete(pointer);
      return;
    }
    Free* node = static_cast<Free*>(pointer);
    node->next = free_;
    free_ = node;
    Poison(node, node_size_);
    // Emptied: the memory goes back.
    if (--live_ == 0) ReleaseChunks();
  }

 private:
  struct Free {
    Free* next;
  };
  // A chunk: this header, then its nodes.
  struct alignas(std::max_align_t) Chunk {
    Chunk* next;
    size_t bytes;  // of its nodes
  };
  static constexpr size_t kFirstChunkNodes = 16;
  static constexpr size_t kLargestChunkNodes = 4096;

  void Grow() {
    size_t count = chunk_nodes_;
    Chunk* chunk = static_cast<Chunk*>(::operator new(sizeof(Chunk) + count * node_size_));
    chunk->next = chunks_;
    chunk->bytes = count * node_size_;
    chunks_ = chunk;
    char* nodes = reinterpret_cast<char*>(chunk + 1);
    for (size_t i = count; i-- > 0;) {
      Free* node = reinterpret_cast<Free*>(nodes + i * node_size_);
      node->next = free_;
      free_ = node;
    }
    Poison(nodes, count * node_size_);
    if (chunk_nodes_ < kLargestChunkNodes) chunk_nodes_ *= 2;
  }

  void ReleaseChunks() {
    while (chunks_) {
      Chunk* next = chunks_->next;
      Unpoison(chunks_ + 1, chunks_->bytes);
      ::operator delete(chunks_);
      chunks_ = next;
    }
    free_ = nullptr;
    chunk_nodes_ = kFirstChunkNodes;
  }

  // Only the links of free nodes are read while they are poisoned: each
  // is unpoisoned for that read.
  static void Poison(void* at, size_t size) {
#ifdef KESTRO_NODE_POOL_POISON
    ASAN_POISON_MEMORY_REGION(at, size);
#else
    (void)at;
    (void)size;
#endif
  }
  static void Unpoison(void* at, size_t size) {
#ifdef KESTRO_NODE_POOL_POISON
    ASAN_UNPOISON_MEMORY_REGION(at, size);
#else
    (void)at;
    (void)size;
#endif
  }

  Chunk* chunks_ = nullptr;
  Free* free_ = nullptr;
  size_t node_size_ = 0;
  size_t live_ = 0;
  size_t chunk_nodes_ = kFirstChunkNodes;
};

template <typename T>
class CNodePoolAllocator {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::false_type;
  using propagate_on_container_move_assignment = std::false_type;
  using propagate_on_container_swap = std::false_type;

  explicit CNodePoolAllocator(CNodePool* pool) : pool_(pool) {}
  template <typename U>
  CNodePoolAllocator(const CNodePoolAllocator<U>& other) : pool_(other.GetPool()) {}  // NOLINT: rebinding

  T* allocate(size_t n) {
    if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T)));
    return static_cast<T*>(pool_->Allocate(sizeof(T)));
  }
  void deallocate(T* pointer, size_t n) {
    if (n != 1) {
      ::operator delete(pointer);
      return;
    }
    pool_->Deallocate(pointer, sizeof(T));
  }
  CNodePool* GetPool() const { return pool_; }

  template <typename U>
  bool operator==(const CNodePoolAllocator<U>& other) const {
    return pool_ == other.GetPool();
  }
  template <typename U>
  bool operator!=(const CNodePoolAllocator<U>& other) const {
    return pool_ != other.GetPool();
  }

 private:
  CNodePool* pool_;
};
