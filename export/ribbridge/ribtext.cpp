// The RIB text's numbers in a stream's own form.

#include "export/ribbridge/ribwrite.h"
#include "primitives/exportframe.h"

void WriteRIBNumberSlow(std::ostream& os, double v) { WriteNumber(os, v); }
