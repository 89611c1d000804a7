// DOS file services on Linux. Paths may be DOS paths ("C:\PCB\PCBOARD.SYS"):
// `\` separates, a drive letter maps to GATEWRIGHT_DRIVE_<X> or is dropped, and
// each component is found exactly or, failing that, by its single
// case-insensitive match. Every failure throws DosError with the number of the
// error table (53 no such file, 76 path not found, 70 permission denied,
// 61 disk full or file too large, 62 read past end, 57 device I/O error).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallimar {

class FileService {
 public:
  virtual ~FileService() = default;

  /// The existing file or directory that `path` names, as a Linux path, or nullopt.
  virtual std::optional<std::string> Resolve(std::string_view path) = 0;
  /// The Linux path under which `path` is to be written: the existing file's
  /// own name when there is one, else the given spelling inside the resolved
  /// directory. Throws 76 when the directory does not exist.
  virtual std::string ResolveForWrite(std::string_view path) = 0;
  /// True when `path` names a regular file that can be opened for reading.
  virtual bool Exists(std::string_view path) = 0;

  /// The whole file.
  virtual std::string ReadAll(std::string_view path) = 0;
  /// Up to `length` bytes from `offset`; shorter at the end of the file.
  virtual std::string ReadAt(std::string_view path, uint64_t offset, size_t length) = 0;
  /// Size in bytes of an existing file.
  virtual uint64_t Size(std::string_view path) = 0;

  /// Appends `bytes` in one write under an exclusive lock shared by all nodes.
  /// A new file gets `create_mode`; with `narrow_mode` an existing file's mode is
  /// narrowed to `create_mode`. A failed or short write leaves the file as it was.
  virtual void AppendLocked(std::string_view path, std::string_view bytes, unsigned create_mode,
                            bool narrow_mode) = 0;
  /// Replaces the file whole through a temporary file and a rename, so a reader
  /// sees the old or the new file and never a part. The new file keeps the old
  /// file's mode, or gets `mode` when `force_mode` is set or the file is new.
  virtual void ReplaceWhole(std::string_view path, std::string_view bytes, unsigned mode,
                            bool force_mode) = 0;
  /// Writes `bytes` at `offset` of an existing file in place, never truncating
  /// it; with `lock` the written range is locked meanwhile.
  virtual void WriteAt(std::string_view path, uint64_t offset, std::string_view bytes,
                       bool lock) = 0;
};

}  // namespace tallimar
