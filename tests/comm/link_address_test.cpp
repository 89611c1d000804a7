#include "comm/link_address.h"

#include <gtest/gtest.h>

#include "fakes/fake_environment.h"
#include "text/dos_error.h"

namespace gatewright {
namespace {

using Kind = LinkAddress::Kind;

TEST(LinkAddressTest, ReadsEachForm) {
  struct Case {
    const char* text;
    LinkAddress want;
  };
  const Case cases[] = {
      {"/dev/ttyUSB0", {Kind::kDevice, "/dev/ttyUSB0", -1}},
      {"/dev/pts/7", {Kind::kDevice, "/dev/pts/7", -1}},
      {"fd:0", {Kind::kDescriptor, "", 0}},
      {"fd:17", {Kind::kDescriptor, "", 17}},
      {"tcp:127.0.0.1:2323", {Kind::kTcp, "127.0.0.1", 2323}},
      {"tcp:localhost:1", {Kind::kTcp, "localhost", 1}},
      {"tcp:[::1]:65535", {Kind::kTcp, "::1", 65535}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseLinkAddress(c.text), c.want);
  }
}

TEST(LinkAddressTest, MalformedIsDeviceUnavailable) {
  for (const char* text : {"", "fd:", "fd:x", "fd:-1", "fd:3 ", "tcp:", "tcp:host",
                           "tcp::23", "tcp:host:0", "tcp:host:65536", "tcp:host:2x"}) {
    SCOPED_TRACE(text);
    try {
      ParseLinkAddress(text);
      ADD_FAILURE() << "accepted";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number, 68);
    }
  }
}

TEST(LinkAddressTest, PortNamesItsVariableOrSerialPort) {
  FakeEnvironment env;
  env.vars["GATEWRIGHT_COM2"] = "tcp:127.0.0.1:5000";
  env.vars["GATEWRIGHT_COM12"] = "fd:5";
  EXPECT_EQ(PortAddressText(env, 1), "/dev/ttyS0");
  EXPECT_EQ(PortAddressText(env, 2), "tcp:127.0.0.1:5000");
  EXPECT_EQ(PortAddressText(env, 12), "fd:5");
  EXPECT_EQ(PortAddressText(env, 99), "/dev/ttyS98");
  for (int port : {0, -1, 100, 0x3f8}) {
    SCOPED_TRACE(port);
    try {
      PortAddressText(env, port);
      ADD_FAILURE() << "accepted";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number, 68);
    }
  }
}

}  // namespace
}  // namespace gatewright
