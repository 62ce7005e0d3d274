/* The keyword parser and the symmetry-operator text conversions. */

#include "xtalfiles/zerv_parser.h"

#include <ctype.h>
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "xtalfiles/library_err.h"
#include "xtalfiles/library_utils.h"
#include "xtalfiles/zerv_private.h"

/* Splits keyword lines into typed tokens and converts symmetry operators between text and 4x4
   matrices. zerv_parser assembles a logical line from the caller, a file or stdin; zerv_parse cuts
   it into tokens, and finish_token stores each one and tries it as a number with doublefromstr.
   The ParserArray carries the token count and any open file between calls, which lets a continued
   line resume after its last token. The operator routines need no ParserArray: a small reader
   state gathers terms into rows, and the reverse direction writes blank-padded text into a
   caller's range. */
#define PARSER_ERR(level, index) ZERV_ERRCODE(ZERV_ERRSYS_PARSER, level, index)

static const char *const default_delimiters = " \t,=\r";
/* These are also delimiters; two in a row, as in "a,,b", produce an empty token between them. */
static const char *const default_nulldelimiters = ",=";
static const char *const default_comments = "#!";
static const char *const quotes = "\"'";

static char *copy_text(const char *text) { return zerv_copy_text(text, strlen(text)); }

/* ---- string helpers ---- */

int charmatch(int c, const char *set) {
  /* A null set matches nothing, and neither does a zero character, because the loop stops at the
     terminator. */
  if (!set) return 0;
  for (; *set; set++)
    if ((char)c == *set) return 1;
  return 0;
}

int strmatch(const char *a, const char *b) { return a && b && strcmp(a, b) == 0; }

/* The output needs room for the whole input and its terminator. Both may be the same buffer, as
   each character is read before it is written. */
char *strtoupper(char *out, const char *in) {
  if (!in) return NULL;
  size_t i = 0;
  for (; in[i]; i++) out[i] = (char)toupper((unsigned char)in[i]);
  out[i] = '\0';
  return out;
}

char *strtolower(char *out, const char *in) {
  if (!in) return NULL;
  size_t i = 0;
  for (; in[i]; i++) out[i] = (char)tolower((unsigned char)in[i]);
  out[i] = '\0';
  return out;
}

/* Compares at most four characters without regard to case: "cell" matches "CELLULAR", but "CEL"
   does not match "CELL" because the shortened lengths differ. */
int zerv_keymatch(const char *key1, const char *key2) {
  if (!key1 || !key2) return 0;
  size_t l1 = strlen(key1), l2 = strlen(key2);
  if (l1 > 4) l1 = 4;
  if (l2 > 4) l2 = 4;
  if (l1 != l2) return 0;
  for (size_t i = 0; i < l1; i++)
    if (toupper((unsigned char)key1[i]) != toupper((unsigned char)key2[i])) return 0;
  return 1;
}

/* ---- numbers ---- */

