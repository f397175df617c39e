// Inflating outside input: whole zlib streams (BGEN probability blocks) and gzip files read as
// a stream. ISA-L's inflater is used when the build found it, zlib otherwise; both accept and
// refuse exactly the same inputs and give the same bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "genfile/types.h"

namespace genfile {

enum class Inflater { Zlib, Isal };

// Whether ISA-L was found at build time.
bool isal_built();
// ISA-L when built with it, else zlib.
Inflater default_inflater();

// One zlib stream held in memory, inflated piece by piece, so that a caller can judge the
// first bytes before it takes more. Allocates nothing per stream with ISA-L.
class ZlibStream {
 public:
  ZlibStream(byte_t const* begin, byte_t const* end, Inflater how = default_inflater());
  ~ZlibStream();
  ZlibStream(ZlibStream const&) = delete;
  ZlibStream& operator=(ZlibStream const&) = delete;

  // Inflates up to n bytes into out; returns how many. After the last byte ended() is true
  // (checksum verified); a corrupt stream, or one that ends inside, sets failed(). Bytes after
  // the end of the stream are ignored.
  std::size_t inflate(byte_t* out, std::size_t n);
  bool ended() const { return ended_; }
  bool failed() const { return failed_; }

  // Appends inflated bytes to *dest until it holds `size` bytes or the stream ends; *dest
  // grows only as output arrives, so what a file claims costs nothing until the data bear it
  // out. False when the stream is corrupt or cut short.
  bool inflate_to(std::vector<byte_t>* dest, std::size_t size);

  // Inflates up to `size` bytes as inflate_to does; true only when the stream then ends with
  // *dest holding exactly `size` bytes.
  bool finish_at(std::vector<byte_t>* dest, std::size_t size);

 private:
  Inflater how_;
  void* state_ = nullptr;
  byte_t const* end_;
  bool ended_ = false;
  bool failed_ = false;
};

// Inflates the zlib stream [begin, end) into *dest, which ends up holding exactly the
// inflated bytes. At most `room` bytes are accepted; the output buffer grows only as output
// arrives, so a size claimed by a file never decides an allocation by itself. Returns false
// when the stream is corrupt, cut short, or inflates to more than `room` bytes. Bytes after
// the end of the stream are ignored.
bool inflate_zlib_stream(byte_t const* begin, byte_t const* end, std::vector<byte_t>* dest,
                         std::size_t room, Inflater how = default_inflater());

// A gzip file read as one stream of inflated bytes, with the rules zlib's gzread keeps:
// members follow one another and are read whole; damage or an end inside a member is a
// failure; after a member, bytes that do not start another member are ignored; a file that
// does not start as gzip is passed through unchanged.
class GzipReader {
 public:
  explicit GzipReader(Inflater how = default_inflater());
  ~GzipReader();
  GzipReader(GzipReader const&) = delete;
  GzipReader& operator=(GzipReader const&) = delete;

  // False, with errno as the system set it, when the file cannot be opened.
  bool open(char const* path);
  // Fills buf with up to n inflated bytes; fewer only at the end of a member, at the end of
  // the data, or on a failure. 0 at the end of the data or after a failure.
  std::size_t read(char* buf, std::size_t n);
  // A read error, damage or an early end was met; nothing more is read.
  bool failed() const;
  // The failure was an early end (inside a member): the bytes before it were all given.
  bool truncated() const;
  // Why the reader failed, for a message: "the gzip stream ends early", the system's message
  // for a read error or a lack of memory, else "damaged gzip data". Null while it has not.
  char const* failure_reason() const;
  void close();

  struct Impl;

 private:
  Inflater how_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace genfile
