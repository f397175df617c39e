// ISA-L behind genfile/inflate.h. The zlib and gzip wrappers are parsed here with zlib's
// rules; ISA-L inflates the deflate data, keeps the checksum and checks a zlib stream's.
#ifdef PLUVANT_HAVE_ISAL

#include <isa-l/igzip_lib.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "genfile/inflate_backends.h"

namespace genfile {
namespace isal_backend {

namespace {

// The inflate state is large (about 90 KB); one per thread is kept and reset per stream.
std::unique_ptr<inflate_state> new_state() {
  std::unique_ptr<inflate_state> state(new inflate_state);
  isal_inflate_init(state.get());
  return state;
}

// The inflate state is large (about 90 KB): one per thread is kept for the streams of BGEN
// blocks, which come one after another, so that a block costs no allocation.
std::unique_ptr<inflate_state>& spare_state() {
  thread_local std::unique_ptr<inflate_state> spare;
  return spare;
}

// A zlib header as zlib's inflate accepts it: deflate, a window of at most 32 KB, the check
// bits right and no preset dictionary.
bool zlib_header_ok(byte_t cmf, byte_t flg) {
  return ((static_cast<unsigned>(cmf) << 8) | flg) % 31 == 0 && (cmf & 15) == 8 &&
         (cmf >> 4) <= 7 && (flg & 0x20) == 0;
}

}  // namespace

void* stream_open(byte_t const* begin, byte_t const* end) {
  const std::size_t in_size = static_cast<std::size_t>(end - begin);
  if (in_size < 2 || !zlib_header_ok(begin[0], begin[1])) return nullptr;
  if (in_size - 2 > UINT32_MAX) return nullptr;  // BGEN blocks state their length in 32 bits
  std::unique_ptr<inflate_state> state = std::move(spare_state());
  if (!state) state = new_state();
  isal_inflate_reset(state.get());
  state->crc_flag = ISAL_ZLIB_NO_HDR_VER;
  state->next_in = const_cast<byte_t*>(begin + 2);
  state->avail_in = static_cast<std::uint32_t>(in_size - 2);
  return state.release();
}

std::size_t stream_inflate(void* handle, byte_t const*, byte_t* out, std::size_t n, bool* ended,
                           bool* failed) {
  inflate_state& st = *static_cast<inflate_state*>(handle);
  std::size_t produced = 0;
  while (produced < n) {
    st.next_out = out + produced;
    st.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(n - produced, UINT32_MAX));
    const std::uint32_t in_before = st.avail_in;
    const std::uint32_t out_before = st.avail_out;
    if (isal_inflate(&st) != ISAL_DECOMP_OK) {
      *failed = true;
      break;
    }
    const std::uint32_t got = out_before - st.avail_out;
    produced += got;
    if (st.block_state == ISAL_BLOCK_FINISH) {
      *ended = true;
      break;
    }
    // No progress with room to fill: the stream is cut short.
    if (in_before == st.avail_in && got == 0) {
      *failed = true;
      break;
    }
  }
  return produced;
}

void stream_close(void* handle) {
  std::unique_ptr<inflate_state> state(static_cast<inflate_state*>(handle));
  if (!spare_state()) spare_state() = std::move(state);
}

namespace {

constexpr std::size_t kInput = 1 << 20;

class Reader : public GzipReader::Impl {
 public:
  explicit Reader(int fd) : fd_(fd), in_(new byte_t[kInput]), state_(new_state()) {}
  ~Reader() override { ::close(fd_); }

  std::size_t read(char* buf, std::size_t n) override {
    byte_t* const out = reinterpret_cast<byte_t*>(buf);
    std::size_t produced = 0;
    while (produced < n && !failed) {
      switch (mode_) {
        case Mode::Look:
          look();
          break;
        case Mode::Copy: {
          if (pos_ == len_) {
            if (eof_) {
              mode_ = Mode::Done;
            } else {
              fill();
            }
            break;
          }
          const std::size_t piece = std::min(n - produced, len_ - pos_);
          memcpy(out + produced, in_.get() + pos_, piece);
          pos_ += piece;
          produced += piece;
          break;
        }
        case Mode::Member:
          if (inflate_member(out, n, &produced) && produced > 0) return produced;  // member end
          break;
        case Mode::Damaged: {
          const std::size_t piece = std::min(n - produced, pending_size_);
          memcpy(out + produced, pending_, piece);
          pending_ += piece;
          pending_size_ -= piece;
          produced += piece;
          if (pending_size_ == 0 && produced < n) failed = true;
          break;
        }
        case Mode::Done:
          return produced;
      }
    }
    return produced;
  }

 private:
  enum class Mode { Look, Copy, Member, Damaged, Done };

