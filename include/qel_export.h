#ifndef QEL_EXPORT_H
#define QEL_EXPORT_H

// Marks what a shared library exports; everything else is built hidden.
#define QEL_EXPORT __attribute__((visibility("default")))

#endif