int doublefromstr(const char *text, double largest, double smallest, double *value,
                  double *intvalue, int *intdigits, double *frcvalue, int *frcdigits,
                  double *expvalue, int *expdigits) {
  *value = *intvalue = *frcvalue = *expvalue = 0.0;
  *intdigits = *frcdigits = *expdigits = 0;
  size_t length = strlen(text);
  if (length == 0) return 0;
  /* The part says which value the next digit belongs to. For "-1.5e2" the parts are 1, 0.5 and 2,
     and the result is (-1 - 0.5) * 100 = -150. */
  enum { INTEGER, FRACTION, EXPONENT } part = INTEGER;
  int sign = 1, expsign = 1, point = 0, exponent = 0;
  for (size_t i = 0; i < length; i++) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      int digit = c - '0';
      if (part == INTEGER) {
        *intvalue = *intvalue * 10.0 + digit;
        ++*intdigits;
      } else if (part == FRACTION) {
        ++*frcdigits;
        *frcvalue += digit / pow(10.0, *frcdigits);
      } else {
        *expvalue = *expvalue * 10.0 + digit;
        ++*expdigits;
      }
    } else if (c == '-') {
      /* A minus is valid only as the first character or directly after the exponent letter, so
         text such as "1-2" is not a number. */
      if (i == 0)
        sign = -1;
      else if (exponent && (text[i - 1] == 'e' || text[i - 1] == 'E'))
        expsign = -1;
      else
        return 0;
    } else if (c == '+') {
      /* accepted anywhere and ignored */
    } else if (c == '.') {
      if (point) return 0;
      point = 1;
      part = FRACTION;
    } else if (c == 'e' || c == 'E') {
      if (exponent) return 0;
      /* At the last character this reads the terminator, and the second look ahead happens only
         after a sign, so neither passes the end of the string. */
      char after = text[i + 1];
      int digit_follows = after >= '0' && after <= '9';
      if (!digit_follows && (after == '+' || after == '-'))
        digit_follows = text[i + 2] >= '0' && text[i + 2] <= '9';
      if (!digit_follows) return 0;
      exponent = 1;
      part = EXPONENT;
    } else {
      return 0;
    }
  }
  *intvalue *= sign;
  *frcvalue *= sign;
  *expvalue *= expsign;
  int digits = *intdigits > 0 || *frcdigits > 0;
  /* The power of ten of the leading integer digit is tested before pow is called. With a limit of
     308, "12e308" gives 308 + 2 - 1 = 309 and is refused. */
  if (digits && *expvalue + *intdigits - 1 > largest) {
    zerv_signal(PARSER_ERR(0, 7), "doublefromstr", NULL);
    if (zerv_liberr_verbosity(-1) != 0) printf("DOUBLEFROMSTR: Token is \"%s\"\n", text);
    *value = 0.0;
    /* An out-of-range number still counts as a number, with value zero; returning 0 would make the
       token a string. */
    return 1;
  }
  if (digits && *expvalue < smallest) {
    zerv_signal(PARSER_ERR(0, 8), "doublefromstr", NULL);
    if (zerv_liberr_verbosity(-1) != 0) printf("DOUBLEFROMSTR: Token is \"%s\"\n", text);
    *value = 0.0;
    return 1;
  }
  *value = *intvalue + *frcvalue;
  if (exponent) *value *= pow(10.0, *expvalue);
  return 1;
}

/* ---- the parser array ---- */

ParserArray *zerv_parse_start(int maxtokens) {
  /* The token array is allocated once and never grows, so this count is the limit for a whole
     logical line. The result is released with zerv_parse_end. */
  if (maxtokens <= 0) return NULL;
  ParserArray *parser = (ParserArray *)zerv_utils_calloc(1, sizeof *parser);
  /* Zeroed tokens have null strings, so zerv_parse_init_token and zerv_parse_end can free them
     before they are ever filled. */
  parser->token = (ParserToken *)zerv_utils_calloc((size_t)maxtokens, sizeof(ParserToken));
  parser->maxtokens = maxtokens;
  parser->delim = copy_text(default_delimiters);
  parser->nulldelim = copy_text(default_nulldelimiters);
  parser->comment = copy_text(default_comments);
  /* The default limits stay within the decimal exponents of a normal double; zerv_parse_maxmin
     replaces them. */
  parser->max_exponent = 308.0;
  parser->min_exponent = -307.0;
  return parser;
}

int zerv_parse_end(ParserArray *parser) {
  if (!parser) return 0;
  for (int i = 0; i < parser->maxtokens; i++) free(parser->token[i].fullstring);
  free(parser->token);
  free(parser->delim);
  free(parser->nulldelim);
  free(parser->comment);
  free(parser);
  return 0;
}

/* Must run before a token slot is filled again, since finish_token overwrites the string pointer
   without freeing it. An index outside the array is ignored. */
int zerv_parse_init_token(ParserArray *parser, int index) {
  if (index < 0 || index >= parser->maxtokens) return 0;
  ParserToken *t = &parser->token[index];
  free(t->fullstring);
  t->fullstring = NULL;
  t->word[0] = '\0';
  t->value = 0.0;
  t->isstring = 0;
  t->isnumber = 0;
  t->isquoted = 0;
  t->isnull = 0;
  t->ibeg = 0;
  t->iend = 0;
  return 0;
}

int zerv_parse_reset(ParserArray *parser) {
  for (int i = 0; i < parser->maxtokens; i++) zerv_parse_init_token(parser, i);
  parser->ntokens = 0;
  return 0;
}

/* The parser keeps its own copies, and a null argument restores the default set. */
int zerv_parse_delimiters(ParserArray *parser, const char *delimiters, const char *nulldelimiters) {
  free(parser->delim);
  free(parser->nulldelim);
  parser->delim = copy_text(delimiters ? delimiters : default_delimiters);
  parser->nulldelim = copy_text(nulldelimiters ? nulldelimiters : default_nulldelimiters);
  return 1;
}

