// Placeholders until the library-backed codecs land.
#include "imaging/pixfile/image_files.h"

void image_info::readjpg(char const*) { throw ImageInfoReadJPGExc(); }
void image_info::readpng(char const*) { throw ImageInfoReadPNGExc(); }
void image_info::readtif(char const*) { throw ImageInfoReadTIFExc(); }
void image_info::readgif(char const*) { throw ImageInfoReadGIFExc(); }
// The call owns the stream even though it always fails, so it closes it before throwing; fclose
// must not be given a null pointer, hence the test. The writepng placeholder leaves its stream
// open, because there the caller keeps it.
void image_info::writejpg(FILE* fp, int) const { if (fp) std::fclose(fp); throw ImageInfoWriteJPGExc(); }
void image_info::writepng(FILE*) const { throw ImageInfoWritePNGExc(); }
void image_info::writetif(char const*, int) const { throw ImageInfoWriteTIFExc(); }
void image_info::writetif(int, char const*, int) const { throw ImageInfoWriteTIFExc(); }
void image_info::writegif(char const*) const { throw ImageInfoWriteGIFExc(); }
void _writetif(tiff*, int, image_info const&) { throw ImageInfoWriteTIFExc(); }
