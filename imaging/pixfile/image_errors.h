#ifndef QEL_PIXFILE_IMAGE_ERRORS_H
#define QEL_PIXFILE_IMAGE_ERRORS_H

#include "qel_export.h"

// Failures of the image readers and writers. image_info::read and image_info::write catch them
// all and turn them into a result of 0; the readers and writers called directly throw them.
// They carry nothing: the message has been printed where the failure was found.
class QEL_EXPORT ImageInfoFReadExc {};
class QEL_EXPORT ImageInfoFWriteExc {};
class QEL_EXPORT ImageInfoReadBMPExc {};
class QEL_EXPORT ImageInfoReadGIFExc {};
class QEL_EXPORT ImageInfoReadJPGExc {};
class QEL_EXPORT ImageInfoReadPNGExc {};
class QEL_EXPORT ImageInfoReadPPMExc {};
class QEL_EXPORT ImageInfoReadRGBExc {};
class QEL_EXPORT ImageInfoReadXBMExc {};
class QEL_EXPORT ImageInfoReadXPMExc {};
class QEL_EXPORT ImageInfoWriteBMPExc {};
class QEL_EXPORT ImageInfoWriteJPGExc {};
class QEL_EXPORT ImageInfoWritePNGExc {};
class QEL_EXPORT ImageInfoWritePPMExc {};
class QEL_EXPORT ImageInfoWriteXBMExc {};
class QEL_EXPORT ImageInfoWriteXPMExc {};
class QEL_EXPORT ImageInfoWriteYUVExc {};
class QEL_EXPORT ImageInfoWriteWBMPExc {};
// TIFF reading and writing and GIF writing fail through these, so that a broken file or a
// full disk is never reported as success.
class QEL_EXPORT ImageInfoReadTIFExc {};
class QEL_EXPORT ImageInfoWriteTIFExc {};
class QEL_EXPORT ImageInfoWriteGIFExc {};

#endif