  // Moves the unread bytes to the front and reads more. Sets eof_ at the end of the file.
  void fill() {
    if (pos_ > 0) {
      memmove(in_.get(), in_.get() + pos_, len_ - pos_);
      len_ -= pos_;
      pos_ = 0;
    }
    if (len_ == kInput) return;
    ssize_t got;
    do {
      got = ::read(fd_, in_.get() + len_, kInput - len_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      error_number = errno;
      failed = true;
    } else if (got == 0) {
      eof_ = true;
    } else {
      len_ += static_cast<std::size_t>(got);
    }
  }

  // The next input byte; false (a failure) at the end of the file.
  bool next_byte(byte_t* b) {
    while (pos_ == len_) {
      if (failed) return false;
      if (eof_) return cut_short();
      fill();
    }
    *b = in_[pos_++];
    return true;
  }

  // At the start of the file or after a member: a gzip magic starts a member; other bytes
  // are plain data at the start and ignored after a member.
  void look() {
    while (len_ - pos_ < 2 && !eof_ && !failed) fill();
    if (failed) return;
    if (len_ - pos_ >= 2 && in_[pos_] == 0x1f && in_[pos_ + 1] == 0x8b) {
      if (header()) {
        isal_inflate_reset(state_.get());
        // ISA-L keeps the CRC; the trailer is checked here, CRC first, as zlib does.
        state_->crc_flag = ISAL_GZIP_NO_HDR;
        member_size_ = 0;
        mode_ = Mode::Member;
        gzip_ = true;
      }
    } else if (gzip_ || len_ == pos_) {
      mode_ = Mode::Done;
    } else {
      mode_ = Mode::Copy;
    }
  }

  // A member header as zlib reads it: deflate, no reserved flag, optional extra field, name
  // and comment, and the header check when flagged.
  bool header() {
    // Method and flags are judged as soon as they are read, before an early end.
    byte_t fixed[10];
    for (int i = 0; i < 10; ++i) {
      if (!next_byte(&fixed[i])) return false;
      if (i == 3 && (fixed[2] != 8 || (fixed[3] & 0xe0) != 0)) return fail();
    }
    uLong crc = crc32(0, fixed, sizeof fixed);
    const byte_t flags = fixed[3];
    byte_t b;
    if (flags & 4) {
      byte_t length[2];
      if (!next_byte(&length[0]) || !next_byte(&length[1])) return false;
      crc = crc32(crc, length, 2);
      for (unsigned left = length[0] | (length[1] << 8); left > 0; --left) {
        if (!next_byte(&b)) return false;
        crc = crc32(crc, &b, 1);
      }
    }
    for (const byte_t flag : {byte_t(8), byte_t(16)}) {  // name, comment: zero-terminated
      if (!(flags & flag)) continue;
      do {
        if (!next_byte(&b)) return false;
        crc = crc32(crc, &b, 1);
      } while (b != 0);
    }
    if (flags & 2) {
      byte_t check[2];
      if (!next_byte(&check[0]) || !next_byte(&check[1])) return false;
      if (static_cast<uLong>(check[0] | (check[1] << 8)) != (crc & 0xffff)) return fail();
    }
    return true;
  }

  bool fail() {
    failed = true;
    return false;
  }

  bool cut_short() {
    truncated = true;
    return fail();
  }

  // The member's trailer, CRC and then length, as zlib reads it: a wrong CRC is damage even
  // when the length is cut off. Its first bytes may sit in ISA-L's bit buffer, after the
  // bits that finish the last deflate byte.
  bool trailer() {
    inflate_state& st = *state_;
    std::uint64_t held = st.read_in >> (st.read_in_length % 8);
    int held_bytes = st.read_in_length / 8;
    st.read_in = 0;
    st.read_in_length = 0;
    std::uint32_t words[2] = {0, 0};
    for (int i = 0; i < 8; ++i) {
      byte_t b;
      if (held_bytes > 0) {
        b = static_cast<byte_t>(held & 0xff);
        held >>= 8;
        --held_bytes;
      } else if (!next_byte(&b)) {
        return false;
      }
      words[i / 4] |= static_cast<std::uint32_t>(b) << (8 * (i % 4));
      if (i == 3 && words[0] != st.crc) return fail();
    }
    if (words[1] != static_cast<std::uint32_t>(member_size_)) return fail();
    return true;
  }

  // Inflates into out from *produced on; true at the end of the member, trailer checked.
  bool inflate_member(byte_t* out, std::size_t n, std::size_t* produced) {
    inflate_state& st = *state_;
    if (pos_ == len_ && !eof_) {
      fill();
      return false;
    }
    st.next_in = in_.get() + pos_;
    st.avail_in = static_cast<std::uint32_t>(len_ - pos_);
    st.next_out = out + *produced;
    st.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(n - *produced, UINT32_MAX));
    const std::uint32_t out_before = st.avail_out;
    const int status = isal_inflate(&st);
    const std::size_t consumed = static_cast<std::size_t>(st.next_in - (in_.get() + pos_));
    const std::uint32_t got = out_before - st.avail_out;
    pos_ += consumed;
    *produced += got;
    if (status != ISAL_DECOMP_OK) {
      // Into a small buffer ISA-L inflates ahead in its own; what it made before the damage
      // is still given (zlib gives it), and the failure comes after it.
      const std::int32_t ahead = st.tmp_out_valid - st.tmp_out_processed;
      pending_ = st.tmp_out_buffer + st.tmp_out_processed;
      pending_size_ = ahead > 0 ? static_cast<std::size_t>(ahead) : 0;
      mode_ = Mode::Damaged;
      return false;
    }
    member_size_ += got;
    if (st.block_state == ISAL_BLOCK_FINISH) {
      if (!trailer()) return false;
      mode_ = Mode::Look;
      return true;
    }
    if (consumed == 0 && got == 0) {
      // Nothing more from what is here: read more, or the member is cut short.
      if (eof_) return cut_short();
      fill();
    }
    return false;
  }

  const int fd_;
  std::unique_ptr<byte_t[]> in_;
  std::size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
  bool gzip_ = false;  // a member has started: later non-gzip bytes are trailing garbage
  Mode mode_ = Mode::Look;
  std::uint64_t member_size_ = 0;  // inflated bytes of the current member
  byte_t const* pending_ = nullptr;  // inflated before damage, not yet given
  std::size_t pending_size_ = 0;
  std::unique_ptr<inflate_state> state_;
};

}  // namespace

std::unique_ptr<GzipReader::Impl> gzip_reader(int fd) {
  return std::unique_ptr<GzipReader::Impl>(new Reader(fd));
}

}  // namespace isal_backend
}  // namespace genfile

#endif  // PLUVANT_HAVE_ISAL
