/*
 * Checks that the interrupt status holds the integer last set, negative ones included, and that a
 * computing thread sees a request made on another. The tests share one status, so each sets it
 * back to 0.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/haltflag/haltflag.h"

namespace {

TEST(InterruptFlag, StartsClearAndKeepsWhatIsSet) {
  EXPECT_EQ(qelinterrupt::GetStatus(), 0);
  EXPECT_EQ(qelinterrupt::SetStatus(5), 5);
  EXPECT_EQ(qelinterrupt::GetStatus(), 5);
  EXPECT_EQ(qelinterrupt::interrupt_status, 5);
  EXPECT_EQ(qelinterrupt::SetStatus(-3), -3);
  EXPECT_EQ(qelinterrupt::GetStatus(), -3);
  EXPECT_EQ(qelinterrupt::SetStatus(0), 0);
  EXPECT_EQ(qelinterrupt::GetStatus(), 0);
}

// A computation polls the flag on its own thread while the scripting layer sets it on another.
TEST(InterruptFlag, PollingComputationSeesRequestFromAnotherThread) {
  qelinterrupt::SetStatus(0);
  std::atomic<bool> started{false};
  std::thread computation([&] {
    started = true;
    while (qelinterrupt::GetStatus() <= 0) {
    }
  });
  while (!started) std::this_thread::yield();
  // The loop ends only on a status above 0, so join returns once the thread has seen this 1.
  qelinterrupt::SetStatus(1);
  computation.join();
  EXPECT_EQ(qelinterrupt::GetStatus(), 1);
  qelinterrupt::SetStatus(0);
}

}  // namespace
