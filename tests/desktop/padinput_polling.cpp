// Joystick polling on a fake backend, and on device folders made for the test.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "desktop/padinput/padinput.h"
#include "platform/joystick/joystick.h"
#include "tests/harness/capture.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Joysticks by identifier, ranges 0 to 65535; one may fail its capabilities query only.
struct Fake : qeljoystick::Backend {
  // The tests fill this by position, so the order x, y, buttons, count, caps must not change.
  struct Stick {
    uint32_t x = 0, y = 0, buttons = 0, count = 0;
    bool caps = true;
  };
  std::map<unsigned, Stick> sticks;
  // A minimum of 0 and a maximum of 65535 put the centre at 32767 after integer division, and the
  // axis tests count from there.
  unsigned GetDevCaps(unsigned id, qeljoystick::JoyCaps* caps) override {
    auto const it = sticks.find(id);
    if (it == sticks.end() || !it->second.caps) return qeljoystick::kUnplugged;
    caps->wXmin = caps->wYmin = 0;
    caps->wXmax = caps->wYmax = 65535;
    caps->wNumButtons = it->second.count;
    return qeljoystick::kNoError;
  }
  // Also checks the request: every poll has to fill in the size and flags first. The real GetPosEx
  // refuses a wrong size, as the Devices tests show, so the fake must not let one pass unnoticed.
  unsigned GetPosEx(unsigned id, qeljoystick::JoyInfoEx* info) override {
    EXPECT_EQ(info->dwSize, 52u);
    EXPECT_EQ(info->dwFlags, 0xFFu);
    auto const it = sticks.find(id);
    if (it == sticks.end()) return qeljoystick::kUnplugged;
    info->dwXpos = it->second.x;
    info->dwYpos = it->second.y;
    info->dwButtons = it->second.buttons;
    return qeljoystick::kNoError;
  }
};

// Puts the fake behind the polling functions. TearDown removes it before fake_ is destroyed, and
// the Devices tests need it gone to reach their folders.
class Polling : public ::testing::Test {
 protected:
  void SetUp() override { qeljoystick::SetBackend(&fake_); }
  void TearDown() override { qeljoystick::SetBackend(nullptr); }
  // Returns the record and hands back the line printed for the same poll, so a test can compare
  // the two. Identifiers count from 0, while the printed joystick names count from 1.
  JoyInfo Read(int id, std::string* trace) {
    CaptureStdout();
    JoyInfo r = GetJoystickEvent(id);
    *trace = GetCapturedStdout();
    return r;
  }
  Fake fake_;
};

// Only identifiers 0 and 1 are looked at: with 0 and 2 attached, just 0 is found. When none
// answers, nothing is printed, not even a count of zero.
TEST_F(Polling, OpenJoysticksTellsWhichAnswer) {
  struct Case {
    std::vector<unsigned> attached;
    std::vector<int> found;
    std::string lines;
  } const cases[] = {
      {{}, {}, ""},
      {{1}, {1}, "Joystick 2 attached\nDetected 1 joysticks\n"},
      {{0, 1}, {0, 1}, "Joystick 1 attached\nJoystick 2 attached\nDetected 2 joysticks\n"},
      {{0, 2}, {0}, "Joystick 1 attached\nDetected 1 joysticks\n"},
  };
  for (auto const& c : cases) {
    fake_.sticks.clear();
    // Indexing alone inserts a default stick, and being in the map is what makes it answer.
    for (unsigned id : c.attached) fake_.sticks[id];
    CaptureStdout();
    EXPECT_EQ(OpenJoysticks(), c.found);
    EXPECT_EQ(GetCapturedStdout(), c.lines);
  }
}

TEST_F(Polling, AxesAreOffsetsFromTheCentre) {
  std::string trace;
  // The extremes are not symmetric around 32767: 0 gives -32767 and 65535 gives 32768.
  fake_.sticks[0] = {0, 65535, 0, 0, true};
  JoyInfo r = Read(0, &trace);
  EXPECT_EQ(r.axes, (std::vector<int>{-32767, 32768}));
  EXPECT_TRUE(r.buttons.empty());
  EXPECT_EQ(trace, "-32767 32768:\n");
  // The offsets are 120 and -4. The mask 0x2 has only bit 1 set, so of three buttons the middle
  // one is down. In the trace each button is followed by a blank, including the last.
  fake_.sticks[0] = {32767 + 120, 32767 - 4, 0x2, 3, true};
  r = Read(0, &trace);
  EXPECT_EQ(r.buttons, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(trace, "120 -4:0 1 0 \n");
}

TEST_F(Polling, Buttons) {
  std::string trace;
  // Bits 4 to 7 and bit 31 are set. The stick claims 40 buttons, but the mask has 32 bits, so the
  // record stops at 32 entries.
  fake_.sticks[1] = {32767, 32767, 0xF0u | 0x80000000u, 40, true};
  JoyInfo r = Read(1, &trace);
  ASSERT_EQ(r.buttons.size(), 32u);
  EXPECT_EQ(std::vector<int>(r.buttons.begin(), r.buttons.begin() + 9),
            (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 0}));
  EXPECT_EQ(r.buttons[31], 1);
  // The mask is unchanged, so bit 31 is still set, but with eight buttons nothing above bit 7 may
  // appear in the record.
  fake_.sticks[1].count = 8;
  r = Read(1, &trace);
  EXPECT_EQ(r.buttons, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1}));
}

