/*
 * Polls joysticks through the platform layer and prints what it finds. Both functions send a
 * request made by Query and keep nothing between calls, so GetJoystickEvent does not need
 * OpenJoysticks to have run. Failure shows as a missing identifier or an empty record.
 */
#include "desktop/padinput/padinput.h"

#include <cstdint>
#include <cstdio>

#include "platform/joystick/joystick.h"

std::vector<std::vector<int>> all_axes;
std::vector<std::vector<int>> all_buttons;

namespace {

std::vector<int> joysticks;  // never read or filled either

qeljoystick::JoyInfoEx Query() {
  qeljoystick::JoyInfoEx info{};
  info.dwSize = sizeof info;
  info.dwFlags = qeljoystick::kReturnAll;
  return info;
}

}  // namespace

std::vector<int> OpenJoysticks() {
  std::vector<int> found;
  qeljoystick::JoyInfoEx info = Query();
  for (unsigned id = 0; id < 2; ++id) {
    if (qeljoystick::GetPosEx(id, &info) == qeljoystick::kNoError) {
      found.push_back(static_cast<int>(id));
      // The printed number counts from 1, the returned identifier from 0.
      std::printf("Joystick %u attached\n", id + 1);
    }
  }
  if (!found.empty()) std::printf("Detected %zu joysticks\n", found.size());
  std::fflush(stdout);
  return found;
}

JoyInfo GetJoystickEvent(int id) {
  JoyInfo reading;
  qeljoystick::JoyCaps caps{};
  // Without capabilities there is no centre and no button count to read by.
  if (qeljoystick::GetDevCaps(static_cast<unsigned>(id), &caps, sizeof caps) !=
      qeljoystick::kNoError) {
    return reading;
  }
  // Halving rounds down: a range of 0 to 65535 has its centre at 32767.
  uint32_t const centre_x = (caps.wXmin + caps.wXmax) / 2;
  uint32_t const centre_y = (caps.wYmin + caps.wYmax) / 2;
  qeljoystick::JoyInfoEx info = Query();
  if (qeljoystick::GetPosEx(static_cast<unsigned>(id), &info) != qeljoystick::kNoError) {
    return reading;
  }
  // The unsigned difference wraps below the centre and the cast makes it negative: position 0 with
  // centre 32767 gives -32767.
  reading.axes.push_back(static_cast<int32_t>(info.dwXpos - centre_x));
  reading.axes.push_back(static_cast<int32_t>(info.dwYpos - centre_y));
  // The button mask is read as 32 bits, so the shift must stay below 32. With three buttons, a
  // mask of 5 gives 1, 0, 1.
  uint32_t const buttons = caps.wNumButtons < 32 ? caps.wNumButtons : 32;
  for (uint32_t n = 0; n < buttons; ++n) reading.buttons.push_back((info.dwButtons >> n) & 1u);
  std::printf("%d %d:", reading.axes[0], reading.axes[1]);
  for (int b : reading.buttons) std::printf("%d ", b);
  std::printf("\n");
  std::fflush(stdout);
  return reading;
}
