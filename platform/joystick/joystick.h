#ifndef QEL_PLATFORM_JOYSTICK_JOYSTICK_H
#define QEL_PLATFORM_JOYSTICK_JOYSTICK_H

// The joystick calls of joystick polling, in the records' published layouts, 0 when answered.
//
// On Linux joystick `id` is the device js<id> of the device folder (kDeviceFolder by default),
// opened read-only and non-blocking on each call. The capabilities give the axis and button
// counts of JSIOCGAXES and JSIOCGBUTTONS with the ranges 0 to 65534; a position gives axes 0
// and 1 and buttons 0 to 31 from the initial-state events of the open, each axis as the driver's
// value + 32767, so that position minus the range's centre is the driver's value again. A
// missing or unreadable device does not answer.

#include <cstdint>
#include <string>

#include "qel_export.h"

namespace qeljoystick {

constexpr unsigned kNoError = 0;
constexpr unsigned kUnplugged = 167;
constexpr unsigned kInvalidParameter = 165;
constexpr uint32_t kReturnAll = 0xFF;

// JOYCAPSA, 404 bytes: only the ranges and the button count are filled in here.
struct JoyCaps {
  uint16_t wMid;
  uint16_t wPid;
  char szPname[32];
  uint32_t wXmin, wXmax, wYmin, wYmax, wZmin, wZmax;
  uint32_t wNumButtons;
  uint32_t wPeriodMin, wPeriodMax;
  uint32_t wRmin, wRmax, wUmin, wUmax, wVmin, wVmax;
  uint32_t wCaps, wMaxAxes, wNumAxes, wMaxButtons;
  char szRegKey[32];
  char szOEMVxD[260];
};
static_assert(sizeof(JoyCaps) == 404, "JOYCAPSA layout");

// JOYINFOEX, 52 bytes.
struct JoyInfoEx {
  uint32_t dwSize, dwFlags;
  uint32_t dwXpos, dwYpos, dwZpos, dwRpos, dwUpos, dwVpos;
  uint32_t dwButtons, dwButtonNumber, dwPOV, dwReserved1, dwReserved2;
};
static_assert(sizeof(JoyInfoEx) == 52, "JOYINFOEX layout");

QEL_EXPORT unsigned GetDevCaps(unsigned id, JoyCaps* caps, unsigned size);
// info->dwSize must be 52.
QEL_EXPORT unsigned GetPosEx(unsigned id, JoyInfoEx* info);

// Answers in place of the devices while installed (tests).
class QEL_EXPORT Backend {
 public:
  virtual ~Backend();
  virtual unsigned GetDevCaps(unsigned id, JoyCaps* caps) = 0;
  virtual unsigned GetPosEx(unsigned id, JoyInfoEx* info) = 0;
};
// Null goes back to the devices. The backend must outlive its use.
QEL_EXPORT void SetBackend(Backend* backend);
// The folder holding the js<N> devices: kDeviceFolder unless a test names another.
constexpr char kDeviceFolder[] = "/dev/input";
QEL_EXPORT void SetDeviceFolder(std::string const& folder);

}  // namespace qeljoystick

#endif
