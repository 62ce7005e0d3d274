// The six vector proxies of _gridlens: lists of ints, doubles, int lists, display objects (by
// value), labels and images (pointers, never owned).

#include <vector>

#include "maps/_gridlens/gridlens_types.h"
#include "primitives/billboard.h"
#include "primitives/cdisplayobject.h"
#include "primitives/text.h"
#include "support/pyobjref/sequence_proxy.h"

namespace gridlens {

namespace {

// Passed as the second argument of ObjectElements below, which takes its strings from these static
// functions, so no instance is needed. Elements are stored by value, so one element type name is
// enough and there is no PointerType.
struct DisplayobjectNames {
  static char const* Name() { return "DisplayobjectVector"; }
  static char const* Message() { return "vector<Displayobject> expected"; }
  static char const* VectorType() { return "_p_std__vectorTDisplayobject_t"; }
  static char const* ElementType() { return "_p_Displayobject"; }
};

// Here the element is itself a pointer, so two levels are named: ElementType spells SimpleText*
// and PointerType spells SimpleText**, the address of a slot in the vector.
struct TextNames {
  static char const* Name() { return "TextVector"; }
  static char const* Message() { return "vector<p.SimpleText> expected"; }
  static char const* VectorType() { return "_p_std__vectorTSimpleText_p_t"; }
  static char const* ElementType() { return "_p_SimpleText"; }
  static char const* PointerType() { return "_p_p_SimpleText"; }
};

// Same shape as TextNames, with BillBoard as the pointee; the "_p_t" ending of VectorType marks a
// vector of pointers.
struct ImageNames {
  static char const* Name() { return "ImageVector"; }
  static char const* Message() { return "vector<p.BillBoard> expected"; }
  static char const* VectorType() { return "_p_std__vectorTBillBoard_p_t"; }
  static char const* ElementType() { return "_p_BillBoard"; }
  static char const* PointerType() { return "_p_p_BillBoard"; }
};

// Copies of a map object keep only their display-object part.
using DisplayobjectElements = qelpy::ObjectElements<Displayobject, DisplayobjectNames>;

}  // namespace

void AppendVectorProxies(std::vector<PyMethodDef>* table) {
  // The number lists use element policies that qelpy supplies complete, so they need no names
  // struct here.
  qelpy::SequenceProxy<qelpy::IntElements>::Append(table);
  qelpy::SequenceProxy<qelpy::IntVectorElements>::Append(table);
  qelpy::SequenceProxy<qelpy::DoubleElements>::Append(table);
  qelpy::SequenceProxy<DisplayobjectElements>::Append(table);
  // The pointee type and its names struct must be changed together, since the strings repeat the
  // type by hand and the compiler cannot compare them.
  qelpy::SequenceProxy<qelpy::PointerElements<SimpleText, TextNames>>::Append(table);
  qelpy::SequenceProxy<qelpy::PointerElements<BillBoard, ImageNames>>::Append(table);
}

}  // namespace gridlens
