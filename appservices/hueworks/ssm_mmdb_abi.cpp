// Debian's libssm 1.4 was built against an mmdb2 whose 4x4 matrix arguments were not const, so
// it calls two functions under names the installed mmdb2 no longer exports. These forward them
// to mmdb2's const forms; the names are the mangled ones libssm asks for.
#include <mmdb2/mmdb_atom.h>
#include <mmdb2/mmdb_utils.h>

#include "qel_export.h"

extern "C" {

// mmdb::Atom::Transform(mmdb::mat44&)
QEL_EXPORT void _ZN4mmdb4Atom9TransformERA4_A4_d(mmdb::Atom* atom, mmdb::mat44& t) {
  atom->Transform(static_cast<const mmdb::mat44&>(t));
}

// mmdb::Mat4Copy(mmdb::mat44&, mmdb::mat44&)
QEL_EXPORT void _ZN4mmdb8Mat4CopyERA4_A4_dS2_(mmdb::mat44& from, mmdb::mat44& to) {
  mmdb::Mat4Copy(static_cast<const mmdb::mat44&>(from), to);
}
}