int zerv_parse_comments(ParserArray *parser, const char *comments) {
  free(parser->comment);
  parser->comment = copy_text(comments ? comments : default_comments);
  return 1;
}

int zerv_parse_maxmin(ParserArray *parser, double largest, double smallest) {
  parser->max_exponent = largest;
  parser->min_exponent = smallest;
  return 1;
}

/* ---- tokenising ---- */

static void finish_token(ParserArray *parser, const char *line, int n, int end) {
  ParserToken *t = &parser->token[n];
  t->iend = end;
  /* An empty quoted string ends one place before it begins, which gives length 0 and an empty
     string token. */
  int length = end - t->ibeg + 1;
  if (length < 0) length = 0;
  t->fullstring = (char *)zerv_utils_malloc((size_t)length + 1);
  memcpy(t->fullstring, line + t->ibeg, (size_t)length);
  t->fullstring[length] = '\0';
  /* The word holds only the first four characters, for keyword comparison; the full text is in
     fullstring. */
  int w = length < 4 ? length : 4;
  memcpy(t->word, t->fullstring, (size_t)w);
  t->word[w] = '\0';
  double intvalue, frcvalue, expvalue;
  int expdigits;
  /* Quoted text is tried as a number too, so "12" in quotes has both isquoted and isnumber set. */
  if (doublefromstr(t->fullstring, parser->max_exponent, parser->min_exponent, &t->value, &intvalue,
                    &t->intdigits, &frcvalue, &t->frcdigits, &expvalue, &expdigits)) {
    t->isnumber = 1;
    t->isstring = 0;
  } else {
    t->isstring = 1;
    t->isnumber = 0;
    t->strlength = length;
  }
}

/* Looks at each character with the one after it. In "a,,b" the token a ends because a comma comes
   next, the comma pair yields a null token, and b starts after the second comma. Returns the total
   count, including tokens from earlier calls on the same line. */
int zerv_parse(const char *line, ParserArray *parser) {
  if (!line || !parser) return -1;
  int n = parser->ntokens;
  int length = (int)strlen(line);
  int start = 0;
  if (n > 0) {
    /* Scanning resumes behind the last token so that text added to the line is parsed without
       repeating earlier tokens. The end index of a quoted token excludes its closing quote, which
       is stepped over here. */
    start = parser->token[n - 1].iend + 1;
    if (start < length && charmatch(line[start], quotes)) start++;
  }
  if (length == 0 || start > length) return n;
  const char *delim = parser->delim;
  char frame = delim[0] ? delim[0] : ' ';
  int in_token = 0, quoted = 0;
  char quote = 0;
  /* Starting one place early with a made-up delimiter lets a token or quote at the very first
     character begin by the same rule as elsewhere. The end of the line is framed likewise. */
  for (int i = start - 1; i < length; i++) {
    char cur = i < start ? frame : line[i];
    char next = i >= length - 1 ? frame : line[i + 1];
    if (quoted) {
      /* A quote closes only when a delimiter follows, so 'don't' stays one token. Delimiters and
         comment characters inside quotes are plain text. */
      if (cur == quote && charmatch(next, delim)) {
        finish_token(parser, line, n, i - 1);
        n++;
        quoted = 0;
        in_token = 0;
      }
      continue;
    }
    int cur_delim = charmatch(cur, delim);
    if (cur_delim && charmatch(next, quotes)) {
      if (n >= parser->maxtokens) {
        zerv_signal(PARSER_ERR(0, 1), "zerv_parse", NULL);
        parser->ntokens = n;
        return n;
      }
      zerv_parse_init_token(parser, n);
      quote = next;
      quoted = 1;
      in_token = 1;
      /* Together with the loop's own step this moves past the opening quote, and the token begins
         at the character behind it. */
      i++;
      parser->token[n].ibeg = i + 1;
      parser->token[n].isquoted = 1;
      continue;
    }
    int cur_comment = charmatch(cur, parser->comment);
    int next_delim = charmatch(next, delim);
    int next_comment = charmatch(next, parser->comment);
    if (!cur_delim) {
      /* A token ends at the character before a delimiter or comment, so "x#y" gives x and the
         comment test below then stops the scan. */
      if (in_token && (next_delim || next_comment)) {
        finish_token(parser, line, n, i);
        n++;
        in_token = 0;
      }
    } else if (!in_token) {
      if (!next_delim && !next_comment) {
        if (n >= parser->maxtokens) {
          zerv_signal(PARSER_ERR(0, 1), "zerv_parse", NULL);
          parser->ntokens = n;
          return n;
        }
        zerv_parse_init_token(parser, n);
        parser->token[n].ibeg = i + 1;
        in_token = 1;
      }
      if (charmatch(cur, parser->nulldelim) && charmatch(next, parser->nulldelim)) {
        if (n >= parser->maxtokens) {
          zerv_signal(PARSER_ERR(0, 1), "zerv_parse", NULL);
          parser->ntokens = n;
          return n;
        }
        zerv_parse_init_token(parser, n);
        parser->token[n].isnull = 1;
        /* A null token covers only the first of the two delimiters, so three commas in a row give
           two null tokens. */
        parser->token[n].ibeg = parser->token[n].iend = i;
        n++;
      }
    }
    if (cur_comment && i >= start) break;
  }
  parser->ntokens = n;
  return n;
}

