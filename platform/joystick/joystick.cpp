/*
 * Answers joystick capability and position queries. Each query checks its arguments, hands over to
 * the installed backend if there is one, and otherwise opens the device, reads it and closes it
 * again. The backend pointer and the device folder are shared by the whole process, so a change
 * takes effect from the next query.
 */
#include "platform/joystick/joystick.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qeljoystick {

namespace {

Backend*& Installed() {
  static Backend* backend = nullptr;
  return backend;
}

std::string& DeviceFolder() {
  // Never deleted, so the folder stays usable while other statics are destroyed at exit.
  static auto* folder = new std::string(kDeviceFolder);
  return *folder;
}

// The device of the joystick, open read-only and non-blocking; -1 when there is none.
int Open(unsigned id) {
  std::string const path = DeviceFolder() + "/js" + std::to_string(id);
  return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// Driver values from -32767 to 32767 become 0 to 65534, so an axis at 0 reads 32767.
constexpr uint32_t kRange = 65534;
constexpr int kOffset = 32767;

}  // namespace

Backend::~Backend() = default;

unsigned GetDevCaps(unsigned id, JoyCaps* caps, unsigned size) {
  if (!caps || size != sizeof(JoyCaps)) return kInvalidParameter;
  if (Installed()) return Installed()->GetDevCaps(id, caps);
  int const fd = Open(id);
  if (fd < 0) return kUnplugged;
  unsigned char axes = 0, buttons = 0;
  bool const ok = ioctl(fd, JSIOCGAXES, &axes) == 0 && ioctl(fd, JSIOCGBUTTONS, &buttons) == 0;
  close(fd);
  if (!ok) return kUnplugged;
  std::memset(caps, 0, sizeof *caps);
  caps->wXmin = caps->wYmin = 0;
  caps->wXmax = caps->wYmax = kRange;
  caps->wNumAxes = caps->wMaxAxes = axes;
  caps->wNumButtons = caps->wMaxButtons = buttons;
  return kNoError;
}

unsigned GetPosEx(unsigned id, JoyInfoEx* info) {
  if (!info || info->dwSize != sizeof(JoyInfoEx)) return kInvalidParameter;
  if (Installed()) return Installed()->GetPosEx(id, info);
  int const fd = Open(id);
  if (fd < 0) return kUnplugged;
  uint32_t const flags = info->dwFlags;
  std::memset(info, 0, sizeof *info);
  info->dwSize = sizeof(JoyInfoEx);
  info->dwFlags = flags;
  // An axis that sends no event reads as centred.
  info->dwXpos = info->dwYpos = kOffset;
  // The open queues one initial-state event per axis and button.
  js_event event{};
  ssize_t got = 0;
  // Non-blocking mode makes an empty queue end the loop with -1 and EAGAIN instead of waiting for
  // the next movement.
  while ((got = read(fd, &event, sizeof event)) == static_cast<ssize_t>(sizeof event)) {
    if (!(event.type & JS_EVENT_INIT)) continue;
    unsigned const type = event.type & ~JS_EVENT_INIT;
    if (type == JS_EVENT_AXIS && event.number < 2) {
      uint32_t const position = static_cast<uint32_t>(event.value + kOffset);
      (event.number == 0 ? info->dwXpos : info->dwYpos) = position;
    } else if (type == JS_EVENT_BUTTON && event.number < 32) {
      if (event.value) {
        info->dwButtons |= 1u << event.number;
      } else {
        info->dwButtons &= ~(1u << event.number);
      }
    }
  }
  // Only a drained queue counts as an answer; end of file, a short read or another error gives
  // kUnplugged. errno is tested before close can change it.
  bool const answered = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  close(fd);
  return answered ? kNoError : kUnplugged;
}

void SetBackend(Backend* backend) { Installed() = backend; }

void SetDeviceFolder(std::string const& folder) { DeviceFolder() = folder; }

}  // namespace qeljoystick
