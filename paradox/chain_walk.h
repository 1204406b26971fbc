// A walk of a table's block chain on a thread of its own. A writable table
// opened on an assumed chain (block_directory.h) starts one for the program
// that will likely change it: its first delete or append needs the walked
// chain, and the walk is over by then unless that change comes at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "paradox/block_directory.h"
#include "paradox/file.h"
#include "paradox/header.h"
#include "paradox/status.h"

namespace paradox {

class ChainWalk {
 public:
  // Walks the chain as BlockDirectory::Build does, through `file`: a handle
  // of its own on the .DB, read by nothing else meanwhile.
  ChainWalk(std::unique_ptr<File> file, uint64_t file_size, const TableHeader& header);
  // Stops the walk at its next block and waits for the thread.
  ~ChainWalk();
  ChainWalk(const ChainWalk&) = delete;
  ChainWalk& operator=(const ChainWalk&) = delete;

  // Waits for the walk to end: its error, or OK with the walked chain in
  // `*walked`. Once only.
  Status Wait(BlockDirectory* walked);

 private:
  std::unique_ptr<File> file_;
  uint64_t file_size_;
  TableHeader header_;
  std::atomic<bool> stop_{false};
  BlockDirectory directory_;
  Status status_;
  std::thread thread_;  // last: starts once the members it uses exist
};

}  // namespace paradox