/* ---- logical lines ---- */

enum { FROM_APPLICATION, FROM_FILE, FROM_STDIN };

static void trace(int on, const char *text) {
  if (on) puts(text);
}

/* Returns the token count, 0 at the end of stdin or when the work buffer cannot be allocated, and
   -1 for null arguments. The line buffer needs n + 1 bytes, because up to n characters and a
   terminator are stored. A negative print value turns on tracing, a positive one only echoes
   lines. */
int zerv_parser(char *line, int n, ParserArray *parser, int print) {
  if (!line || !parser) {
    zerv_signal(PARSER_ERR(0, 3), "zerv_parser", NULL);
    return -1;
  }
  int tracing = print < 0;
  trace(tracing, "ZERV_PARSER: zerv_parser starting");
  zerv_parse_reset(parser);
  parser->keyword[0] = '\0';
  if (n < 0) n = 0;
  size_t worksize = 2 * (size_t)n + 1;
  char *work = (char *)malloc(worksize);
  if (!work) {
    zerv_signal(PARSER_ERR(0, 2), "zerv_parser", NULL);
    return 0;
  }
  work[0] = '\0';
  int source;
  /* Text from the caller comes first, then a file left open by an earlier call, and stdin last. */
  if (line[0] != '\0') {
    source = FROM_APPLICATION;
    trace(tracing, "ZERV_PARSER: Reading line supplied by the application program");
  } else if (parser->fp) {
    source = FROM_FILE;
    trace(tracing, "ZERV_PARSER: Reading from file");
  } else {
    source = FROM_STDIN;
    trace(tracing, "ZERV_PARSER: Reading from stdin");
  }
  int cont = 1, first = 1;
  trace(tracing, "ZERV_PARSER: starting loop");
  while (cont) {
    if (source == FROM_STDIN) {
      trace(tracing, "ZERV_PARSER: reading from stdin...");
      if (!fgets(work, (int)(worksize > INT_MAX ? INT_MAX : worksize), stdin)) {
        free(work);
        return 0;
      }
    } else if (source == FROM_FILE) {
      trace(tracing, "ZERV_PARSER: reading from external file...");
      if (!fgets(work, (int)(worksize > INT_MAX ? INT_MAX : worksize), parser->fp)) {
        trace(tracing, "ZERV_PARSER: End of external file reached");
        /* The file is used up, so reading goes on from stdin. A logical line still being continued
           is dropped together with its tokens. */
        fclose(parser->fp);
        parser->fp = NULL;
        source = FROM_STDIN;
        trace(tracing, "ZERV_PARSER: switching to stdin");
        work[0] = '\0';
        line[0] = '\0';
        zerv_parse_reset(parser);
        first = 1;
        continue;
      }
    } else {
      trace(tracing, "ZERV_PARSER: reading from application...");
      strncpy(work, line, (size_t)n);
      work[n] = '\0';
    }
    size_t piece = strlen(work);
    if (piece > 0 && work[piece - 1] == '\n') work[--piece] = '\0';
    /* The first piece overwrites the buffer, which may hold the caller's own copy of that text;
       later pieces are appended. */
    size_t used = first ? 0 : strlen(line);
    size_t room = (size_t)n - used;
    if (tracing) printf("ZERV_PARSER: remaining available characters = %d\n", (int)room);
    if (piece > room) {
      zerv_signal(PARSER_ERR(0, 4), "zerv_parser", NULL);
      piece = room;
    }
    memmove(line + used, work, piece);
    line[used + piece] = '\0';
    first = 0;
    if (tracing) printf("ZERV_PARSER: line = \"%s\"\n", line);

    /* The count before parsing shows whether this piece added tokens. A blank line after a
       continuation adds none and leaves cont set, so another line is read. */
    int nold = parser->ntokens;
    int ntok = zerv_parse(line, parser);
    if (tracing) {
      printf("ZERV_PARSER: parser->ntokens = %d, ntok = %d\n", parser->ntokens, ntok);
      printf("ZERV_PARSER: ntok = %d, nold = %d\n", ntok, nold);
    }
    if (ntok != nold) {
      ParserToken *head = &parser->token[0];
      /* An @ token is not followed while already reading from a file, so such files do not nest. */
      if (source != FROM_FILE && head->fullstring && head->fullstring[0] == '@') {
        trace(tracing, "ZERV_PARSER: Instruction to read from external file");
        /* This points into the token, so the file has to be opened before the reset below frees
           the string. */
        const char *name = head->fullstring + 1;
        if (name[0] == '\0') {
          zerv_signal(PARSER_ERR(0, 6), "zerv_parser", NULL);
        } else {
          if (tracing) printf("ZERV_PARSER: External file name is \"%s\"\n", name);
          FILE *fp = fopen(name, "r");
          if (fp) {
            parser->fp = fp;
            source = FROM_FILE;
          } else {
            zerv_signal(PARSER_ERR(0, 5), "zerv_parser", NULL);
          }
        }
        line[0] = '\0';
        zerv_parse_reset(parser);
        first = 1;
      } else {
        ParserToken *last = &parser->token[ntok - 1];
        if (strmatch(last->word, "&") || strmatch(last->word, "\\") || strmatch(last->word, "-")) {
          trace(tracing, "ZERV_PARSER: Detected continuation character");
          /* The line is cut where the continuation token began and that token is dropped. "CELL 10
             -" becomes "CELL 10 " with two tokens, and the next piece is appended there. */
          int at = ntok == 1 ? 0 : last->ibeg;
          if (tracing)
            printf("ZERV_PARSER: Continuation character should be at position %d\n\"%c\" is the "
                   "character at this position\n",
                   at, line[at]);
          line[at] = '\0';
          zerv_parse_init_token(parser, ntok - 1);
          parser->ntokens = ntok - 1;
          cont = 1;
        } else {
          cont = 0;
        }
      }
    } else if (ntok == 0) {
      if (line[0] != '\0') {
        if (print) printf(" Comment line--- %s\n", line);
        line[0] = '\0';
      }
      /* Blank and comment lines from a file or stdin are skipped, but an empty line supplied by
         the caller ends the call with no tokens. */
      if (source == FROM_APPLICATION) cont = 0;
    }
    /* The caller's text has been consumed; without the switch the next pass would copy it again. */
    if (source == FROM_APPLICATION && cont) {
      trace(tracing, "ZERV_PARSER: switching to stdin");
      source = FROM_STDIN;
    }
    if (tracing) printf("ZERV_PARSER: Continuation = %d\n", cont);
  }
  if (parser->ntokens > 0) {
    /* The keyword is the upper-case first word, at most four characters, while the token keeps its
       original case. */
    strtoupper(parser->keyword, parser->token[0].word);
    if (tracing) printf("ZERV_PARSER: Keyword is %s\n", parser->keyword);
    if (print) printf(" Data line--- %s\n", line);
  } else {
    parser->keyword[0] = '\0';
  }
  free(work);
  trace(tracing, "ZERV_PARSER: Returning from zerv_parser");
  return parser->ntokens;
}

