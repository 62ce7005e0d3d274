#ifndef QEL_XTALFILES_ZERV_PARSER_H
#define QEL_XTALFILES_ZERV_PARSER_H

/* The keyword parser: tokens with quotes, null fields, comments and numbers; logical lines
 * with continuations, standard input and "@" command files; and the conversions between
 * symmetry-operator text and 4 x 4 matrices. */

#include <stdio.h>

#include "qel_export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  char *fullstring; /* the token's characters without quotes; null for a null field */
  char word[5];     /* its first four characters */
  double value;
  int isstring;
  int strlength;
  int isnumber;
  int intdigits;
  int frcdigits;
  int isquoted;
  int isnull;
  int ibeg, iend; /* positions of the first and last characters in the line */
} ParserToken;

typedef struct {
  char keyword[5];
  int ntokens;
  ParserToken *token;
  FILE *fp; /* an "@" command file being read, or null */
  int maxtokens;
  char *delim;
  char *nulldelim;
  char *comment;
  double max_exponent;
  double min_exponent;
} ParserArray;

QEL_EXPORT ParserArray *zerv_parse_start(int maxtokens);
QEL_EXPORT int zerv_parse_end(ParserArray *parser);
QEL_EXPORT int zerv_parse_init_token(ParserArray *parser, int index);
QEL_EXPORT int zerv_parse_reset(ParserArray *parser);
QEL_EXPORT int zerv_parse_delimiters(ParserArray *parser, const char *delimiters,
                                     const char *nulldelimiters);
QEL_EXPORT int zerv_parse_comments(ParserArray *parser, const char *comments);
QEL_EXPORT int zerv_parse_maxmin(ParserArray *parser, double largest, double smallest);
QEL_EXPORT int zerv_parse(const char *line, ParserArray *parser);
QEL_EXPORT int zerv_parser(char *line, int n, ParserArray *parser, int print);

QEL_EXPORT int zerv_keymatch(const char *key1, const char *key2);
QEL_EXPORT int strmatch(const char *a, const char *b);
QEL_EXPORT int charmatch(int c, const char *set);
QEL_EXPORT char *strtoupper(char *out, const char *in);
QEL_EXPORT char *strtolower(char *out, const char *in);
QEL_EXPORT int doublefromstr(const char *text, double largest, double smallest, double *value,
                             double *intvalue, int *intdigits, double *frcvalue, int *frcdigits,
                             double *expvalue, int *expdigits);

/* A rotation and a translation in fractions of the cell. */
typedef struct {
  float rot[3][3];
  float trn[3];
} RotationTranslation;

QEL_EXPORT const char *symop_to_mat4(const char *begin, const char *end, float *matrices);
/* As symop_to_mat4 into room for maxops matrices; a text holding more operators is refused
 * like unreadable text. */
QEL_EXPORT const char *zerv_symop_to_mat4_max(const char *begin, const char *end, float *matrices,
                                              int maxops);
QEL_EXPORT int symop_to_mat4_err(const char *text);
QEL_EXPORT RotationTranslation symop_to_rotandtrn(const char *begin, const char *end);
QEL_EXPORT RotationTranslation mat4_to_rotandtrn(const float matrix[4][4]);
QEL_EXPORT void rotandtrn_to_mat4(float matrix[4][4], const RotationTranslation rt);
QEL_EXPORT char *mat4_to_symop(char *begin, char *end, const float matrix[4][4]);
QEL_EXPORT char *rotandtrn_to_symop(char *begin, char *end, const RotationTranslation rt);
QEL_EXPORT char *mat4_to_recip_symop(char *begin, char *end, const float matrix[4][4]);

#ifdef __cplusplus
}
#endif

#endif
