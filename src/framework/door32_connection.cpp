#include "framework/door32_connection.h"

#include <string>

#include "text/dos_error.h"

namespace gatewright {

bool ApplyDoor32Connection(Door& d) {
  if (d.UseFossil == 1) return false;
  CallerRecord& r = d.rec;
  int fd = r.Door32Handle;
  if (fd >= 0 && d.CallerHandleUsable && d.CallerHandleUsable(fd)) {
    d.ConnectionOverride = "fd:" + std::to_string(fd);
    d.comm.SetConnectionOverride(d.ConnectionOverride);
    return true;
  }
  if (r.Door32CommType == 0) {
    r.BaudRate = "LOCAL";
    return false;
  }
  // A serial or telnet call whose connection is not there.
  throw DosError{68, 0, "DOOR32.SYS names no usable connection"};
}

}  // namespace gatewright