/* ---- symmetry operators: text to matrices ---- */

/* A decimal number from [p, end), read without the process locale: optional blanks and sign,
 * digits with an optional point, an optional exponent. Returns the position after it, or null
 * when there is no number. */
static const char *read_decimal(const char *p, const char *end, double *value) {
  while (p < end && isspace((unsigned char)*p)) p++;
  int negative = 0;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  uint64_t mantissa = 0;
  int digits = 0, scale = 0;
  for (; p < end && isdigit((unsigned char)*p); p++, digits++) {
    /* The bound keeps the next multiplication by ten within 64 bits. Later integer digits only
       raise the scale, and later fraction digits are dropped. */
    if (mantissa < UINT64_C(100000000000000000))
      mantissa = mantissa * 10 + (uint64_t)(*p - '0');
    else
      scale++;
  }
  if (p < end && *p == '.') {
    for (p++; p < end && isdigit((unsigned char)*p); p++, digits++) {
      if (mantissa < UINT64_C(100000000000000000)) {
        mantissa = mantissa * 10 + (uint64_t)(*p - '0');
        scale--;
      }
    }
  }
  if (digits == 0) return NULL;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char *q = p + 1;
    int expnegative = 0;
    if (q < end && (*q == '+' || *q == '-')) expnegative = *q++ == '-';
    /* An exponent letter without digits is left unread, and the returned position points at it. */
    if (q < end && isdigit((unsigned char)*q)) {
      int exponent = 0;
      /* The cap stops a long exponent from overflowing the int. */
      for (; q < end && isdigit((unsigned char)*q); q++)
        if (exponent < 10000) exponent = exponent * 10 + (*q - '0');
      scale += expnegative ? -exponent : exponent;
      p = q;
    }
  }
  double v = (double)mantissa;
  /* Powers of ten up to 1e22 are exact, so short decimals round correctly. */
  if (scale < 0)
    v = -scale <= 22 ? v / pow(10.0, -scale) : v * pow(10.0, scale);
  else if (scale > 0)
    v *= pow(10.0, scale);
  *value = negative ? -v : v;
  return p;
}

