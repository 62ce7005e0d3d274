/* Error codes and signalling of the crystallographic file library. */

#include "xtalfiles/library_err.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Usually a packed code, but after a printed system signal it holds the plain errno value. Such a
   small number has system field 0, so zerv_strerror still takes it for a system error. */
int zerv_errno = 0;

/* At 0 zerv_signal only records the code; other values make no difference to it. */
static int verbosity_level = 1;

/* Indexed by the ZERV_ERRLEVEL constants, so the order is fixed and ERROR_LEVEL_COUNT must follow
   any change. */
static const char *const error_levels[] = {"Success", "Informational", "Warning", "Error",
                                           "FATAL ERROR"};
#define ERROR_LEVEL_COUNT 5

/* The position of a message is its error index, matching the E_ constants of library_file.c: 7 is
   E_SEEKFAIL and reads "Seek fail". New messages belong at the end, or existing codes change their
   meaning. */
static const char *const cfile_errlist[] = {
    "Error 0",     "Bad mode",     "Cannot open file",    "Too many open files", "Read failed",
    "Write failed", "Close fail",  "Seek fail",           "Null pointer passed", "End of File",
    "No file",     "File not open", "Unlink failed"};

/* Indexed like the file list. The error (3, 3, 6) that cmtzlib.h names for a failed reflection
   read finds "Read failed" here. */
static const char *const cmtz_errlist[] = {
    "Error 0",
    "Unassigned unit",
    "Null file handle, file not opened",
    "Logical name does not exist",
    "Cannot open file",
    "No associated header",
    "Read failed",
    "Write failed",
    "Function parameter is incorrect",
    "Invalid cell dimensions",
    "File stamp error",
    "Symmetry",
    "Cannot allocate memory",
    "Too many open files",
    "Failed to initialise parser",
    "File not identified as MTZ",
    "Missing or incomplete dataset information in input file.",
    "No architecture information in file.",
    "Attempt to access unallocated dataset",
    "Input MTZ file has incorrect major version for current library",
    "MTZ header is corrupted: missing tokens in SYMINF record",
    "MTZ header is corrupted: missing tokens in COLUMN record",
    "Batch headers corrupted",
    "Input MTZ file has different minor version to that supported by current library",
    "File column type different from type expected by program"};

static const char *const cmap_errlist[] = {"Error 0",
                                           "Unassigned unit",
                                           "Unassigned unit or disposed file",
                                           "Logical name does not exist",
                                           "Cannot open file",
                                           "No associated header",
                                           "Read failed",
                                           "Write failed",
                                           "Parameter or dimension is incorrect    ",
                                           "Unrecognised keyword",
                                           "File stamp error",
                                           "Symmetry",
                                           "Cannot allocate memory",
                                           "Too many open files"};

static const char *const cpars_errlist[] = {"Error 0",
                                            "Maximum number of tokens exceeded",
                                            "Cannot allocate memory",
                                            "Null pointer",
                                            "Line is longer than allocated length, so truncated",
                                            "Failed to open external command file",
                                            "Failed to get name for external file",
                                            "Overflow - exponent is too big to be evaluated",
                                            "Underflow - exponent is too small to be evaluated",
                                            "Problem in mat4_to_symop",
                                            "Failed to interpret symop string"};

static const char *const csym_errlist[] = {"Error 0",
                                           "Failed to initialise parser",
                                           "Cannot find SYMINFO file - no symmetry information",
                                           "Pointer to spacegroup structure is NULL",
                                           "ASU definition not found for this spacegroup",
                                           "Undefined Laue code for this spacegroup",
                                           "Not enough tokens on SYMINFO line"};

static const char *const cgen_errlist[] = {"Error 0",
                                           "Cannot allocate memory",
                                           "Cannot set environment variable",
                                           "Maximum number of logical names exceeded",
                                           "Use: -e filename",
                                           "Use: -d filename",
                                           "Use: <logical name> <file name>",
                                           "Cannot open environ.def",
                                           "Cannot open default.def",
                                           "Cannot parse environ.def file",
                                           "Cannot parse default.def file",
                                           "Cannot find input file",
                                           "Failed to set path for environ.def file",
                                           "Failed to set path for default.def file",
                                           "Cannot get CLIBD from environment",
                                           "Cannot get ZERV_SCR from environment"};

/* Works on true arrays only; given a pointer it would divide the size of the pointer and yield a
   wrong count. */
#define LIST_SIZE(list) ((int)(sizeof(list) / sizeof((list)[0])))

/* Row number is the system field of a code, so rows must keep the order of the ZERV_ERRSYS
   constants: row 3 is mtz, row 4 is zerv_map. Systems without messages have count 0, which keeps
   zerv_strerror from following their null pointer. */
static const struct {
  char name[32];
  int count;
  const char *const *messages;
} zerv_errlist[] = {
    {"system", 0, NULL},
    {"library_file", LIST_SIZE(cfile_errlist), cfile_errlist},
    {"mmdb", 0, NULL},
    {"mtz", LIST_SIZE(cmtz_errlist), cmtz_errlist},
    {"zerv_map", LIST_SIZE(cmap_errlist), cmap_errlist},
    {"utils", 0, NULL},
    {"zerv_parser", LIST_SIZE(cpars_errlist), cpars_errlist},
    {"csym", LIST_SIZE(csym_errlist), csym_errlist},
    {"zerv_general", LIST_SIZE(cgen_errlist), cgen_errlist},
};

