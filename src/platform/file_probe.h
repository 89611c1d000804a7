// What the file system says about one Linux path, without opening or
// changing anything: the setup check asks it whether the door's files are
// there, regular, private and writable for the account that runs it.
#pragma once

#include <string>

namespace gatewright {

/// The facts about one path, as the running account sees them.
struct FileFacts {
  bool exists = false;     ///< something is there (a dangling link counts)
  bool link = false;       ///< the name itself is a symbolic link
  bool regular = false;    ///< it is (or leads to) a regular file
  bool directory = false;  ///< it is (or leads to) a directory
  unsigned mode = 0;       ///< permission bits of what it leads to
  unsigned owner = 0;      ///< the account (uid) that owns what it leads to
  bool readable = false;   ///< this account may read it
  bool writable = false;   ///< this account may write it (a directory: create in it)
};

class FileProbe {
 public:
  virtual ~FileProbe() = default;
  virtual FileFacts Probe(const std::string& path) = 0;
};

}  // namespace gatewright
