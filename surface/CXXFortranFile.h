#ifndef QEL_SURFACE_CXXFORTRANFILE_H
#define QEL_SURFACE_CXXFORTRANFILE_H

#include <fstream>
#include <string>

#include "qel_export.h"

// A file of Fortran unformatted sequential records with big-endian numbers whatever the host:
// each record is its length L (4 bytes), the data zero-padded to at least 80 bytes and to a
// multiple of 4, and L again. Opened once for reading ("r") or writing ("w"); closed when
// destroyed. Every object reports the host's byte order on standard output, and every record
// read writes its length and the length asked for there.
//
// Item types of the data calls: 0 text (the byte after the data in the caller's buffer is set
// to 0, so the buffer holds count * itemSize + 1 bytes), 3 and 4 32-bit integers and floats
// (byte-swapped in the caller's buffer, 4 bytes per item), anything else raw bytes.
class QEL_EXPORT CXXFortranFile {
 public:
  CXXFortranFile();
  CXXFortranFile(std::string fileName, const char* mode);
  ~CXXFortranFile();
  CXXFortranFile(const CXXFortranFile&) = delete;
  CXXFortranFile& operator=(const CXXFortranFile&) = delete;

  // Decides whether numbers need swapping and says so on standard output.
  void init();
  // 0 when all is well; 1 when no file is open, it could not be opened, a length word could
  // not be read or was negative, or the stream failed hard; 3 after a record shorter than
  // asked for, until the next call.
  int bad() const { return status; }
  // Reads the next record: count * itemSize bytes of it, or all of a shorter one, and never
  // more. Returns the number of bytes placed in the buffer; 0, with the buffer untouched, when
  // the length word cannot be read or is negative.
  int getFortranData(char* buffer, int itemSize, int count, int type);
  // Writes count * itemSize bytes of the buffer as one record. Returns 0.
  int putFortranData(char* buffer, int itemSize, int count, int type);

  void prepareSGIInt(int& value) const;
  void prepareSGIFloat(float& value) const;
  void prepareSGIShort(short& value) const;

 private:
  bool swaps() const { return isSGI == 0 && isLinux == 1; }
  // Byte-swaps up to count 4-byte items within the first bytes of the buffer.
  void convert(char* buffer, int bytes, int count, int type) const;

  std::ifstream input;
  std::ofstream output;
  int status = 1;
  char mode[32] = {};
  int isSGI = 0;
  int isLinux = 0;
};

#endif
