// refmaker: builds, lists and retrieves per-compound atomic reference data.

#include <mmdb2/mmdb_mattype.h>

#include <cstdio>
#include <string>

#include "support/tinyutil/cnumeric.h"
#include "tools/refmaker/refmakerdata.h"

namespace {

// The program name fills five places, so a new usage line needs another argument at the end. Each
// doubled percent sign prints as one.
void PrintInstructions(const char* program) {
  std::printf(
      "\n   Usage:\n  ~~~~~~~~\n\n = Make reference from a single file:\n\n   %s -make ciffile outdir\n\n"
      " = Make reference from a series of files:\n\n   %s -make abc%%idef outdir\n\n"
      "   with files named as abc0def, abc1def, abc2def ...\n\n = Make complete reference:\n\n"
      "   %s -makeall abc%%idef outdir sbasedir\n\n   where sbasedir gives path to SBase files\n\n"
      " = List entries:\n\n   %s -list outdir\n\n = Retrieve entry:\n\n   %s -r entrycode [refdir]\n\n",
      program, program, program, program, program);
}

// Option names compared without regard to case, in ASCII whatever the locale.
bool isOption(const char* arg, const char* option) {
  // Only arg is folded, so option must be given in lower case.
  for (; *arg && *option; arg++, option++) {
    char c = *arg;
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != *option) return false;
  }
  // Both strings must end together; otherwise "-make" would also match "-makeall", of which it is
  // the beginning.
  return *arg == 0 && *option == 0;
}

// The precision in '%.4s' bounds the reference name, because reading a record puts a terminator
// into code but not into refName.
void printRecord(const CRefmakerData& d) {
  std::printf(
      "\n\n  Entry  %s\n\n  Reference name     '%.4s'\n  Classification Id  %i\n"
      "  Symmetry Number    %i\n\n  Atom reference data:\n"
      " ==========================================================\n"
      "  ## | name | old name | Radius| refASA | aID |     ASP    \n"
      " ----+------+----------+-------+--------+-----+------------\n",
      d.code, d.refName, d.classId, d.symmetryNumber);
  for (int i = 0; i < d.nAtoms; i++) {
    const SAtmRefData& a = d.atoms[i];
    std::printf(" %3i | %4s |   %4s   | %5.3f | %6.3f | %3i | %10.4f\n", i + 1, a.name, a.oldName,
                a.radius, a.refASA, a.aspId, a.asp);
  }
  std::printf(" ==========================================================\n");
}

}  // namespace

// Exit status is 0 on success, 1 when the usage text was printed, and 2 when a recognised command
// failed.
int main(int argc, char** argv) {
  mmdb::InitMatType();
  // Numbers printed and read follow the C conventions whatever the environment's locale.
  qelsupport::CLocaleScope cLocale;
  const char* program = argc > 0 ? argv[0] : "refmaker";
  if (argc < 2) {
    PrintInstructions(program);
    return 1;
  }
  const char* option = argv[1];
  int status = 0;
  CRefmakerIndex index;
  // An option with too few arguments matches no branch and ends in the usage text; surplus
  // arguments are ignored.
  if (isOption(option, "-make") && argc >= 4) {
    std::printf(" --- making molecular reference ...\n");
    int rc = index.makeRefmakererence(argv[2], argv[3], nullptr);
    std::printf(" --- done rc=%i\n", rc);
    if (rc != 0) status = 2;
  } else if (isOption(option, "-makeall") && argc >= 5) {
    std::printf(" --- making complete molecular reference ...\n");
    int rc = index.makeRefmakererence(argv[2], argv[3], argv[4]);
    std::printf(" --- done rc=%i\n", rc);
    if (rc != 0) status = 2;
  } else if (isOption(option, "-list") && argc >= 3) {
    index.assign(argv[2]);
    if (index.listEntries() != 0) status = 2;
  } else if (isOption(option, "-r") && argc >= 3) {
    // The index has to be loaded before the data file is opened, and records can be fetched only
    // after both. Without a third argument the current folder is used.
    index.assign(argc >= 4 ? argv[3] : "./");
    int rc = index.loadIndex();
    if (rc != 0) {
      std::printf(" *** cannot read the reference index (%i)\n", rc);
      status = 2;
    } else if ((rc = index.openData()) != 0) {
      std::printf(" *** cannot open reference data (%i)\n", rc);
      status = 2;
    } else {
      // The record belongs to index and must not be deleted here. Short codes are found too, since
      // the lookup pads them on the left: "CA" is searched as " CA".
      CRefmakerData* d = index.getRefmakerData(argv[2]);
      if (!d) {
        std::printf(" *** entry '%s' not found\n", argv[2]);
        status = 2;
      } else {
        printRecord(*d);
      }
    }
  } else {
    PrintInstructions(program);
    status = 1;
  }
  std::fflush(stdout);
  return status;
}
