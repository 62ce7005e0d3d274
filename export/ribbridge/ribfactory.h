#ifndef QEL_EXPORT_RIBBRIDGE_RIBFACTORY_H
#define QEL_EXPORT_RIBBRIDGE_RIBFACTORY_H

// The conversion of one simple display primitive into the render primitive that writes it.

#include "export/ribbridge/renderprimitive.h"
#include "primitives/cprimitive.h"
#include "qel_export.h"

// A new render primitive copied from the primitive, chosen by its exact dynamic type (an element
// class or its stand-alone twin); null for a null pointer and for every other type, derived
// classes, collections, text, billboards, ribbons and surfaces among them. The caller owns the
// result and may delete it through RenderPrimitive.
QEL_EXPORT RenderPrimitive* Factory(Primitive const* primitive);

#endif
