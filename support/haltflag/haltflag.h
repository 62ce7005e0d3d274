#ifndef QEL_SUPPORT_HALTFLAG_H
#define QEL_SUPPORT_HALTFLAG_H

#include "qel_export.h"

// The process-wide request to stop a long computation: 0 means go on, any positive value asks
// it to give up. The scripting layer sets and clears it, possibly from another thread than the
// one computing, so every access is atomic.
namespace qelinterrupt {

QEL_EXPORT extern int interrupt_status;

// Stores the value and returns it.
QEL_EXPORT int SetStatus(int status);
// The current value, read afresh on every call.
QEL_EXPORT int GetStatus();

}  // namespace qelinterrupt

#endif