static const int zerv_system_nerr = LIST_SIZE(zerv_errlist);

/* These three take apart what ZERV_ERRCODE packs: 0x03030006 gives system 3, level 3 and index 6. */
static int code_system(int code) { return (code >> 24) & 0xfff; }
static int code_level(int code) { return (code >> 16) & 0xf; }
static int code_index(int code) { return code & 0xffff; }

/* Names of systems and levels outside the tables; the library never raises such codes. */
static const char *system_name(int system) {
  /* The test guards the upper end only, as the mask in code_system cannot leave a negative number. */
  return system < zerv_system_nerr ? zerv_errlist[system].name : "unknown system";
}

static const char *level_text(int level) {
  /* The level field has four bits and can reach 15, while the table ends at 4. */
  return level < ERROR_LEVEL_COUNT ? error_levels[level] : "unknown level";
}

/* A negative level leaves the setting alone, so zerv_liberr_verbosity(-1) is a plain query. */
int zerv_liberr_verbosity(int level) {
  if (level >= 0) verbosity_level = level;
  return verbosity_level;
}

const char *zerv_strerror(int code) {
  int system = code_system(code);
  /* For system errors the text comes from the current errno and not from the code, so call this
     before anything that may change errno. The test for -1 has to come first, because its bits
     would otherwise be read as a system number. */
  if (code == -1 || system == 0) return strerror(errno);
  if (system >= zerv_system_nerr) return "bad system error";
  int index = code_index(code);
  /* The index cannot be negative after masking, so one comparison covers it, including the systems
     with no messages. */
  if (index < zerv_errlist[system].count) return zerv_errlist[system].messages[index];
  return "bad error code";
}

/* Records, prints, calls back and then exits if the level is fatal. Codes below the fatal level
   return, so callers still have to hand back their own failure value. */
void zerv_signal(int code, const char *location, void (*callback)(void)) {
  int system = code_system(code);
  int level = code_level(code);
  /* Stored before the verbosity test, so a silenced program can still ask for the last error. */
  zerv_errno = code;
  /* This return also skips the callback and the exit, so with verbosity 0 even a fatal code comes
     back to the caller. */
  if (verbosity_level == 0) return;
  if (system != 0) {
    if (location)
      printf(">>>>>> Zerv library signal %s:%s (%s)\n\t raised in %s <<<<<<\n", system_name(system),
             zerv_strerror(code), level_text(level), location);
    else
      printf(">>>>>> Zerv library signal %s:%s (%s) <<<<<<\n", system_name(system),
             zerv_strerror(code), level_text(level));
  } else {
    /* Saved first because printf may itself change errno, and the value is needed again below. */
    int err = errno;
    if (location)
      printf(">>>>>> System signal %d:%s (%s)\n\t raised in %s <<<<<<\n", err, strerror(err),
             level_text(level), location);
    else
      printf(">>>>>> System signal %d:%s (%s) <<<<<<", err, strerror(err), level_text(level));
    /* Replaces the packed code, whose index is 0 for system signals, with the number that tells
       what went wrong. */
    zerv_errno = err;
  }
  /* Runs before the exit, so a callback still gets its turn on a fatal signal. */
  if (callback) callback();
  if (level == ZERV_ERRLEVEL_FATAL) exit(1);
}

void zerv_error(const char *message) {
  int err = errno; /* printing may change it */
  /* A null message is treated as an empty one, and both drop the colon. */
  const char *text = message ? message : "";
  const char *separator = text[0] ? ": " : "";
  fprintf(stderr, "%s%s%s\n", text, separator, zerv_strerror(zerv_errno));
  /* Put back so that the caller finds the same errno after the report as before it. */
  errno = err;
  /* Only library codes have a system name and level worth printing; for a system error the first
     line already holds the whole text. */
  if (zerv_errno != -1 && code_system(zerv_errno) != 0) {
    fprintf(stderr, "System: %s\nLevel: %d\n", system_name(code_system(zerv_errno)),
            code_level(zerv_errno));
    if (err != 0) fprintf(stderr, "%s%s\n", "Last system message: ", strerror(err));
  }
}

/* Exits whatever the level of the last error and whatever the verbosity, unlike a fatal
   zerv_signal. */
void zerv_fatal(const char *message) {
  zerv_error(message);
  exit(1);
}

int CFile_Perror(const char *message) {
  /* Uses the index alone and looks it up among the file messages, so it is meant for use right
     after an error of the file layer. */
  int index = code_index(zerv_errno);
  /* Index 0 is left out because it stands for no error; it ends in the unknown case and gives -1. */
  if (index >= 1 && index < LIST_SIZE(cfile_errlist)) {
    fprintf(stderr, "%s%s%s \n", message ? message : "", message ? ": " : "",
            cfile_errlist[index]);
    return index;
  }
  fputs("Unknown error code", stderr);
  return -1;
}
