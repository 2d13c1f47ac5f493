/*
 * Checks that a modal run restores each value given to Set before it destroys the form it was
 * handed, whether its scope ends by return or by an exception. The watched form records, from its
 * destructor, what the shared reference named at that moment.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/controls/ModalRun.h"
#include "host/objects/Classes.h"

using namespace kel;

namespace {

TComponent* gCurrent = nullptr;  // as a dialog's module-level reference to its window

// Notes, when it goes, what the reference named at that moment.
class TWatchedForm : public TComponent {
 public:
  TWatchedForm(TComponent*& seenAtEnd, bool& freed) : TComponent(nullptr), FSeenAtEnd(seenAtEnd), FFreed(freed) {}
  ~TWatchedForm() override {
    // Reading the global here shows whether restoration came before destruction: it names &outer
    // only if the run put it back first.
    FSeenAtEnd = gCurrent;
    FFreed = true;
  }

 private:
  TComponent*& FSeenAtEnd;
  bool& FFreed;
};

}  // namespace

TEST(ModalRun, GivesEveryReferenceBackBeforeTheFormGoesOnEveryWayOut) {
  for (const bool raises : {false, true}) {
    SCOPED_TRACE(raises ? "left by an exception" : "left by return");
    TComponent outer(nullptr);  // the window of an outer run
    gCurrent = &outer;
    int field = 1;
    TComponent* seenAtEnd = nullptr;
    bool freed = false;
    try {
      TModalRun<TWatchedForm> run(new TWatchedForm(seenAtEnd, freed));
      run.Set(gCurrent, run.get());
      run.Set(field, 2);
      EXPECT_EQ(gCurrent, run.get());
      EXPECT_EQ(field, 2);
      if (raises) throw std::runtime_error("a handler failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(freed);
    EXPECT_EQ(seenAtEnd, &outer) << "the reference still named the window while it was freed";
    EXPECT_EQ(gCurrent, &outer);
    EXPECT_EQ(field, 1);
    // Clears the pointer to this iteration's local outer, which is destroyed at the end of the
    // loop body.
    gCurrent = nullptr;
  }
}
