#ifndef QEL_DESKTOP_PADINPUT_PADINPUT_H
#define QEL_DESKTOP_PADINPUT_PADINPUT_H

// Joystick polling: each call asks the platform (platform/joystick) once and returns.

#include <vector>

#include "qel_export.h"

// One reading: buttons in button order (1 down, 0 up, at most 32) and the axes X, Y as positions
// minus the centres of their ranges; both empty when no reading was made.
struct QEL_EXPORT JoyInfo {
  std::vector<int> buttons;
  std::vector<int> axes;
};

// Kept for the scripting layer; nothing here reads or fills them.
QEL_EXPORT extern std::vector<std::vector<int>> all_axes;
QEL_EXPORT extern std::vector<std::vector<int>> all_buttons;

// The identifiers among 0 and 1 whose position query succeeds, ascending, with a line for each
// and their number.
QEL_EXPORT std::vector<int> OpenJoysticks();
// The current reading of the joystick, traced on standard output; the empty record when its
// capabilities or its position cannot be read.
QEL_EXPORT JoyInfo GetJoystickEvent(int id);

#endif
