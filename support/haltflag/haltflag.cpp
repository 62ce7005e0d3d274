#include "support/haltflag/haltflag.h"

namespace qelinterrupt {

// Stays a plain exported int so existing readers keep linking; accessed only through atomics.
int interrupt_status = 0;

int SetStatus(int status) {
  __atomic_store_n(&interrupt_status, status, __ATOMIC_SEQ_CST);
  return status;
}

int GetStatus() { return __atomic_load_n(&interrupt_status, __ATOMIC_SEQ_CST); }

}  // namespace qelinterrupt