// An empty record stands for no reading, which differs from a centred stick with axes 0 and 0.
// Nothing is printed for it either.
TEST_F(Polling, NoReadingGivesTheEmptyRecord) {
  std::string trace;
  JoyInfo r = Read(0, &trace);
  EXPECT_TRUE(r.axes.empty() && r.buttons.empty());
  EXPECT_EQ(trace, "");
  // Capabilities refused, position answered: no centre or count to read by.
  fake_.sticks[0] = {5, 5, 1, 1, false};
  r = Read(0, &trace);
  EXPECT_TRUE(r.axes.empty() && r.buttons.empty());
  EXPECT_EQ(trace, "");
}

TEST(Devices, EmptyFolderAttachesNone) {
  char name[] = "/tmp/padinputXXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  qeljoystick::SetDeviceFolder(name);
  CaptureStdout();
  EXPECT_TRUE(OpenJoysticks().empty());
  JoyInfo r = GetJoystickEvent(0);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_TRUE(r.axes.empty());
  qeljoystick::JoyInfoEx info{};
  info.dwSize = 52;
  EXPECT_EQ(qeljoystick::GetPosEx(0, &info), qeljoystick::kUnplugged);
  // Joystick 0 is absent here too, yet the answer is the invalid parameter, so the size is checked
  // before the device is looked up.
  info.dwSize = 51;
  EXPECT_EQ(qeljoystick::GetPosEx(0, &info), qeljoystick::kInvalidParameter);
  qeljoystick::JoyCaps caps{};
  EXPECT_EQ(qeljoystick::GetDevCaps(0, &caps, sizeof caps), qeljoystick::kUnplugged);
  // The device folder is set for the whole process and has to be put back before this one
  // disappears.
  qeljoystick::SetDeviceFolder(qeljoystick::kDeviceFolder);
  std::system((std::string("rmdir ") + name).c_str());
  EXPECT_TRUE(all_axes.empty() && all_buttons.empty());
}

// Joystick 2 as a device of the folder, a FIFO that stays open for writing: its position
// answers, so it is attached; it answers no capabilities query, so it gives no reading.
TEST(Devices, AFedDeviceIsAttached) {
  qeltest::TempDir folder;
  // The file number is the identifier, so js1 is identifier 1 and is printed as Joystick 2.
  std::string const device = folder.file("js1");
  ASSERT_EQ(mkfifo(device.c_str(), 0600), 0);
  // Opening a FIFO for both reading and writing does not wait for another process at the far end,
  // and it keeps a writer present while the library reads.
  int const fd = open(device.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  // The fields are time, value, type and number: button 0 reported as pressed in an initial-state
  // event. It waits in the FIFO until the position query reads it.
  js_event const button{0, 1, JS_EVENT_BUTTON | JS_EVENT_INIT, 0};
  ASSERT_EQ(write(fd, &button, sizeof button), static_cast<ssize_t>(sizeof button));
  qeljoystick::SetDeviceFolder(folder.path());
  CaptureStdout();
  EXPECT_EQ(OpenJoysticks(), (std::vector<int>{1}));
  JoyInfo const r = GetJoystickEvent(1);
  EXPECT_EQ(GetCapturedStdout(), "Joystick 2 attached\nDetected 1 joysticks\n");
  EXPECT_TRUE(r.axes.empty() && r.buttons.empty());
  // From here nobody holds the FIFO open for writing. The file js1 still exists, so its presence
  // alone must not count as attached.
  close(fd);
  // Unplugged: no longer attached.
  CaptureStdout();
  EXPECT_TRUE(OpenJoysticks().empty());
  EXPECT_EQ(GetCapturedStdout(), "");
  qeljoystick::SetDeviceFolder(qeljoystick::kDeviceFolder);
}

}  // namespace
