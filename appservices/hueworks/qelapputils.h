#ifndef QEL_APPSERVICES_HUEWORKS_QELAPPUTILS_H
#define QEL_APPSERVICES_HUEWORKS_QELAPPUTILS_H

// Text labels on the atoms of a selection: the molecule's own atom label, after a prefix, at
// every atom of the residues whose number is a multiple of a step.

#include <map>
#include <string>

#include "molecule/mman_manager.h"
#include "primitives/cdisplayobject.h"
#include "qel_export.h"

class SimpleText;

class QEL_EXPORT CQelAppUtils {
 public:
  CMMANManager* molHnd;  // not owned
  int selHnd;            // that of the last CreateAtomLabels
  Displayobject obj;     // its own; the operations work on the caller's

  CQelAppUtils(CMMANManager* mol, int sel);
  CQelAppUtils(const CQelAppUtils&) = delete;
  CQelAppUtils& operator=(const CQelAppUtils&) = delete;

  // mask: the 20 ints of CMMANManager::AtomLabel (null: no labels). A step of 0 reads as 1;
  // negative steps work as their size. A colour with every component above -1e-6 is used,
  // else the default colour against the background.
  void CreateAtomLabels(int sel, Displayobject& target, int* mask, int step, std::string prefix,
                        float r, float g, float b);
  // Empties the target's label list (other code's labels too) and marks it for rebuilding; the
  // labels this object made that were in it are deleted, the others only dropped.
  void DeleteAtomLabels(Displayobject& target);

 private:
  // The labels made and not yet deleted, with their IDs. Those still listed somewhere when the
  // object goes away stay alive: a target may still draw them.
  std::map<SimpleText*, int> made_;
};

#endif