int symop_to_mat4_err(const char *text) {
  /* Shown as the library's signals are: not at all at verbosity 0. */
  if (zerv_liberr_verbosity(-1) != 0)
    printf("\n **SYMMETRY OPERATOR ERROR**\n\n Error in interpreting symop \"%s\"\n\n", text);
  zerv_signal(PARSER_ERR(0, 10), "symop_to_mat4", NULL);
  return 1;
}

static void symop_text_error(const char *begin, const char *end) {
  /* The range need not be terminated, so a copy is made for printing. */
  size_t length = (size_t)(end - begin);
  char *text = (char *)zerv_utils_malloc(length + 1);
  memcpy(text, begin, length);
  text[length] = '\0';
  symop_to_mat4_err(text);
  free(text);
}

/* One term is pending at a time. Columns 0 to 2 are the axes and 3 is the translation; column 3
   with value 0 means nothing is pending. */
typedef struct {
  float *matrices;
  int maxops;
  int op, row, column;
  float value, sign;
  int fresh; /* the current operator's matrix is not cleared yet */
  int hkl_letters, abc_letters;
} SymopReader;

/* Stores the pending term, ending the row when asked; 0 when the operator has no room. */
static int store_term(SymopReader *r, int end_row) {
  if (r->fresh) {
    if (r->op >= r->maxops) {
      zerv_signal(PARSER_ERR(0, 10), "symop_to_mat4", NULL);
      return 0;
    }
    /* The matrix is cleared on its first term, so unmentioned elements are zero and the last row
       is 0, 0, 0, 1. */
    float *m = r->matrices + 16 * (size_t)r->op;
    for (int i = 0; i < 16; i++) m[i] = 0.0f;
    m[15] = 1.0f;
    r->fresh = 0;
  }
  r->matrices[16 * (size_t)r->op + 4 * r->row + r->column] = r->value;
  if (end_row) {
    r->row++;
    /* The sign is reset only at the end of a row. Within a row, the caller has already set it for
       the next term. */
    r->sign = 1.0f;
    /* Three rows complete an operator, and the next term starts a new matrix. */
    if (r->row == 3) {
      r->op++;
      r->row = 0;
      r->fresh = 1;
    }
  }
  r->column = 3;
  r->value = 0.0f;
  r->hkl_letters = r->abc_letters = 0;
  return 1;
}

static int letter_column(char c, int *hkl, int *abc) {
  *hkl = *abc = 0;
  switch (toupper((unsigned char)c)) {
    case 'X': return 0;
    case 'Y': return 1;
    case 'Z': return 2;
    case 'H': *hkl = 1; return 0;
    case 'K': *hkl = 1; return 1;
    case 'L': *hkl = 1; return 2;
    case 'A': *abc = 1; return 0;
    case 'B': *abc = 1; return 1;
    case 'C': *abc = 1; return 2;
    default: return -1;
  }
}

/* In "-X+1/2" the minus sets the sign, X makes -1 pending in column 0, and the plus stores it; 1
   and /2 then build 0.5 in column 3. Matrices are 16 floats each, row by row. Returns the position
   reached, or null on failure, when some matrices may already be written. */
