/*
 * Runs BlockDirectory::Build on a thread and hands its result over after joining it.
 */
#include "paradox/chain_walk.h"

#include <utility>

namespace paradox {

ChainWalk::ChainWalk(std::unique_ptr<File> file, uint64_t file_size, const TableHeader& header)
    : file_(std::move(file)),
      file_size_(file_size),
      header_(header),
      thread_([this] { status_ = directory_.Build(*file_, file_size_, header_, &stop_); }) {}

ChainWalk::~ChainWalk() {
  // Set before the join, so that Build can give up early instead of reading the chain to its end.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

Status ChainWalk::Wait(BlockDirectory* walked) {
  if (thread_.joinable()) thread_.join();
  if (status_.ok()) *walked = std::move(directory_);
  return status_;
}

}  // namespace paradox
