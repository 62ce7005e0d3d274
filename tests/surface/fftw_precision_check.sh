#!/bin/sh
# Fails when a library needs double-precision FFTW, directly or through what it loads. Both
# precisions export the same names, so a process that loads librfftw or libfftw beside the
# single-precision pair would run the solvent map's transforms on the wrong number type. The
# first library named must need the single-precision real transforms.
status=0
first=1
for lib in "$@"; do
  needed=$(readelf -d "$lib") || { echo "cannot read $lib"; exit 1; }
  loaded=$(ldd "$lib") || { echo "cannot resolve $lib"; exit 1; }
  if echo "$needed" | grep -Eq 'NEEDED.*\[lib(r)?fftw\.so' ||
     echo "$loaded" | grep -Eq '(^|[[:space:]/])lib(r)?fftw\.so'; then
    echo "$lib brings in double-precision FFTW:"
    echo "$loaded" | grep -E 'fftw'
    status=1
  fi
  if [ "$first" = 1 ]; then
    echo "$needed" | grep -q 'NEEDED.*\[libsrfftw\.so' || { echo "$lib does not need libsrfftw"; status=1; }
    echo "$loaded" | grep -q 'libsfftw\.so' || { echo "$lib does not load libsfftw"; status=1; }
    first=0
  fi
done
[ "$status" = 0 ] && echo "no double-precision FFTW in: $*"
exit $status