const char *zerv_symop_to_mat4_max(const char *begin, const char *end, float *matrices, int maxops) {
  SymopReader r = {matrices, maxops, 0, 0, 3, 0.0f, 1.0f, 1, 0, 0};
  const char *p = begin;
  while (p < end) {
    char c = *p;
    int hkl, abc, column;
    if (isspace((unsigned char)c)) {
      p++;
    } else if (c == ',' || c == '*') {
      /* A separator with no term before it is an error, so each row must be written out. */
      if (r.value == 0.0f && r.column == 3) {
        zerv_signal(PARSER_ERR(0, 10), "symop_to_mat4", NULL);
        return NULL;
      }
      if (!store_term(&r, 1)) return NULL;
      p++;
    } else if ((column = letter_column(c, &hkl, &abc)) >= 0) {
      r.column = column;
      /* A number before the letter is its coefficient, as in "2X"; without one the coefficient is
         the sign alone. */
      if (r.value == 0.0f) r.value = r.sign;
      r.hkl_letters += hkl;
      r.abc_letters += abc;
      p++;
      /* A star directly after A, B or C is normally taken as part of the letter instead of ending
         the row. */
      if (abc && p < end && *p == '*' && !(r.abc_letters == 3 && r.hkl_letters == 0)) p++;
    } else if (c == '+' || c == '-') {
      r.sign = c == '+' ? 1.0f : -1.0f;
      if ((r.value != 0.0f || r.column != 3) && !store_term(&r, 0)) return NULL;
      p++;
    } else if (c == '/') {
      double divisor = 0.0;
      /* Division needs a nonzero number before it, so "/2" alone fails just as a zero divisor
         does. */
      const char *after = r.value == 0.0f ? NULL : read_decimal(p + 1, end, &divisor);
      if (!after || divisor == 0.0) {
        symop_text_error(begin, end);
        return NULL;
      }
      r.value = (float)(r.value / divisor);
      p = after;
    } else if (isdigit((unsigned char)c) || c == '.') {
      double number = 0.0;
      const char *after = read_decimal(p, end, &number);
      if (!after) { /* a lone point */
        p++;
        continue;
      }
      r.value = r.sign * (float)number;
      p = after;
    } else {
      p++;
    }
  }
  /* The last row has no separator after it, so its pending term is stored here without advancing
     the row. */
  if (r.value != 0.0f && !store_term(&r, 0)) return NULL;
  /* The last operator must have reached its third row; "X,Y" stops at row 1 and is refused. */
  if (r.row < 2) {
    symop_text_error(begin, end);
    return NULL;
  }
  return p;
}

/* No limit is applied here, so the caller must provide 16 floats for every operator in the text. */
const char *symop_to_mat4(const char *begin, const char *end, float *matrices) {
  return zerv_symop_to_mat4_max(begin, end, matrices, INT_MAX);
}

RotationTranslation mat4_to_rotandtrn(const float matrix[4][4]) {
  RotationTranslation rt;
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) rt.rot[i][j] = matrix[i][j];
    rt.trn[i] = matrix[i][3];
  }
  return rt;
}

void rotandtrn_to_mat4(float matrix[4][4], const RotationTranslation rt) {
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) matrix[i][j] = rt.rot[i][j];
    matrix[i][3] = rt.trn[i];
  }
  matrix[3][0] = matrix[3][1] = matrix[3][2] = 0.0f;
  matrix[3][3] = 1.0f;
}

RotationTranslation symop_to_rotandtrn(const char *begin, const char *end) {
  /* Room for every operator the text can hold (three separators each); unreadable text
   * gives all zeros, not the rows read before the fault. */
  int separators = 0;
  for (const char *p = begin; p < end; p++) separators += *p == ',' || *p == '*';
  /* Every operator but the last uses three separators: "X,Y,Z * -X,Y,Z" has five, and 5 / 3 + 1
     gives room for two. Only the first is returned. */
  int room = separators / 3 + 1;
  float *matrices = (float *)zerv_utils_calloc((size_t)room * 16, sizeof(float));
  float first[4][4];
  if (symop_to_mat4(begin, end, matrices))
    memcpy(first, matrices, sizeof first);
  else
    memset(first, 0, sizeof first);
  free(matrices);
  return mat4_to_rotandtrn((const float(*)[4])first);
}

/* ---- symmetry operators: matrices to text ---- */

