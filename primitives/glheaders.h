#ifndef QEL_PRIMITIVES_GLHEADERS_H
#define QEL_PRIMITIVES_GLHEADERS_H

// The one place the drawing primitives take the OpenGL and GLU declarations from.

#include <GL/gl.h>
#include <GL/glu.h>

#endif
