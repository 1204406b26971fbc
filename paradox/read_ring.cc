#include "paradox/read_ring.h"

#ifdef LORVANE_HAVE_LIBURING

#include <liburing.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace paradox {

namespace {

// Reads in flight at once; the completion queue holds twice as many, so it
// never overflows.
constexpr unsigned kDepth = 256;

class Ring {
 public:
  // The ring's memory is not handed to a forked child, which makes its own:
  // two processes on one ring would take each other's completions.
  Ring() : owner_(::getpid()) {
    usable_ = io_uring_queue_init(kDepth, &ring_, 0) == 0;
    if (usable_ && io_uring_ring_dontfork(&ring_) != 0) Drop();
  }
  pid_t owner() const { return owner_; }

  bool Read(int fd, uint64_t offset, uint64_t stride, size_t count, size_t n, char* out,
            std::vector<char>* whole) {
    if (!usable_) return false;
    whole->assign(count, 0);
    size_t next = 0;
    while (next < count) {
      unsigned queued = 0;
      for (; queued < kDepth && next < count; ++queued, ++next) {
        io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
        if (sqe == nullptr) break;
        io_uring_prep_read(sqe, fd, out + next * n, static_cast<unsigned>(n), offset + next * stride);
        io_uring_sqe_set_data64(sqe, next);
      }
      int r;
      do {
        r = io_uring_submit_and_wait(&ring_, queued);
      } while (r == -EINTR);
      // Every read the kernel took is waited for, whatever went wrong, so
      // that none lands in `out` after the caller has it back.
      const unsigned left = io_uring_sq_ready(&ring_);
      for (unsigned taken = queued - left; taken > 0;) {
        io_uring_cqe* cqe = nullptr;
        const int w = io_uring_wait_cqe(&ring_, &cqe);
        if (w == -EINTR || w == -EAGAIN) continue;
        if (w < 0) return Drop();
        const uint64_t i = io_uring_cqe_get_data64(cqe);
        if (i < count && cqe->res == static_cast<int>(n)) (*whole)[i] = 1;
        io_uring_cqe_seen(&ring_, cqe);
        --taken;
      }
      // Reads the kernel did not take cannot be taken back: the ring is
      // not used again, and the caller reads what is missing.
      if (left > 0) return Drop();
    }
    return true;
  }

 private:
  bool Drop() {
    io_uring_queue_exit(&ring_);
    usable_ = false;
    return true;
  }

  io_uring ring_{};
  bool usable_ = false;
  pid_t owner_;
};

}  // namespace

bool ReadPiecesTogether(int fd, uint64_t offset, uint64_t stride, size_t count, size_t n, char* out,
                        std::vector<char>* whole) {
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  // Made on first use in each process; lives as long as the process.
  static Ring* ring = nullptr;
  if (ring == nullptr || ring->owner() != ::getpid()) ring = new Ring();
  return ring->Read(fd, offset, stride, count, n, out, whole);
}

}  // namespace paradox

#else  // no liburing: the caller reads piece by piece

namespace paradox {

bool ReadPiecesTogether(int, uint64_t, uint64_t, size_t, size_t, char*, std::vector<char>*) {
  return false;
}

}  // namespace paradox

#endif
