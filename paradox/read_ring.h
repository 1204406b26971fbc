// Many small reads of one descriptor handed to the kernel together
// (io_uring), for the reads whose system calls cost more than the bytes
// they fetch: a few bytes from each of thousands of blocks. Part of the
// POSIX file layer; nothing else uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace paradox {

// Reads `count` pieces of n bytes, the i-th at offset + i * stride, into
// out + i * n, and sets (*whole)[i] for each piece read whole. Pieces not
// read whole (an error, the end of the file) are the caller's to read one
// by one. False, with nothing read, where no ring is to be had (built
// without liburing, an old kernel, a sandbox that forbids it). Safe from
// any thread: one ring serves the process, a call at a time.
bool ReadPiecesTogether(int fd, uint64_t offset, uint64_t stride, size_t count, size_t n, char* out,
                        std::vector<char>* whole);

}  // namespace paradox