static char *symop_room_error(const char *where) {
  zerv_signal(PARSER_ERR(3, 9), where, NULL);
  return NULL;
}

/* Fills the range with blanks and writes no terminator. Returns null when the text does not fit or
   a rounded coefficient has more than one digit. */
char *mat4_to_symop(char *begin, char *end, const float matrix[4][4]) {
  static const char axes[] = "XYZ";
  /* Indexed by twelfths minus one: 1/2 is six twelfths, and entry 5 holds 1 and 2. A zero
     numerator means no fraction is written. */
  static const int numerators[12] = {0, 1, 1, 1, 0, 1, 0, 2, 3, 5, 0, 0};
  static const int denominators[12] = {0, 6, 4, 3, 0, 2, 0, 3, 4, 6, 0, 0};
  if (end > begin) memset(begin, ' ', (size_t)(end - begin));
  char *p = begin;
  for (int r = 0; r < 3; r++) {
    char *row = p;
    if (p < end) *p = '0'; /* placeholder, overwritten by anything the row writes */
    for (int c = 0; c < 4; c++) {
      float e = matrix[r][c];
      if (e == 0.0f) continue;
      int signed_here = 0;
      if (e > 0.0f && p > row) {
        if (p >= end) return symop_room_error("mat4_to_symop 1");
        *p++ = '+';
        signed_here = 1;
      } else if (e < 0.0f) {
        /* A negative translation gets a plus because it is brought into the range 0 to 1 below:
           -0.25 becomes -3, then 9 twelfths, printed as +3/4. */
        if (p >= end) return symop_room_error("mat4_to_symop 2");
        *p++ = c < 3 ? '-' : '+';
        signed_here = 1;
      }
      if (c < 3) {
        double n = zerv_round_half_away(fabs((double)e));
        if (n >= 10.0) return symop_room_error("mat4_to_symop 6"); /* one digit only */
        if (end - p < 2) return symop_room_error("mat4_to_symop 3");
        if (n != 1.0) *p++ = (char)('0' + (int)n);
        *p++ = axes[c];
      } else {
        double t = zerv_round_half_away((double)e * 12.0);
        t = fmod(t, 12.0);
        while (t < 0.0) t += 12.0;
        int i = (((int)t - 1) % 12 + 12) % 12;
        if (numerators[i] == 0) {
          /* No fraction follows, so the sign already written is taken back. */
          if (signed_here) *--p = ' ';
          if (p == row) *p = '0'; /* the sign had covered the placeholder */
        } else {
          if (end - p < 3) return symop_room_error("mat4_to_symop 4");
          *p++ = (char)('0' + numerators[i]);
          *p++ = '/';
          *p++ = (char)('0' + denominators[i]);
        }
      }
    }
    if (r < 2) {
      if (p == row) p++; /* keep the placeholder of an empty row */
      if (end - p < 3) return symop_room_error("mat4_to_symop 5");
      *p++ = ',';
      *p++ = ' ';
      *p++ = ' ';
    }
  }
  return begin;
}

char *rotandtrn_to_symop(char *begin, char *end, const RotationTranslation rt) {
  float matrix[4][4];
  rotandtrn_to_mat4(matrix, rt);
  return mat4_to_symop(begin, end, (const float(*)[4])matrix);
}

char *mat4_to_recip_symop(char *begin, char *end, const float matrix[4][4]) {
  size_t length = end > begin ? (size_t)(end - begin) : 0;
  /* The extra byte keeps the request above zero for an empty range, which mat4_to_symop then
     rejects. */
  char *scratch = (char *)zerv_utils_malloc(length + 1);
  if (!mat4_to_symop(scratch, scratch + length, matrix)) {
    free(scratch);
    return NULL;
  }
  char *out = begin;
  for (size_t i = 0; i < length && out < end; i++) {
    char c = scratch[i];
    /* Blanks are dropped, so "X,  -Y,  Z" becomes "+h,-k,+l", padded with blanks to the end of the
       range. */
    if (c == ' ') continue;
    const char *letter = strchr("XYZ", c);
    /* The zero test is needed because strchr also finds the terminator of its string. */
    if (c != '\0' && letter) {
      if (out == begin || (out[-1] != '+' && out[-1] != '-')) {
        *out++ = '+';
        if (out >= end) break;
      }
      *out++ = "hkl"[letter - "XYZ"];
    } else {
      *out++ = c;
    }
  }
  while (out < end) *out++ = ' ';
  free(scratch);
  return begin;
}
