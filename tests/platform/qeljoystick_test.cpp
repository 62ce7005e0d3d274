// The joystick layer reading js<N> devices of a folder made for each test: FIFOs fed with the
// driver's event records stand in for the devices.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/joystick/joystick.h"
#include "tests/harness/capture.h"

namespace {

using namespace qeljoystick;

js_event Init(uint8_t type, uint8_t number, int16_t value) {
  return js_event{0, value, static_cast<uint8_t>(type | JS_EVENT_INIT), number};
}
js_event Later(uint8_t type, uint8_t number, int16_t value) { return js_event{0, value, type, number}; }

class Devices : public ::testing::Test {
 protected:
  void SetUp() override { SetDeviceFolder(folder_.path()); }
  void TearDown() override {
    for (int fd : open_) close(fd);
    SetDeviceFolder(kDeviceFolder);
  }
  std::string Device(unsigned id) const { return folder_.file("js" + std::to_string(id)); }
  // The device js<id>, plugged in: a FIFO held open for writing.
  int Plug(unsigned id) {
    if (mkfifo(Device(id).c_str(), 0600) != 0) return -1;
    int const fd = open(Device(id).c_str(), O_RDWR | O_NONBLOCK);
    if (fd >= 0) open_.push_back(fd);
    return fd;
  }
  static void Feed(int fd, std::vector<js_event> const& events) {
    for (js_event const& e : events) ASSERT_EQ(write(fd, &e, sizeof e), static_cast<ssize_t>(sizeof e));
  }
  static JoyInfoEx Query() {
    JoyInfoEx info{};
    info.dwSize = sizeof info;
    info.dwFlags = kReturnAll;
    return info;
  }

  qeltest::TempDir folder_;
  std::vector<int> open_;
};

// The driver queues one initial-state event per axis and button on each open; events without
// the flag only repeat changes the initial state already holds.
TEST_F(Devices, PositionComesFromTheInitialStateEvents) {
  int const fd = Plug(0);
  ASSERT_GE(fd, 0);
  Feed(fd, {Init(JS_EVENT_AXIS, 0, -32767), Init(JS_EVENT_AXIS, 1, 1200), Init(JS_EVENT_AXIS, 2, 900),
            Init(JS_EVENT_BUTTON, 0, 1), Init(JS_EVENT_BUTTON, 1, 0), Init(JS_EVENT_BUTTON, 3, 1),
            Later(JS_EVENT_AXIS, 0, 500), Later(JS_EVENT_BUTTON, 1, 1), Later(JS_EVENT_BUTTON, 3, 0)});
  JoyInfoEx info = Query();
  info.dwPOV = 77;
  ASSERT_EQ(GetPosEx(0, &info), kNoError);
  EXPECT_EQ(info.dwSize, 52u);
  EXPECT_EQ(info.dwFlags, kReturnAll);
  EXPECT_EQ(info.dwXpos, 0u);
  EXPECT_EQ(info.dwYpos, 32767u + 1200u);
  EXPECT_EQ(info.dwButtons, 0x9u);
  // Only X, Y and the buttons are read; the rest of the record is cleared.
  EXPECT_EQ(info.dwZpos, 0u);
  EXPECT_EQ(info.dwPOV, 0u);
  EXPECT_EQ(info.dwButtonNumber, 0u);

  // The queue was read: the next open sees no events and a centred stick.
  info = Query();
  ASSERT_EQ(GetPosEx(0, &info), kNoError);
  EXPECT_EQ(info.dwXpos, 32767u);
  EXPECT_EQ(info.dwYpos, 32767u);
  EXPECT_EQ(info.dwButtons, 0u);
}

// Positions lie in the range 0 to 65534 of the capabilities, whose centre is 32767: position
// minus centre, in 32-bit arithmetic, is the driver's value, its extremes included.
TEST_F(Devices, AxesAreScaledToTheCapabilitiesRange) {
  int const fd = Plug(1);
  ASSERT_GE(fd, 0);
  struct Case {
    int16_t value;
    uint32_t position;
  } const cases[] = {{-32767, 0}, {-1, 32766}, {0, 32767}, {1, 32768}, {32767, 65534}, {-32768, 0xFFFFFFFFu}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.value);
    Feed(fd, {Init(JS_EVENT_AXIS, 0, c.value), Init(JS_EVENT_AXIS, 1, static_cast<int16_t>(-c.value / 2))});
    JoyInfoEx info = Query();
    ASSERT_EQ(GetPosEx(1, &info), kNoError);
    EXPECT_EQ(info.dwXpos, c.position);
    uint32_t const centre = (0u + 65534u) / 2;
    EXPECT_EQ(static_cast<int32_t>(info.dwXpos - centre), c.value);
    EXPECT_EQ(static_cast<int32_t>(info.dwYpos - centre), -c.value / 2);
  }
  // Joystick 0 is another device: not there.
  JoyInfoEx info = Query();
  EXPECT_EQ(GetPosEx(0, &info), kUnplugged);
}

TEST_F(Devices, ButtonsPastThe32ndAreLeftOut) {
  int const fd = Plug(0);
  ASSERT_GE(fd, 0);
  Feed(fd, {Init(JS_EVENT_BUTTON, 30, 1), Init(JS_EVENT_BUTTON, 31, 1), Init(JS_EVENT_BUTTON, 32, 1),
            Init(JS_EVENT_BUTTON, 33, 1), Init(JS_EVENT_BUTTON, 63, 1), Init(JS_EVENT_BUTTON, 64, 1),
            Init(JS_EVENT_BUTTON, 255, 1)});
  JoyInfoEx info = Query();
  ASSERT_EQ(GetPosEx(0, &info), kNoError);
  EXPECT_EQ(info.dwButtons, 0xC0000000u);
}

TEST_F(Devices, DevicesThatAreNotThereOrGoAwayDoNotAnswer) {
  JoyInfoEx info = Query();
  EXPECT_EQ(GetPosEx(0, &info), kUnplugged);

  // Unplugged: the last writer closed, the device reads at its end.
  int const fd = Plug(0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(GetPosEx(0, &info), kNoError);
  close(fd);
  open_.clear();
  info = Query();
  EXPECT_EQ(GetPosEx(0, &info), kUnplugged);

  // Gone while its events are read: they are not taken as a reading.
  int const reader = open(Device(0).c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  open_.push_back(reader);
  int const writer = open(Device(0).c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  Feed(writer, {Init(JS_EVENT_AXIS, 0, 100), Init(JS_EVENT_BUTTON, 0, 1)});
  close(writer);
  info = Query();
  EXPECT_EQ(GetPosEx(0, &info), kUnplugged);

  // Removed from the folder while still open elsewhere.
  int const held = Plug(1);
  ASSERT_GE(held, 0);
  ASSERT_EQ(unlink(Device(1).c_str()), 0);
  info = Query();
  EXPECT_EQ(GetPosEx(1, &info), kUnplugged);

  // A file that is no joystick answers no capabilities query.
  ASSERT_GE(Plug(2), 0);
  JoyCaps caps{};
  EXPECT_EQ(GetDevCaps(2, &caps, sizeof caps), kUnplugged);
  EXPECT_EQ(GetDevCaps(2, &caps, sizeof caps - 1), kInvalidParameter);
  EXPECT_EQ(GetDevCaps(2, nullptr, sizeof caps), kInvalidParameter);
  info = Query();
  info.dwSize = 51;
  EXPECT_EQ(GetPosEx(2, &info), kInvalidParameter);
  EXPECT_EQ(GetPosEx(2, nullptr), kInvalidParameter);
}

}  // namespace
