// Grammar of the SQL and PL/SQL texts the formatter lays out. Every rule builds its part of the
// parse tree; the printer relies on the children's positions.
//
// A rule's value starts as the parser's working value (the value of its last symbol, or of the
// symbol below an empty rule) and changes only the fields the action names.

%code requires {
#include "formatter/ParseTree.h"
namespace calvenor::formatter { class ParseContext; }
#define PLSQL_STYPE calvenor::formatter::ParseNode
#define PLSQL_STYPE_IS_TRIVIAL 1
#define PLSQL_STYPE_IS_DECLARED 1
}

%code {
#include "formatter/parser/ParseContext.h"
#include <algorithm>
using calvenor::formatter::Kind;
using calvenor::formatter::ParseContext;
// The stack grows as needed; the limit only guards against exhausting memory.
#define YYINITDEPTH 1024
#define YYMAXDEPTH 10000000
static int plsql_lex(PLSQL_STYPE *value, ParseContext &ctx) { return ctx.lex(*value); }
static void plsql_error(ParseContext &ctx, const char *message) { ctx.syntaxError(message); }
}

%define api.pure full
%define api.prefix {plsql_}
%define lr.default-reduction consistent
%parse-param {calvenor::formatter::ParseContext &ctx}
%lex-param {calvenor::formatter::ParseContext &ctx}
%initial-action { $$ = PLSQL_STYPE{}; }
%expect 2

%token K_ABS 257
%token K_ADD 258
%token K_AFTER 259
%token K_ALL 260
%token K_ALTER 261
%token K_AND 262
%token K_ANY 263
%token K_AS 264
%token K_ASC 265
%token K_ASCII 266
%token S_ASSIGN 267
%token S_STAR 268
%token S_AT 269
%token K_AVG 270
%token S_BARBAR 271
%token K_BEFORE 272
%token K_BEGIN 273
%token K_BETWEEN 274
%token K_BINARY_INTEGER 275
%token K_BITMAP 276
%token K_BLOB 277
%token K_BODY 278
%token K_BOOLEAN 279
%token K_BY 280
%token K_CACHE 281
%token K_CEIL 282
%token K_CHAR 283
%token K_CHARACTER 284
%token K_CHARTOROWID 285
%token K_CHECK 286
%token K_CHR 287
%token K_CLOSE 288
%token S_COLON 289
%token K_COLUMN 290
%token S_COMMA 291
%token K_COMMENT 292
%token K_COMMIT 293
%token K_CONCAT 294
%token K_CONNECT 295
%token K_CONSTANT 296
%token K_CONSTRAINT 297
%token K_CONVERT 298
%token K_COUNT 299
%token K_CURSOR 300
%token K_CREATE 301
%token K_DATE 302
%token K_DEC 303
%token K_DECIMAL 304
%token K_DECLARE 305
%token K_DECODE 306
%token K_DEFAULT 307
%token K_DELETE 308
%token K_DESC 309
%token K_DISTINCT 310
%token S_SLASH 311
%token K_DOUBLE 312
%token S_DOTDOT 313
%token S_DOT 314
%token K_DUMP 315
%token K_EACH 316
%token K_ELSE 317
%token K_ELSIF 318
%token K_END 319
%token S_EQ 320
%token K_ESCAPE 321
%token K_EXCEPTION 322
%token K_EXCEPTION_INIT 323
%token K_EXCLUSIVE 324
%token K_EXECUTE 325
%token K_EXISTS 326
%token K_EXIT 327
%token K_FALSE 328
%token K_FETCH 329
%token K_FLOOR 330
%token K_FOR 331
%token K_FOREIGN 332
%token K_FOUND 333
%token K_FROM 334
%token K_FUNCTION 335
%token S_GE 336
%token K_GLOBAL 337
%token K_GOTO 338
%token K_GREATEST 339
%token K_GROUP 340
%token S_GT 341
%token K_HAVING 342
%token K_HEXTORAW 343
%token T_WORD 344
%token K_IF 345
%token K_IMMEDIATE 346
%token K_IN 347
%token K_INCREMENT 348
%token K_INDEX 349
%token K_INITCAP 350
%token K_INOUT 351
%token K_INSERT 352
%token K_INT 353
%token K_INTEGER 354
%token K_INTERSECT 355
%token K_INTO 356
%token K_INSTR 357
%token K_IS 358
%token K_ISOPEN 359
%token K_KEY 360
%token S_LE 361
%token K_LEAST 362
%token K_LENGTH 363
%token K_LIKE 364
%token T_QUOTED 365
%token K_LOCK 366
%token K_LONG 367
%token K_LOOP 368
%token K_LOWER 369
%token K_LPAD 370
%token S_LPAREN 371
%token S_LT 372
%token K_LTRIM 373
%token K_MAX 374
%token K_MAXVALUE 375
%token K_MIN 376
%token K_MINVALUE 377
%token S_MINUS_SIGN 378
%token K_MLSLABEL 379
%token K_MOD 380
%token K_MODE 381
%token K_NATURAL 382
%token K_NOCOPY 383
%token K_NOT 384
%token T_NOT_EQUAL 385
%token K_NOTFOUND 386
%token K_NOWAIT 387
%token K_NULL 388
%token T_NUMERAL 389
%token K_NUMERIC 390
%token K_NVL 391
%token K_OF 392
%token K_ON 393
%token K_ONLY 394
%token K_OPEN 395
%token K_OR 396
%token K_ORDER 397
%token K_OUT 398
%token K_PACKAGE 399
%token S_PERCENT 400
%token S_PLUS 401
%token K_PLS_INTEGER 402
%token K_POSITIVE 403
%token K_POWER 404
%token K_PRAGMA 405
%token K_PRECISION 406
%token K_PRIMARY 407
%token K_PROCEDURE 409
%token K_RAISE 410
%token K_RAW 411
%token K_RAWTOHEX 412
%token K_READ 413
%token K_REAL 414
%token K_RECORD 415
%token K_REF 416
%token K_REFERENCES 417
%token K_REPLACE 418
%token K_RETURN 419
%token K_RETURNING 420
%token K_REVERSE 421
%token K_ROLLBACK 422
%token K_ROUND 423
%token K_ROW 424
%token K_ROWIDTOCHAR 425
%token K_ROWCOUNT 426
%token K_ROWTYPE 427
%token K_RPAD 428
%token S_RPAREN 429
%token K_RTRIM 430
%token K_SAVEPOINT 431
%token K_SELECT 432
%token S_SEMI 433
%token K_SEQUENCE 434
%token K_SET 435
%token K_SHARE 436
%token K_SIGN 437
%token K_SMALLINT 438
%token K_SOUNDEX 439
%token K_SQRT 440
%token K_START 441
%token K_STDDEV 442
%token K_SUBSTR 443
%token K_MINUS 444
%token K_SUBTYPE 445
%token K_SUM 446
%token S_STARSTAR 447
%token K_SYSDATE 448
%token K_TABLE 449
%token K_TEMPORARY 450
%token K_THEN 451
%token K_TO 452
%token K_TO_CHAR 453
%token K_TO_DATE 454
%token K_TO_NUMBER 455
%token K_TRANSACTION 456
%token K_TRANSLATE 457
%token K_TRIGGER 458
%token K_TRUE 459
%token K_TRUNC 460
%token K_TYPE 461
%token K_UID 462
%token K_UNION 463
%token K_UNIQUE 464
%token K_UPDATE 465
%token K_UPPER 466
%token K_USER 467
%token K_USERENV 468
%token K_USING 469
%token K_VALUES 470
%token K_VARCHAR 471
%token K_VARCHAR2 472
%token K_VARIANCE 473
%token K_VIEW 474
%token K_VSIZE 475
%token K_WHEN 476
%token K_WHERE 477
%token K_WHILE 478
%token K_WITH 479
%token K_NUMBER 480
%token K_WORK 481
%token K_ANALYZE 482
%token K_ASSOCIATE 483
%token K_STATISTICS 484
%token K_AUDIT 485
%token K_DISASSOCIATE 486
%token K_DROP 487
%token K_GRANT 488
%token K_NOAUDIT 489
%token K_RENAME 490
%token K_REVOKE 491
%token K_TRUNCATE 492
%token K_DDL 493
%token K_SERVERERROR 494
%token K_LOGON 495
%token K_LOGOFF 496
%token K_STARTUP 497
%token K_SHUTDOWN 498
%token K_DATABASE 499
%token K_INSTEAD 500
%token K_TIMESTAMP 501
%token K_NCHAR 502
%token K_NVARCHAR2 503
%token K_XMLTYPE 504

%start start

%%

start: package_script { $$ = $1; ctx.setRoot($$); } ;
start: package_declarations opt_anonymous_block { $$ = $2; $$.kind = Kind::List; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $1); ctx.setRoot($$); } ;
start: sql_script { $$ = $1; ctx.setRoot($$); } ;
opt_anonymous_block: opt_declare_section begin_block terminator { $$ = $3; $$.kind = Kind::List; $$.children = ctx.newList(); ctx.add($$.children, $3); ctx.add($$.children, $2); ctx.add($$.children, $1); } ;
opt_anonymous_block: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
opt_declare_section: K_DECLARE declarations { $$ = $2; $$.kind = Kind::OptDeclarations; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_declare_section: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
go: S_SLASH { $$ = $1; $$.kind = Kind::Go; } ;
semicolon: S_SEMI { $$ = $1; $$.kind = Kind::Semicolon; $$.anchor = $1.anchor; } ;
opt_semicolon: semicolon { $$ = $1; } ;
opt_semicolon: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
terminator: opt_semicolon { $$ = $1; } ;
terminator: go { $$ = $1; } ;
terminator: semicolon go { $$ = $2; $$.kind = Kind::List; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $1); } ;
sql_script: sql_statement opt_semicolon sql_script { $$ = $3; ctx.add($$.children, $2); ctx.add($$.children, $1); } ;
sql_script: sql_statement opt_semicolon { $$ = $2; $$.kind = Kind::List; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $1); $$.firstWidth = 0; } ;
package_script: create_package terminator package_script { $$ = $3; ctx.add($$.children, $2); ctx.add($$.children, $1); } ;
package_script: create_package terminator { $$ = $2; $$.kind = Kind::List; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $1); } ;
statements: statement semicolon statements { $$ = $3; ctx.add($$.children, $2); ctx.add($$.children, $1); $$.firstWidth = std::max($3.firstWidth, $1.firstWidth); } ;
statements: %empty { $$ = $0; $$.kind = Kind::List; $$.children = ctx.newList(); $$.firstWidth = 0; } ;
statement: exit_statement { $$ = $1; $$.firstWidth = 0; } ;
statement: goto_statement { $$ = $1; $$.firstWidth = 0; } ;
statement: if_statement { $$ = $1; $$.firstWidth = 0; } ;
statement: loop_statement { $$ = $1; $$.firstWidth = 0; } ;
statement: null_statement { $$ = $1; $$.firstWidth = 0; } ;
statement: raise_statement { $$ = $1; $$.firstWidth = 0; } ;
statement: return_statement { $$ = $1; $$.firstWidth = 0; } ;
statement: sql_statement { $$ = $1; $$.firstWidth = 0; } ;
statement: assignment_statement { $$ = $1; } ;
statement: function_call { $$ = $1; $$.firstWidth = 0; } ;
statement: begin_block { $$ = $1; $$.firstWidth = 0; } ;
statement: execute_statement { $$ = $1; $$.firstWidth = 0; } ;
statement: qualified_name { $$ = $1; $$.firstWidth = 0; } ;
execute_statement: K_EXECUTE K_IMMEDIATE sql_expression opt_into_clause opt_using_clause opt_returning_into { $$ = $6; $$.kind = Kind::ExecuteStatement; $$.children = ctx.newList(); ctx.add($$.children, $3); ctx.add($$.children, $4); ctx.add($$.children, $5); ctx.add($$.children, $6); } ;
opt_returning_into: K_RETURNING opt_into_clause { $$ = $2; $$.kind = Kind::OptReturn; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_returning_into: K_RETURN opt_into_clause { $$ = $2; $$.kind = Kind::OptReturn; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_returning_into: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
opt_using_clause: K_USING bind_argument_list { $$ = $2; $$.kind = Kind::OptUsingClause; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_using_clause: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
bind_argument_list: bind_argument S_COMMA bind_argument_list { $$ = $3; ctx.add($$.children, $1); } ;
bind_argument_list: bind_argument { $$ = $1; $$.kind = Kind::ListComma; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
bind_argument: K_IN qualified_name { $$ = $2; $$.kind = Kind::BindArgumentIn; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
bind_argument: K_OUT qualified_name { $$ = $2; $$.kind = Kind::BindArgumentOut; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
bind_argument: K_INOUT qualified_name { $$ = $2; $$.kind = Kind::BindArgumentInOut; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
bind_argument: K_IN K_OUT qualified_name { $$ = $3; $$.kind = Kind::BindArgumentInOut; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
bind_argument: qualified_name { $$ = $1; } ;
commit_statement: K_COMMIT { $$ = $1; $$.kind = Kind::CommitStatement; } ;
null_statement: K_NULL { $$ = $1; $$.kind = Kind::NullStatement; } ;
opt_exception_name: exception_name { $$ = $1; } ;
opt_exception_name: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
raise_statement: K_RAISE opt_exception_name { $$ = $2; $$.kind = Kind::RaiseStatement; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
exception_name: package_prefix S_DOT name { $$ = $3; $$.kind = Kind::ListDot; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
exception_name: name { $$ = $1; } ;
package_prefix: name { $$ = $1; } ;
return_statement: K_RETURN plsql_expression { $$ = $2; $$.kind = Kind::ReturnStatement; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
return_statement: K_RETURN { $$ = $1; $$.kind = Kind::ReturnStatement; $$.children = ctx.newList(); } ;
plsql_expression: plsql_signed_expression { $$ = $1; } ;
plsql_expression: plsql_signed_expression S_BARBAR plsql_expression { $$ = $3; $$.kind = Kind::PlsqlExpressionBarbar; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
plsql_additive: plsql_multiplicative { $$ = $1; } ;
plsql_additive: plsql_multiplicative S_PLUS plsql_additive { $$ = $3; $$.kind = Kind::NumExpressionPlus; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
plsql_additive: plsql_multiplicative S_MINUS_SIGN plsql_additive { $$ = $3; $$.kind = Kind::NumExpressionMinus; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
plsql_multiplicative: plsql_power { $$ = $1; } ;
plsql_multiplicative: plsql_power S_STAR plsql_multiplicative { $$ = $3; $$.kind = Kind::NumExpressionMul; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
plsql_multiplicative: plsql_power S_SLASH plsql_multiplicative { $$ = $3; $$.kind = Kind::NumExpressionDiv; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
plsql_power: plsql_primary { $$ = $1; } ;
plsql_power: plsql_primary S_STARSTAR plsql_power { $$ = $3; $$.kind = Kind::NumFactorPower; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
plsql_primary: K_NULL { $$ = $1; $$.kind = Kind::Null; } ;
plsql_primary: K_TRUE { $$ = $1; $$.kind = Kind::True; } ;
plsql_primary: K_FALSE { $$ = $1; $$.kind = Kind::False; } ;
plsql_primary: T_NUMERAL { $$ = $1; $$.kind = Kind::Number; $$.children = ctx.newList(); ctx.add($$.children, $1); $$.anchor = $1.anchor; } ;
plsql_primary: function_call { $$ = $1; } ;
plsql_primary: S_LPAREN plsql_expression S_RPAREN { $$ = $3; $$.kind = Kind::Parens; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
plsql_primary: variable_reference { $$ = $1; } ;
plsql_primary: name S_PERCENT K_ROWCOUNT { $$ = $3; $$.kind = Kind::PercentageRowcount; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
plsql_primary: subquery S_PERCENT K_ROWCOUNT { $$ = $3; $$.kind = Kind::PercentageRowcount; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
plsql_signed_expression: S_PLUS plsql_additive { $$ = $2; $$.kind = Kind::NumericExpressionUnaryPlus; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
plsql_signed_expression: S_MINUS_SIGN plsql_additive { $$ = $2; $$.kind = Kind::NumericExpressionUnaryMinus; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
plsql_signed_expression: plsql_additive { $$ = $1; } ;
builtin_function_name: number_function_name { $$ = $1; } ;
builtin_function_name: char_function_name { $$ = $1; } ;
builtin_function_name: group_function_name { $$ = $1; } ;
builtin_function_name: conversion_function_name { $$ = $1; } ;
builtin_function_name: other_function_name { $$ = $1; } ;
number_function_name: K_ABS { $$ = $1; $$.kind = Kind::NumberFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
number_function_name: K_CEIL { $$ = $1; $$.kind = Kind::NumberFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
number_function_name: K_FLOOR { $$ = $1; $$.kind = Kind::NumberFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
number_function_name: K_MOD { $$ = $1; $$.kind = Kind::NumberFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
number_function_name: K_POWER { $$ = $1; $$.kind = Kind::NumberFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
number_function_name: K_ROUND { $$ = $1; $$.kind = Kind::NumberFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
number_function_name: K_SIGN { $$ = $1; $$.kind = Kind::NumberFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
number_function_name: K_SQRT { $$ = $1; $$.kind = Kind::NumberFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
number_function_name: K_TRUNC { $$ = $1; $$.kind = Kind::NumberFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
char_function_name: K_CHR { $$ = $1; $$.kind = Kind::CharFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
char_function_name: K_INITCAP { $$ = $1; $$.kind = Kind::CharFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
char_function_name: K_LOWER { $$ = $1; $$.kind = Kind::CharFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
char_function_name: K_LPAD { $$ = $1; $$.kind = Kind::CharFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
char_function_name: K_LTRIM { $$ = $1; $$.kind = Kind::CharFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
char_function_name: K_REPLACE { $$ = $1; $$.kind = Kind::CharFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
char_function_name: K_RPAD { $$ = $1; $$.kind = Kind::CharFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
char_function_name: K_RTRIM { $$ = $1; $$.kind = Kind::CharFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
char_function_name: K_SOUNDEX { $$ = $1; $$.kind = Kind::CharFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
char_function_name: K_SUBSTR { $$ = $1; $$.kind = Kind::CharFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
char_function_name: K_TRANSLATE { $$ = $1; $$.kind = Kind::CharFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
char_function_name: K_UPPER { $$ = $1; $$.kind = Kind::CharFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
char_function_name: K_ASCII { $$ = $1; $$.kind = Kind::CharFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
char_function_name: K_INSTR { $$ = $1; $$.kind = Kind::CharFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
char_function_name: K_LENGTH { $$ = $1; $$.kind = Kind::CharFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
char_function_name: K_CONCAT { $$ = $1; $$.kind = Kind::CharFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
group_function_name: K_AVG { $$ = $1; $$.kind = Kind::GroupFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
group_function_name: K_COUNT { $$ = $1; $$.kind = Kind::GroupFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
group_function_name: K_MAX { $$ = $1; $$.kind = Kind::GroupFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
group_function_name: K_MIN { $$ = $1; $$.kind = Kind::GroupFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
group_function_name: K_STDDEV { $$ = $1; $$.kind = Kind::GroupFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
group_function_name: K_SUM { $$ = $1; $$.kind = Kind::GroupFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
group_function_name: K_VARIANCE { $$ = $1; $$.kind = Kind::GroupFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
conversion_function_name: K_CHARTOROWID { $$ = $1; $$.kind = Kind::ConversionFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
conversion_function_name: K_CONVERT { $$ = $1; $$.kind = Kind::ConversionFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
conversion_function_name: K_HEXTORAW { $$ = $1; $$.kind = Kind::ConversionFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
conversion_function_name: K_RAWTOHEX { $$ = $1; $$.kind = Kind::ConversionFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
conversion_function_name: K_ROWIDTOCHAR { $$ = $1; $$.kind = Kind::ConversionFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
conversion_function_name: K_TO_CHAR { $$ = $1; $$.kind = Kind::ConversionFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
conversion_function_name: K_TO_DATE { $$ = $1; $$.kind = Kind::ConversionFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
conversion_function_name: K_TO_NUMBER { $$ = $1; $$.kind = Kind::ConversionFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
other_function_name: K_DECODE { $$ = $1; $$.kind = Kind::OtherFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
other_function_name: K_DUMP { $$ = $1; $$.kind = Kind::OtherFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
other_function_name: K_GREATEST { $$ = $1; $$.kind = Kind::OtherFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
other_function_name: K_LEAST { $$ = $1; $$.kind = Kind::OtherFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
other_function_name: K_NVL { $$ = $1; $$.kind = Kind::OtherFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
other_function_name: K_UID { $$ = $1; $$.kind = Kind::OtherFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
other_function_name: K_USERENV { $$ = $1; $$.kind = Kind::OtherFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
other_function_name: K_VSIZE { $$ = $1; $$.kind = Kind::OtherFunction; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
plsql_expression_list: plsql_expression S_COMMA plsql_expression_list { $$ = $3; ctx.add($$.children, $1); } ;
plsql_expression_list: plsql_expression { $$ = $1; $$.kind = Kind::ListComma; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
qualified_name: name S_DOT name S_DOT name { $$ = $5; $$.kind = Kind::ListDot; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $5); $$.firstWidth = $1.firstWidth + $3.firstWidth + $5.firstWidth + 2; } ;
qualified_name: name S_DOT name S_DOT K_DELETE { $$ = $5; $5.kind = Kind::Identifier; $5.firstWidth = $5.textLength(); $$.kind = Kind::ListDot; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $5); $$.firstWidth = $1.firstWidth + $3.firstWidth + $5.firstWidth + 2; } ;
qualified_name: name S_DOT name S_DOT K_EXECUTE { $$ = $5; $5.kind = Kind::Identifier; $5.firstWidth = $5.textLength(); $$.kind = Kind::ListDot; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $5); $$.firstWidth = $1.firstWidth + $3.firstWidth + $5.firstWidth + 2; } ;
qualified_name: name S_DOT name { $$ = $3; $$.kind = Kind::ListDot; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); $$.firstWidth = $1.firstWidth + $3.firstWidth + 1; } ;
qualified_name: name S_DOT K_DELETE { $$ = $3; $3.kind = Kind::Identifier; $3.firstWidth = $3.textLength(); $$.kind = Kind::ListDot; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); $$.firstWidth = $1.firstWidth + $3.firstWidth + 1; } ;
qualified_name: name S_DOT K_EXECUTE { $$ = $3; $3.kind = Kind::Identifier; $3.firstWidth = $3.textLength(); $$.kind = Kind::ListDot; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); $$.firstWidth = $1.firstWidth + $3.firstWidth + 1; } ;
qualified_name: name { $$ = $1; } ;
qualified_name: name S_DOT S_STAR { $$ = $3; $3.kind = Kind::Asterisk; $$.kind = Kind::ListDot; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
qualified_name: name S_DOT name S_DOT S_STAR { $$ = $5; $5.kind = Kind::Asterisk; $$.kind = Kind::ListDot; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $5); } ;
select_statement: select_expression opt_order_clause opt_for_update_clause { $$ = $3; $$ = $1; ctx.add($$.children, $2); ctx.add($$.children, $3); } ;
opt_into_clause: K_INTO into_target_list { $$ = $2; $$.kind = Kind::Into; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_into_clause: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
opt_select_prefix: K_ALL { $$ = $1; $$.kind = Kind::OptSelectPrefix; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; } ;
opt_select_prefix: K_DISTINCT { $$ = $1; $$.kind = Kind::OptSelectPrefix; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; } ;
opt_select_prefix: K_UNIQUE { $$ = $1; $$.kind = Kind::OptSelectPrefix; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; } ;
opt_select_prefix: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
select_expression: K_SELECT opt_select_prefix select_list opt_into_clause from_clause opt_where_clause opt_connect_clause opt_group_clause opt_set_clause { $$ = $9; $$.kind = Kind::SelectExpression; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $3); ctx.add($$.children, $4); ctx.add($$.children, $5); ctx.add($$.children, $6); ctx.add($$.children, $7); ctx.add($$.children, $8); ctx.add($$.children, $9); } ;
column_name: name { $$ = $1; } ;
from_clause: K_FROM table_reference_list { $$ = $2; $$.kind = Kind::TableReferenceListFrom; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_where_clause: K_WHERE condition { $$ = $2; $$.kind = Kind::WhereConditionWhole; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_where_clause: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
opt_having_clause: K_HAVING condition { $$ = $2; $$.kind = Kind::OptHavingClause; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_having_clause: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
opt_group_clause: K_GROUP K_BY sql_expression_list opt_having_clause { $$ = $4; $$.kind = Kind::GroupClause; $$.children = ctx.newList(); ctx.add($$.children, $3); ctx.add($$.children, $4); } ;
opt_group_clause: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
sql_expression_list: sql_expression S_COMMA sql_expression_list { $$ = $3; ctx.add($$.children, $1); } ;
sql_expression_list: sql_expression { $$ = $1; $$.kind = Kind::ListComma; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
opt_set_clause: K_UNION select_expression { $$ = $2; $$.kind = Kind::SetClauseUnion; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_set_clause: K_UNION K_ALL select_expression { $$ = $3; $$.kind = Kind::SetClauseUnionAll; $$.children = ctx.newList(); ctx.add($$.children, $3); } ;
opt_set_clause: K_INTERSECT select_expression { $$ = $2; $$.kind = Kind::SetClauseIntersect; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_set_clause: K_MINUS select_expression { $$ = $2; $$.kind = Kind::SetClauseMinus; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_set_clause: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
order_item: sql_expression opt_sort_direction { $$ = $2; $$.kind = Kind::Sequence; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); } ;
order_item_list: order_item S_COMMA order_item_list { $$ = $3; ctx.add($$.children, $1); } ;
order_item_list: order_item { $$ = $1; $$.kind = Kind::ListComma; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
opt_order_clause: K_ORDER K_BY order_item_list { $$ = $3; $$.kind = Kind::OrderClause; $$.children = ctx.newList(); ctx.add($$.children, $3); } ;
opt_order_clause: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
opt_for_update_clause: K_FOR K_UPDATE K_OF column_name_list K_NOWAIT { $$ = $5; $$.kind = Kind::ForUpdateOfNowait; $$.children = ctx.newList(); ctx.add($$.children, $4); } ;
opt_for_update_clause: K_FOR K_UPDATE K_OF column_name_list { $$ = $4; $$.kind = Kind::ForUpdateOf; $$.children = ctx.newList(); ctx.add($$.children, $4); } ;
opt_for_update_clause: K_FOR K_UPDATE K_NOWAIT { $$ = $3; $$.kind = Kind::ForUpdateNowait; } ;
opt_for_update_clause: K_FOR K_UPDATE { $$ = $2; $$.kind = Kind::ForUpdate; } ;
opt_for_update_clause: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
column_name_list: column_name S_COMMA column_name_list { $$ = $3; ctx.add($$.children, $1); } ;
column_name_list: column_name { $$ = $1; $$.kind = Kind::ListComma; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
into_target_list: qualified_name S_COMMA into_target_list { $$ = $3; ctx.add($$.children, $1); } ;
into_target_list: qualified_name { $$ = $1; $$.kind = Kind::ListComma; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
into_target_list: function_call S_COMMA into_target_list { $$ = $3; ctx.add($$.children, $1); } ;
into_target_list: function_call { $$ = $1; $$.kind = Kind::ListComma; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
set_transaction_statement: K_SET K_TRANSACTION K_READ K_ONLY { $$ = $4; $$.kind = Kind::SetTransactionCommand; } ;
close_statement: K_CLOSE name { $$ = $2; $$.kind = Kind::CloseStatement; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
table_spec: schema_name S_DOT table_name S_AT db_link_name { $$ = $5; $$.kind = Kind::TablespecDotAt; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $5); } ;
table_spec: schema_name S_DOT table_name { $$ = $3; $$.kind = Kind::ListDot; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
table_spec: table_name S_AT db_link_name { $$ = $3; $$.kind = Kind::TablespecAt; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
table_spec: table_name { $$ = $1; } ;
schema_name: name { $$ = $1; } ;
table_name: name { $$ = $1; } ;
db_link_name: name { $$ = $1; } ;
subquery: S_LPAREN select_expression S_RPAREN { $$ = $3; $$.kind = Kind::Parens; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
alias: K_AS name { $$ = $2; $$.kind = Kind::Alias; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
alias: name { $$ = $1; } ;
aliased_table_spec: table_spec alias { $$ = $2; $$.kind = Kind::Sequence; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); } ;
aliased_table_spec: table_spec { $$ = $1; } ;
table_reference: subquery alias { $$ = $2; $$.kind = Kind::Sequence; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); } ;
table_reference: subquery { $$ = $1; } ;
table_reference: aliased_table_spec { $$ = $1; } ;
table_reference_list: table_reference S_COMMA table_reference_list { $$ = $3; ctx.add($$.children, $1); } ;
table_reference_list: table_reference { $$ = $1; $$.kind = Kind::ListComma; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
aliased_table_spec_list: aliased_table_spec S_COMMA aliased_table_spec_list { $$ = $3; ctx.add($$.children, $1); } ;
aliased_table_spec_list: aliased_table_spec { $$ = $1; $$.kind = Kind::ListComma; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
lock_table_statement: K_LOCK K_TABLE table_reference_list K_IN lock_mode K_MODE K_NOWAIT { $$ = $7; $$.kind = Kind::LockTableStatementNowait; $$.children = ctx.newList(); ctx.add($$.children, $3); ctx.add($$.children, $5); } ;
lock_table_statement: K_LOCK K_TABLE table_reference_list K_IN lock_mode K_MODE { $$ = $6; $$.kind = Kind::LockTableStatement; $$.children = ctx.newList(); ctx.add($$.children, $3); ctx.add($$.children, $5); } ;
lock_mode: K_ROW K_SHARE { $$ = $2; $$.kind = Kind::LockModeRowShare; } ;
lock_mode: K_ROW K_EXCLUSIVE { $$ = $2; $$.kind = Kind::LockModeRowExclusive; } ;
lock_mode: K_SHARE K_UPDATE { $$ = $2; $$.kind = Kind::LockModeShareUpdate; } ;
lock_mode: K_SHARE { $$ = $1; $$.kind = Kind::LockModeShare; } ;
lock_mode: K_SHARE K_ROW K_EXCLUSIVE { $$ = $3; $$.kind = Kind::LockModeShareRowExclusive; } ;
lock_mode: K_EXCLUSIVE { $$ = $1; $$.kind = Kind::LockModeExclusive; } ;
opt_work: K_WORK { $$ = $1; $$.kind = Kind::OptWork; } ;
opt_work: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
opt_to_savepoint: K_TO K_SAVEPOINT savepoint_name { $$ = $3; $$.kind = Kind::OptToSavepoint; $$.children = ctx.newList(); ctx.add($$.children, $3); } ;
opt_to_savepoint: K_TO savepoint_name { $$ = $2; $$.kind = Kind::OptTo; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_to_savepoint: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
rollback_statement: K_ROLLBACK opt_work opt_to_savepoint { $$ = $3; $$.kind = Kind::RollbackStatement; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $3); } ;
savepoint_statement: K_SAVEPOINT savepoint_name { $$ = $2; $$.kind = Kind::SavepointStatement; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
savepoint_name: name { $$ = $1; } ;
name: T_WORD { $$ = $1; $$.kind = Kind::Identifier; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.anchor = $1.anchor; $$.firstWidth = $1.textLength(); } ;
name: T_QUOTED { $$ = $1; $$.kind = Kind::Literal; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.anchor = $1.anchor; $$.firstWidth = $1.textLength(); } ;
name: builtin_function_name { $$ = $1; $$.anchor = -1; } ;
name: pseudo_column { $$ = $1; $$.anchor = -1; } ;
pseudo_column: K_USER { $$ = $1; $$.kind = Kind::PseudoColumnUser; $$.firstWidth = 4; } ;
pseudo_column: K_SYSDATE { $$ = $1; $$.kind = Kind::PseudoColumnSysdate; $$.firstWidth = 7; } ;
opt_cursor_arguments: S_LPAREN plsql_expression_list S_RPAREN { $$ = $3; $$.kind = Kind::Parens; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_cursor_arguments: S_LPAREN name K_IN type_spec S_RPAREN { $$ = $5; $3.kind = Kind::In; $$.kind = Kind::Parens; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $3); ctx.add($$.children, $4); } ;
opt_cursor_arguments: S_LPAREN name K_IN qualified_name S_RPAREN { $$ = $5; $3.kind = Kind::In; $$.kind = Kind::Parens; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $3); ctx.add($$.children, $4); } ;
opt_cursor_arguments: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
opt_for_clause: K_FOR name { $$ = $2; $$.kind = Kind::OptForClause; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_for_clause: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
open_statement: K_OPEN name opt_cursor_arguments opt_for_clause opt_using_clause { $$ = $5; $$.kind = Kind::OpenStatement; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $3); ctx.add($$.children, $4); ctx.add($$.children, $5); } ;
fetch_statement: K_FETCH name opt_into_clause { $$ = $3; $$.kind = Kind::FetchStatement; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $3); } ;
boolean_expression: opt_not boolean_or_list { $$ = $2; $$.kind = Kind::Sequence; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); } ;
boolean_or_list: boolean_and_list K_OR boolean_or_list { $$ = $3; ctx.add($$.children, $1); } ;
boolean_or_list: boolean_and_list { $$ = $1; $$.kind = Kind::ListOr; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
boolean_and_list: boolean_factor K_AND boolean_and_list { $$ = $3; ctx.add($$.children, $1); } ;
boolean_and_list: boolean_factor { $$ = $1; $$.kind = Kind::ListAnd; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
boolean_factor: plsql_expression boolean_factor_suffix { $$ = $2; $$.kind = Kind::Sequence; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); } ;
boolean_factor: subquery S_PERCENT K_NOTFOUND { $$ = $3; $$.kind = Kind::BooleanFactorNotfound; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
boolean_factor: subquery S_PERCENT K_FOUND { $$ = $3; $$.kind = Kind::BooleanFactorFound; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
boolean_factor: subquery S_PERCENT K_ISOPEN { $$ = $3; $$.kind = Kind::BooleanFactorIsopen; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
boolean_factor: name S_PERCENT K_NOTFOUND { $$ = $3; $$.kind = Kind::BooleanFactorNotfound; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
boolean_factor: name S_PERCENT K_FOUND { $$ = $3; $$.kind = Kind::BooleanFactorFound; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
boolean_factor: name S_PERCENT K_ISOPEN { $$ = $3; $$.kind = Kind::BooleanFactorIsopen; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
boolean_factor_suffix: relation_op plsql_expression { $$ = $2; $$.kind = Kind::Sequence; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); } ;
boolean_factor_suffix: K_IS opt_not K_NULL { $$ = $3; $$.kind = Kind::BooleanFactorSuffixIsNull; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
boolean_factor_suffix: opt_not K_LIKE T_QUOTED { $$ = $3; $$.kind = Kind::BooleanFactorSuffixLike; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
boolean_factor_suffix: opt_not K_BETWEEN plsql_expression K_AND plsql_expression { $$ = $5; $$.kind = Kind::BooleanFactorSuffixBetween; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $5); } ;
boolean_factor_suffix: opt_not K_IN S_LPAREN plsql_expression_list S_RPAREN { $$ = $5; $$.kind = Kind::BooleanFactorSuffixIn; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $4); } ;
boolean_factor_suffix: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
relation_op: S_EQ { $$ = $1; $$.kind = Kind::RelationOp; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
relation_op: S_LT { $$ = $1; $$.kind = Kind::RelationOp; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
relation_op: S_GT { $$ = $1; $$.kind = Kind::RelationOp; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
relation_op: T_NOT_EQUAL { $$ = $1; $$.kind = Kind::RelationOp; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
relation_op: S_LE { $$ = $1; $$.kind = Kind::RelationOp; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
relation_op: S_GE { $$ = $1; $$.kind = Kind::RelationOp; $$.textPtr = $1.textPtr; $$.textLen = $1.textLen; $$.firstWidth = $1.textLength(); } ;
condition: condition_and_list K_OR condition { $$ = $3; ctx.add($$.children, $1); } ;
condition: condition_and_list { $$ = $1; $$.kind = Kind::ListOr; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
condition_and_list: logical_factor K_AND condition_and_list { $$ = $3; ctx.add($$.children, $1); } ;
condition_and_list: logical_factor { $$ = $1; $$.kind = Kind::ListAnd; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
opt_escape: K_ESCAPE T_QUOTED { $$ = $2; $$.kind = Kind::OptEscape; $$.textPtr = $2.textPtr; $$.textLen = $2.textLen; $$.anchor = $2.anchor; } ;
opt_escape: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
logical_factor: comparand relation_op comparand { $$ = $3; $$.kind = Kind::Sequence; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); ctx.add($$.children, $3); } ;
logical_factor: comparand opt_not K_IN in_operand { $$ = $4; $$.kind = Kind::LogicalFactorIn; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); ctx.add($$.children, $4); } ;
logical_factor: comparand opt_not K_LIKE sql_expression opt_escape { $$ = $5; $$.kind = Kind::LogicalFactorLike; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); ctx.add($$.children, $4); ctx.add($$.children, $5); } ;
logical_factor: comparand opt_not K_BETWEEN comparand K_AND comparand { $$ = $6; $$.kind = Kind::LogicalFactorBetween; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); ctx.add($$.children, $4); ctx.add($$.children, $6); } ;
logical_factor: comparand K_IS opt_not K_NULL { $$ = $4; $$.kind = Kind::LogicalFactorIsNull; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
logical_factor: quantified_factor { $$ = $1; } ;
logical_factor: S_LPAREN condition S_RPAREN { $$ = $3; $$.kind = Kind::Parens; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
logical_factor: K_NOT logical_factor { $$ = $2; $$.kind = Kind::LogicalFactorNot; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
comparand: sql_expression { $$ = $1; } ;
in_operand: comparand { $$ = $1; } ;
in_operand: subquery { $$ = $1; } ;
quantified_factor: comparand relation_op K_ALL subquery { $$ = $4; $$.kind = Kind::QuantifiedFactor; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); ctx.add($$.children, $3); ctx.add($$.children, $4); } ;
quantified_factor: comparand relation_op K_ANY subquery { $$ = $4; $$.kind = Kind::QuantifiedFactor; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); ctx.add($$.children, $3); ctx.add($$.children, $4); } ;
quantified_factor: K_EXISTS subquery { $$ = $2; $$.kind = Kind::LogicalFactorExists; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
quantified_factor: subquery { $$ = $1; } ;
opt_not: K_NOT { $$ = $1; $$.kind = Kind::Not; } ;
opt_not: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
sql_expression: S_PLUS sql_additive { $$ = $2; $$.kind = Kind::NumericExpressionUnaryPlus; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
sql_expression: S_MINUS_SIGN sql_additive { $$ = $2; $$.kind = Kind::NumericExpressionUnaryMinus; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
sql_expression: sql_additive { $$ = $1; } ;
sql_additive: sql_multiplicative S_PLUS sql_additive { $$ = $3; $$.kind = Kind::NumExpressionPlus; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
sql_additive: sql_multiplicative S_MINUS_SIGN sql_additive { $$ = $3; $$.kind = Kind::NumExpressionMinus; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
sql_additive: sql_multiplicative { $$ = $1; } ;
sql_multiplicative: sql_concatenation S_STAR sql_multiplicative { $$ = $3; $$.kind = Kind::NumExpressionMul; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
sql_multiplicative: sql_concatenation S_SLASH sql_multiplicative { $$ = $3; $$.kind = Kind::NumExpressionDiv; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
sql_multiplicative: sql_concatenation { $$ = $1; } ;
sql_concatenation: sql_primary S_BARBAR sql_concatenation { $$ = $3; $$.kind = Kind::PlsqlExpressionBarbar; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
sql_concatenation: sql_primary { $$ = $1; } ;
sql_expression_list_parens: S_LPAREN sql_expression_list S_RPAREN { $$ = $3; $$.kind = Kind::Parens; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
sql_primary: sql_literal { $$ = $1; } ;
sql_primary: sql_expression_list_parens { $$ = $1; } ;
sql_primary: qualified_name S_LPAREN S_STAR S_RPAREN { $$ = $4; $$.kind = Kind::FunctionCallAsterisk; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
sql_primary: qualified_name S_LPAREN K_ALL sql_expression S_RPAREN { $$ = $5; $$.kind = Kind::FunctionCallAll; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $4); } ;
sql_primary: qualified_name S_LPAREN K_DISTINCT sql_expression S_RPAREN { $$ = $5; $$.kind = Kind::FunctionCallDistinct; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $4); } ;
sql_primary: qualified_name S_LPAREN sql_expression_list S_RPAREN { $$ = $4; $$.kind = Kind::FunctionCall; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
sql_primary: qualified_name S_LPAREN S_PLUS S_RPAREN { $$ = $4; $$.kind = Kind::FunctionCallPlus; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
sql_primary: variable_reference { $$ = $1; } ;
sql_literal: T_NUMERAL { $$ = $1; $$.kind = Kind::Number; $$.children = ctx.newList(); ctx.add($$.children, $1); $$.anchor = $1.anchor; } ;
sql_literal: K_NULL { $$ = $1; $$.kind = Kind::Null; } ;
sql_literal: K_TRUE { $$ = $1; $$.kind = Kind::True; } ;
sql_literal: K_FALSE { $$ = $1; $$.kind = Kind::False; } ;
opt_column_list: S_LPAREN column_name_list S_RPAREN { $$ = $3; $$.kind = Kind::Parens; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_column_list: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
insert_statement: K_INSERT K_INTO aliased_table_spec_list opt_column_list K_VALUES sql_expression_list_parens opt_returning_clause { $$ = $7; $$.kind = Kind::InsertCommandValues; $$.children = ctx.newList(); ctx.add($$.children, $3); ctx.add($$.children, $4); ctx.add($$.children, $6); ctx.add($$.children, $7); } ;
insert_statement: K_INSERT K_INTO aliased_table_spec_list opt_column_list select_statement { $$ = $5; $$.kind = Kind::InsertCommandSelect; $$.children = ctx.newList(); ctx.add($$.children, $3); ctx.add($$.children, $4); ctx.add($$.children, $5); } ;
update_statement: K_UPDATE table_reference_list K_SET set_list opt_where_clause { $$ = $5; $$.kind = Kind::UpdateCommandSet; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $4); ctx.add($$.children, $5); } ;
update_statement: K_UPDATE table_reference_list K_SET sql_expression_list_parens S_EQ subquery opt_where_clause { $$ = $7; $$.kind = Kind::UpdateCommandSubquery; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $4); ctx.add($$.children, $6); ctx.add($$.children, $7); } ;
set_list: variable_reference S_EQ sql_expression S_COMMA set_list { $$ = $5; ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
set_list: variable_reference S_EQ subquery S_COMMA set_list { $$ = $5; ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
set_list: variable_reference S_EQ sql_expression { $$ = $3; $$.kind = Kind::ListSet; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
set_list: variable_reference S_EQ subquery { $$ = $3; $$.kind = Kind::ListSet; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
opt_connect_clause: K_START K_WITH condition K_CONNECT K_BY condition { $$ = $6; $$.kind = Kind::ConnectClauseStartWith; $$.children = ctx.newList(); ctx.add($$.children, $3); ctx.add($$.children, $6); } ;
opt_connect_clause: K_CONNECT K_BY condition { $$ = $3; $$.kind = Kind::ConnectClause; $$.children = ctx.newList(); ctx.add($$.children, $3); } ;
opt_connect_clause: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
select_list: S_STAR { $$ = $1; $$.kind = Kind::Asterisk; } ;
select_list: select_item_list { $$ = $1; } ;
opt_alias: alias { $$ = $1; } ;
opt_alias: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
select_item_list: sql_expression opt_alias S_COMMA select_item_list { $$ = $4; ctx.add($$.children, $1); ctx.add($$.children, $2); } ;
select_item_list: subquery opt_alias S_COMMA select_item_list { $$ = $4; ctx.add($$.children, $1); ctx.add($$.children, $2); } ;
select_item_list: sql_expression opt_alias { $$ = $2; $$.kind = Kind::ListColumns; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); } ;
select_item_list: subquery opt_alias { $$ = $2; $$.kind = Kind::ListColumns; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); } ;
delete_statement: K_DELETE from_clause opt_where_clause opt_returning_clause { $$ = $4; $$.kind = Kind::DeleteCommand; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $3); ctx.add($$.children, $4); } ;
opt_returning_clause: K_RETURNING sql_expression_list opt_into_clause { $$ = $3; $$.kind = Kind::Returning; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $3); } ;
opt_returning_clause: K_RETURN sql_expression_list opt_into_clause { $$ = $3; $$.kind = Kind::Returning; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $3); } ;
opt_returning_clause: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
sql_statement: sql_command { $$ = $1; } ;
sql_statement: go { $$ = $1; } ;
sql_command: dml_statement { $$ = $1; } ;
sql_command: cursor_transaction_statement { $$ = $1; } ;
sql_command: ddl_statement { $$ = $1; } ;
dml_statement: select_statement { $$ = $1; } ;
dml_statement: insert_statement { $$ = $1; } ;
dml_statement: update_statement { $$ = $1; } ;
dml_statement: delete_statement { $$ = $1; } ;
dml_statement: set_transaction_statement { $$ = $1; } ;
cursor_transaction_statement: close_statement { $$ = $1; } ;
cursor_transaction_statement: commit_statement { $$ = $1; } ;
cursor_transaction_statement: fetch_statement { $$ = $1; } ;
cursor_transaction_statement: lock_table_statement { $$ = $1; } ;
cursor_transaction_statement: open_statement { $$ = $1; } ;
cursor_transaction_statement: rollback_statement { $$ = $1; } ;
cursor_transaction_statement: savepoint_statement { $$ = $1; } ;
datatype: K_BINARY_INTEGER { $$ = $1; $$.kind = Kind::DatatypeBinaryInteger; } ;
datatype: K_NATURAL { $$ = $1; $$.kind = Kind::DatatypeNatural; } ;
datatype: K_POSITIVE { $$ = $1; $$.kind = Kind::DatatypePositive; } ;
datatype: K_NUMBER S_LPAREN T_NUMERAL S_COMMA T_NUMERAL S_RPAREN { $$ = $6; $$.kind = Kind::DatatypeNumber; $$.children = ctx.newList(); ctx.add($$.children, $3); ctx.add($$.children, $5); } ;
datatype: K_NUMBER S_LPAREN T_NUMERAL S_RPAREN { $$ = $4; $$.kind = Kind::DatatypeNumber; $$.children = ctx.newList(); ctx.add($$.children, $3); } ;
datatype: K_NUMBER { $$ = $1; $$.kind = Kind::DatatypeNumber; $$.children = nullptr; } ;
datatype: K_CHAR S_LPAREN T_NUMERAL S_RPAREN { $$ = $4; $$.kind = Kind::DatatypeChar; $$.children = ctx.newList(); ctx.add($$.children, $3); } ;
datatype: K_CHAR { $$ = $1; $$.kind = Kind::DatatypeChar; $$.children = nullptr; } ;
datatype: K_LONG K_RAW { $$ = $2; $$.kind = Kind::DatatypeLongRaw; } ;
datatype: K_LONG { $$ = $1; $$.kind = Kind::DatatypeLong; } ;
datatype: K_RAW { $$ = $1; $$.kind = Kind::DatatypeRaw; } ;
datatype: K_BOOLEAN { $$ = $1; $$.kind = Kind::DatatypeBoolean; } ;
datatype: K_DATE { $$ = $1; $$.kind = Kind::DatatypeDate; } ;
datatype: K_SMALLINT { $$ = $1; $$.kind = Kind::DatatypeSmallint; } ;
datatype: K_REAL { $$ = $1; $$.kind = Kind::DatatypeReal; } ;
datatype: K_NUMERIC { $$ = $1; $$.kind = Kind::DatatypeNumeric; } ;
datatype: K_INT { $$ = $1; $$.kind = Kind::DatatypeInt; } ;
datatype: K_INTEGER { $$ = $1; $$.kind = Kind::DatatypeInteger; } ;
datatype: K_DOUBLE K_PRECISION { $$ = $2; $$.kind = Kind::DatatypeDoublePrecision; } ;
datatype: K_DECIMAL { $$ = $1; $$.kind = Kind::DatatypeDecimal; } ;
datatype: K_DEC { $$ = $1; $$.kind = Kind::DatatypeDec; } ;
datatype: K_VARCHAR2 S_LPAREN T_NUMERAL S_RPAREN { $$ = $4; $$.kind = Kind::DatatypeVarchar2; $$.children = ctx.newList(); ctx.add($$.children, $3); } ;
datatype: K_VARCHAR2 { $$ = $1; $$.kind = Kind::DatatypeVarchar2; $$.children = nullptr; } ;
datatype: K_VARCHAR S_LPAREN T_NUMERAL S_RPAREN { $$ = $4; $$.kind = Kind::DatatypeVarchar; $$.children = ctx.newList(); ctx.add($$.children, $3); } ;
datatype: K_VARCHAR { $$ = $1; $$.kind = Kind::DatatypeVarchar; $$.children = nullptr; } ;
datatype: K_CHARACTER S_LPAREN T_NUMERAL S_RPAREN { $$ = $4; $$.kind = Kind::DatatypeCharacter; $$.children = ctx.newList(); ctx.add($$.children, $3); } ;
datatype: K_CHARACTER { $$ = $1; $$.kind = Kind::DatatypeCharacter; $$.children = nullptr; } ;
datatype: K_MLSLABEL { $$ = $1; $$.kind = Kind::DatatypeMlslabel; } ;
datatype: K_PLS_INTEGER { $$ = $1; $$.kind = Kind::DatatypePlsInteger; } ;
datatype: K_BLOB { $$ = $1; $$.kind = Kind::DatatypeBlob; } ;
datatype: K_TIMESTAMP S_LPAREN T_NUMERAL S_RPAREN { $$ = $4; $$.kind = Kind::DatatypeTimestamp; $$.children = ctx.newList(); ctx.add($$.children, $3); } ;
datatype: K_NCHAR S_LPAREN T_NUMERAL S_RPAREN { $$ = $4; $$.kind = Kind::DatatypeNchar; $$.children = ctx.newList(); ctx.add($$.children, $3); } ;
datatype: K_NVARCHAR2 S_LPAREN T_NUMERAL S_RPAREN { $$ = $4; $$.kind = Kind::DatatypeNvarchar2; $$.children = ctx.newList(); ctx.add($$.children, $3); } ;
datatype: K_TIMESTAMP { $$ = $1; $$.kind = Kind::DatatypeTimestamp; } ;
datatype: K_NCHAR { $$ = $1; $$.kind = Kind::DatatypeNchar; } ;
datatype: K_NVARCHAR2 { $$ = $1; $$.kind = Kind::DatatypeNvarchar2; } ;
datatype: K_XMLTYPE { $$ = $1; $$.kind = Kind::DatatypeXmltype; } ;
goto_statement: K_GOTO label_name { $$ = $2; $$.kind = Kind::GotoStatement; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
label_name: name { $$ = $1; } ;
opt_when_clause: K_WHEN boolean_expression { $$ = $2; $$.kind = Kind::OptWhenClause; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_when_clause: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
exit_statement: K_EXIT label_name opt_when_clause { $$ = $3; $$.kind = Kind::ExitStatement; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $3); } ;
exit_statement: K_EXIT opt_when_clause { $$ = $2; $$.kind = Kind::ExitStatement; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_cursor_loop_arguments: S_LPAREN plsql_expression_list S_RPAREN { $$ = $3; $$.kind = Kind::Parens; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_cursor_loop_arguments: S_LPAREN select_expression S_RPAREN { $$ = $3; $$.kind = Kind::Parens; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_cursor_loop_arguments: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
cursor_loop_param: name K_IN name opt_cursor_loop_arguments { $$ = $4; $$.kind = Kind::CursorLoopParam; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $4); } ;
opt_label: name { $$ = $1; } ;
opt_label: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
loop_statement: opt_label K_WHILE boolean_expression K_LOOP statements K_END K_LOOP opt_label { $$ = $8; $$.kind = Kind::LoopStatementWhile; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $5); ctx.add($$.children, $8); } ;
loop_statement: opt_label K_FOR cursor_loop_param K_LOOP statements K_END K_LOOP opt_label { $$ = $8; $$.kind = Kind::LoopStatementFor; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $5); ctx.add($$.children, $8); } ;
loop_statement: opt_label K_FOR numeric_loop_param K_LOOP statements K_END K_LOOP opt_label { $$ = $8; $$.kind = Kind::LoopStatementFor; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $5); ctx.add($$.children, $8); } ;
loop_statement: opt_label K_LOOP statements K_END K_LOOP opt_label { $$ = $6; $$.kind = Kind::LoopStatement; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $6); } ;
numeric_loop_param: name K_IN K_REVERSE T_NUMERAL S_DOTDOT plsql_signed_expression { $$ = $6; $4.kind = Kind::Number; $$.kind = Kind::NumericLoopParamReverse; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $4); ctx.add($$.children, $6); } ;
numeric_loop_param: name K_IN T_NUMERAL S_DOTDOT plsql_signed_expression { $$ = $5; $3.kind = Kind::Number; $$.kind = Kind::NumericLoopParam; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $5); } ;
numeric_loop_param: name K_IN K_REVERSE qualified_name S_DOTDOT qualified_name { $$ = $6; $$.kind = Kind::NumericLoopParamReverse; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $4); ctx.add($$.children, $6); } ;
numeric_loop_param: name K_IN qualified_name S_DOTDOT qualified_name { $$ = $5; $$.kind = Kind::NumericLoopParam; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $5); } ;
elsif_part: K_ELSIF boolean_expression K_THEN statements elsif_part { $$ = $5; $$.kind = Kind::ElsifSeq; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $4); ctx.add($$.children, $5); } ;
elsif_part: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
if_statement: K_IF boolean_expression K_THEN statements elsif_part K_ELSE statements K_END K_IF { $$ = $9; $$.kind = Kind::IfStatementWithElse; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $4); ctx.add($$.children, $5); ctx.add($$.children, $7); } ;
if_statement: K_IF boolean_expression K_THEN statements elsif_part K_END K_IF { $$ = $7; $$.kind = Kind::IfStatement; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $4); ctx.add($$.children, $5); } ;
cursor_declaration: K_CURSOR name opt_cursor_arguments is_or_as select_statement semicolon { $$ = $6; $$.kind = Kind::CursorDeclaration; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $3); ctx.add($$.children, $4); ctx.add($$.children, $5); ctx.add($$.children, $6); } ;
declaration: variable_declaration { $$ = $1; } ;
declaration: cursor_declaration { $$ = $1; $$.firstWidth = 0; $$.secondWidth = 0; } ;
declaration: subtype_declaration { $$ = $1; $$.firstWidth = 0; $$.secondWidth = 0; } ;
declaration: exception_declaration { $$ = $1; } ;
declaration: exception_pragma { $$ = $1; $$.firstWidth = 0; $$.secondWidth = 0; } ;
declaration: record_declaration { $$ = $1; $$.firstWidth = 0; $$.secondWidth = 0; } ;
declaration: table_declaration { $$ = $1; } ;
declaration: ref_cursor_declaration { $$ = $1; $$.firstWidth = 0; $$.secondWidth = 0; } ;
opt_not_null: K_NOT K_NULL { $$ = $2; $$.kind = Kind::NotNull; } ;
opt_not_null: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
ref_cursor_declaration: K_TYPE qualified_name K_IS K_REF K_CURSOR opt_return_type terminator { $$ = $7; $$.kind = Kind::RefCursorDeclaration; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $6); ctx.add($$.children, $7); } ;
opt_default_value: S_ASSIGN boolean_expression { $$ = $2; $$.kind = Kind::OptVariableDeclarationAssignment; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_default_value: K_DEFAULT boolean_expression { $$ = $2; $$.kind = Kind::OptVariableDeclarationDefault; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_default_value: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
variable_declaration: name K_CONSTANT type_spec opt_not_null opt_default_value opt_semicolon { $$ = $6; $$.kind = Kind::VariableDeclarationConstant; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $4); ctx.add($$.children, $5); ctx.add($$.children, $6); $$.firstWidth = $1.firstWidth; $$.secondWidth = 9; } ;
variable_declaration: name type_spec opt_not_null opt_default_value opt_semicolon { $$ = $5; $$.kind = Kind::VariableDeclaration; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); ctx.add($$.children, $3); ctx.add($$.children, $4); ctx.add($$.children, $5); $$.firstWidth = $1.firstWidth; $$.secondWidth = 0; } ;
type_spec: datatype { $$ = $1; } ;
type_spec: qualified_name S_PERCENT K_TYPE { $$ = $3; $$.kind = Kind::TypeSpecType; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
type_spec: qualified_name S_PERCENT K_ROW { $$ = $3; $$.kind = Kind::TypeSpecRow; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
type_spec: qualified_name S_PERCENT K_ROWTYPE { $$ = $3; $$.kind = Kind::TypeSpecRowtype; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
subtype_declaration: K_SUBTYPE name K_IS type_spec terminator { $$ = $5; $$.kind = Kind::SubtypeDeclaration; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $4); ctx.add($$.children, $5); } ;
exception_declaration: name K_EXCEPTION opt_semicolon { $$ = $3; $$.kind = Kind::ExceptionDeclaration; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); $$.firstWidth = $1.firstWidth; } ;
exception_pragma: K_PRAGMA K_EXCEPTION_INIT sql_expression_list_parens opt_semicolon { $$ = $4; $$.kind = Kind::ExceptionPragma; $$.children = ctx.newList(); ctx.add($$.children, $3); ctx.add($$.children, $4); } ;
record_declaration: K_TYPE qualified_name K_IS K_RECORD sql_expression_list_parens terminator { $$ = $6; $$.kind = Kind::RecordDeclaration; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $5); ctx.add($$.children, $6); } ;
table_declaration: table_type_declaration { $$ = $1; $$.firstWidth = 0; $$.secondWidth = 0; } ;
table_declaration: table_variable_declaration { $$ = $1; } ;
table_type_declaration: K_TYPE qualified_name K_IS K_TABLE K_OF qualified_name K_INDEX K_BY K_BINARY_INTEGER terminator { $$ = $10; $$.kind = Kind::TableTypeDec; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $6); ctx.add($$.children, $10); } ;
table_type_declaration: K_TYPE qualified_name K_IS K_TABLE K_OF datatype K_INDEX K_BY K_BINARY_INTEGER terminator { $$ = $10; $$.kind = Kind::TableTypeDec; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $6); ctx.add($$.children, $10); } ;
table_variable_declaration: name qualified_name opt_semicolon { $$ = $3; $$.kind = Kind::TableVarDec; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); ctx.add($$.children, $3); $$.firstWidth = $1.firstWidth; } ;
create_prefix: K_CREATE K_OR K_REPLACE { $$ = $3; $$.kind = Kind::CreateOrReplace; } ;
create_prefix: K_CREATE { $$ = $1; $$.kind = Kind::Create; } ;
argument_declaration_list: argument_declaration S_COMMA argument_declaration_list { $$ = $3; ctx.add($$.children, $1); $$.firstWidth = std::max($3.firstWidth, $1.firstWidth); $$.secondWidth = std::max($3.secondWidth, $1.secondWidth); } ;
argument_declaration_list: argument_declaration { $$ = $1; $$.kind = Kind::ListComma; $$.children = ctx.newList(); ctx.add($$.children, $1); $$.firstWidth = $1.firstWidth; $$.secondWidth = $1.secondWidth; } ;
opt_argument_default: S_ASSIGN K_DEFAULT sql_expression { $$ = $3; $$.kind = Kind::ArgumentDefaultWithAssignment; $$.children = ctx.newList(); ctx.add($$.children, $3); } ;
opt_argument_default: K_DEFAULT sql_expression { $$ = $2; $$.kind = Kind::ArgumentDefault; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_argument_default: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
argument_declaration: name K_IN type_spec opt_argument_default { $$ = $4; $$.kind = Kind::ArgumentIn; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $4); $$.firstWidth = $1.firstWidth; $$.secondWidth = 3; } ;
argument_declaration: name K_IN qualified_name opt_argument_default { $$ = $4; $$.kind = Kind::ArgumentIn; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $4); $$.firstWidth = $1.firstWidth; $$.secondWidth = 3; } ;
argument_declaration: name K_OUT type_spec opt_argument_default { $$ = $4; $$.kind = Kind::ArgumentOut; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $4); $$.firstWidth = $1.firstWidth; $$.secondWidth = 4; } ;
argument_declaration: name K_OUT qualified_name opt_argument_default { $$ = $4; $$.kind = Kind::ArgumentOut; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $4); $$.firstWidth = $1.firstWidth; $$.secondWidth = 4; } ;
argument_declaration: name K_OUT K_NOCOPY type_spec opt_argument_default { $$ = $5; $$.kind = Kind::ArgumentOutNocopy; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $4); $$.firstWidth = $1.firstWidth; $$.secondWidth = 11; } ;
argument_declaration: name K_OUT K_NOCOPY qualified_name opt_argument_default { $$ = $5; $$.kind = Kind::ArgumentOutNocopy; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $4); $$.firstWidth = $1.firstWidth; $$.secondWidth = 11; } ;
argument_declaration: name K_INOUT type_spec opt_argument_default { $$ = $4; $$.kind = Kind::ArgumentInOut; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $4); $$.firstWidth = $1.firstWidth; $$.secondWidth = 7; } ;
argument_declaration: name K_INOUT qualified_name opt_argument_default { $$ = $4; $$.kind = Kind::ArgumentInOut; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $4); $$.firstWidth = $1.firstWidth; $$.secondWidth = 7; } ;
argument_declaration: name K_INOUT K_NOCOPY type_spec opt_argument_default { $$ = $5; $$.kind = Kind::ArgumentInOutNocopy; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $4); $$.firstWidth = $1.firstWidth; $$.secondWidth = 14; } ;
argument_declaration: name K_INOUT K_NOCOPY qualified_name opt_argument_default { $$ = $5; $$.kind = Kind::ArgumentInOutNocopy; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $4); $$.firstWidth = $1.firstWidth; $$.secondWidth = 14; } ;
argument_declaration: name K_IN K_OUT type_spec opt_argument_default { $$ = $5; $$.kind = Kind::ArgumentInOut; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $4); ctx.add($$.children, $5); $$.firstWidth = $1.firstWidth; $$.secondWidth = 7; } ;
argument_declaration: name K_IN K_OUT qualified_name opt_argument_default { $$ = $5; $$.kind = Kind::ArgumentInOut; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $4); ctx.add($$.children, $5); $$.firstWidth = $1.firstWidth; $$.secondWidth = 7; } ;
argument_declaration: name K_IN K_OUT K_NOCOPY type_spec opt_argument_default { $$ = $6; $$.kind = Kind::ArgumentInOutNocopy; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $4); ctx.add($$.children, $5); $$.firstWidth = $1.firstWidth; $$.secondWidth = 14; } ;
argument_declaration: name K_IN K_OUT K_NOCOPY qualified_name opt_argument_default { $$ = $6; $$.kind = Kind::ArgumentInOutNocopy; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $4); ctx.add($$.children, $5); $$.firstWidth = $1.firstWidth; $$.secondWidth = 14; } ;
argument_declaration: name type_spec opt_argument_default { $$ = $3; $$.kind = Kind::Argument; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); ctx.add($$.children, $3); $$.firstWidth = $1.firstWidth; $$.secondWidth = 0; } ;
argument_declaration: name qualified_name opt_argument_default { $$ = $3; $$.kind = Kind::Argument; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); ctx.add($$.children, $3); $$.firstWidth = $1.firstWidth; $$.secondWidth = 0; } ;
opt_argument_list: S_LPAREN argument_declaration_list S_RPAREN { $$ = $3; $$.kind = Kind::ArgumentList; $$.children = ctx.newList(); ctx.add($$.children, $2); $$.firstWidth = $2.firstWidth; $$.secondWidth = $2.secondWidth; } ;
opt_argument_list: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
opt_return_type: K_RETURN type_spec { $$ = $2; $$.kind = Kind::OptReturn; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_return_type: K_RETURN qualified_name { $$ = $2; $$.kind = Kind::OptReturn; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_return_type: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
is_or_as: K_IS { $$ = $1; $$.kind = Kind::Is; } ;
is_or_as: K_AS { $$ = $1; $$.kind = Kind::As; } ;
declarations: declaration declarations { $$ = $2; ctx.add($$.children, $1); $$.firstWidth = std::max($2.firstWidth, $1.firstWidth); $$.secondWidth = std::max($2.secondWidth, $1.secondWidth); } ;
declarations: %empty { $$ = $0; $$.kind = Kind::ListDeclarations; $$.children = ctx.newList(); $$.firstWidth = 0; $$.secondWidth = 0; } ;
opt_declare_declarations: K_DECLARE declarations { $$ = $2; $$.kind = Kind::OptDeclarations; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_declare_declarations: declarations { $$ = $1; } ;
opt_body: begin statements opt_exception_section { $$ = $3; $$.kind = Kind::OptBody; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); ctx.add($$.children, $3); } ;
opt_body: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
opt_exception_section: K_EXCEPTION exception_handlers { $$ = $2; $$.kind = Kind::OptExceptions; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
opt_exception_section: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
opt_end_name: qualified_name { $$ = $1; } ;
opt_end_name: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
opt_go: go { $$ = $1; } ;
opt_go: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
procedure_body: create_prefix K_PROCEDURE qualified_name opt_argument_list opt_return_type is_or_as opt_declare_declarations opt_body K_END opt_end_name semicolon opt_go { $$ = $12; $$.kind = Kind::ProcedureBodyWithStart; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $4); ctx.add($$.children, $5); ctx.add($$.children, $6); ctx.add($$.children, $7); ctx.add($$.children, $8); ctx.add($$.children, $10); ctx.add($$.children, $11); ctx.add($$.children, $12); } ;
procedure_body: K_PROCEDURE qualified_name opt_argument_list opt_return_type is_or_as opt_declare_declarations opt_body K_END opt_end_name semicolon opt_go { $$ = $11; $$.kind = Kind::ProcedureBody; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $3); ctx.add($$.children, $4); ctx.add($$.children, $5); ctx.add($$.children, $6); ctx.add($$.children, $7); ctx.add($$.children, $9); ctx.add($$.children, $10); ctx.add($$.children, $11); } ;
exception_handlers: exception_handler exception_handlers { $$ = $2; ctx.add($$.children, $1); } ;
exception_handlers: %empty { $$ = $0; $$.kind = Kind::List; $$.children = ctx.newList(); } ;
exception_handler: K_WHEN exception_name_list K_THEN statements { $$ = $4; $$.kind = Kind::ExceptionHandler; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $4); } ;
exception_name_list: qualified_name K_OR exception_name_list { $$ = $3; ctx.add($$.children, $1); } ;
exception_name_list: qualified_name { $$ = $1; $$.kind = Kind::ListOr; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
function_body: create_prefix K_FUNCTION qualified_name opt_argument_list opt_return_type is_or_as opt_declare_declarations opt_body K_END opt_end_name semicolon opt_go { $$ = $12; $$.kind = Kind::FunctionBodyWithStart; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $4); ctx.add($$.children, $5); ctx.add($$.children, $6); ctx.add($$.children, $7); ctx.add($$.children, $8); ctx.add($$.children, $10); ctx.add($$.children, $11); ctx.add($$.children, $12); } ;
function_body: K_FUNCTION qualified_name opt_argument_list opt_return_type is_or_as opt_declare_declarations opt_body K_END opt_end_name semicolon opt_go { $$ = $11; $$.kind = Kind::FunctionBody; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $3); ctx.add($$.children, $4); ctx.add($$.children, $5); ctx.add($$.children, $6); ctx.add($$.children, $7); ctx.add($$.children, $9); ctx.add($$.children, $10); ctx.add($$.children, $11); } ;
procedure_spec: K_PROCEDURE qualified_name opt_argument_list terminator { $$ = $4; $$.kind = Kind::ProcedureSpec; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $3); ctx.add($$.children, $4); } ;
function_spec: K_FUNCTION qualified_name opt_argument_list opt_return_type terminator { $$ = $5; $$.kind = Kind::FunctionSpec; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $3); ctx.add($$.children, $4); ctx.add($$.children, $5); } ;
create_package: create_prefix package_body { $$ = $2; $$.kind = Kind::Sequence; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); } ;
package_declarations: package_declaration package_declarations { $$ = $2; ctx.add($$.children, $1); $$.firstWidth = std::max($2.firstWidth, $1.firstWidth); $$.secondWidth = std::max($2.secondWidth, $1.secondWidth); } ;
package_declarations: %empty { $$ = $0; $$.kind = Kind::ListDeclarations; $$.children = ctx.newList(); $$.firstWidth = 0; $$.secondWidth = 0; } ;
package_declaration: variable_declaration { $$ = $1; } ;
package_declaration: subtype_declaration { $$ = $1; $$.firstWidth = 0; $$.secondWidth = 0; } ;
package_declaration: cursor_declaration { $$ = $1; $$.firstWidth = 0; $$.secondWidth = 0; } ;
package_declaration: cursor_spec { $$ = $1; $$.firstWidth = 0; $$.secondWidth = 0; } ;
package_declaration: exception_declaration { $$ = $1; } ;
package_declaration: exception_pragma { $$ = $1; $$.firstWidth = 0; $$.secondWidth = 0; } ;
package_declaration: record_declaration { $$ = $1; $$.firstWidth = 0; $$.secondWidth = 0; } ;
package_declaration: table_declaration { $$ = $1; } ;
package_declaration: ref_cursor_declaration { $$ = $1; $$.firstWidth = 0; $$.secondWidth = 0; } ;
package_declaration: procedure_spec { $$ = $1; $$.firstWidth = 0; $$.secondWidth = 0; } ;
package_declaration: function_spec { $$ = $1; $$.firstWidth = 0; $$.secondWidth = 0; } ;
package_declaration: procedure_body { $$ = $1; $$.firstWidth = 0; $$.secondWidth = 0; } ;
package_declaration: function_body { $$ = $1; $$.firstWidth = 0; $$.secondWidth = 0; } ;
package_body: K_PACKAGE K_BODY qualified_name is_or_as package_declarations opt_body K_END opt_end_name { $$ = $8; $$.kind = Kind::PackageBodyWithBody; $$.children = ctx.newList(); ctx.add($$.children, $3); ctx.add($$.children, $4); ctx.add($$.children, $5); ctx.add($$.children, $6); ctx.add($$.children, $8); } ;
package_body: K_PACKAGE qualified_name is_or_as package_declarations opt_body K_END opt_end_name { $$ = $7; $$.kind = Kind::PackageBody; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $3); ctx.add($$.children, $4); ctx.add($$.children, $5); ctx.add($$.children, $7); } ;
cursor_spec: K_CURSOR name opt_parameter_list opt_return_type terminator { $$ = $5; $$.kind = Kind::CursorSpec; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $3); ctx.add($$.children, $4); ctx.add($$.children, $5); } ;
opt_parameter_list: S_LPAREN parameter_list S_RPAREN { $$ = $3; $$.kind = Kind::OptParameterList; $$.children = ctx.newList(); ctx.add($$.children, $2); $$.firstWidth = $2.firstWidth; } ;
opt_parameter_list: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
parameter_list: parameter S_COMMA parameter_list { $$ = $3; ctx.add($$.children, $1); $$.firstWidth = std::max($3.firstWidth, $1.firstWidth); } ;
parameter_list: parameter { $$ = $1; $$.kind = Kind::ListComma; $$.children = ctx.newList(); ctx.add($$.children, $1); $$.firstWidth = $1.firstWidth; } ;
parameter: qualified_name type_spec { $$ = $2; $$.kind = Kind::Parameter; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); $$.firstWidth = $1.firstWidth; } ;
assignment_statement: variable_reference S_ASSIGN boolean_expression { $$ = $3; $$.kind = Kind::AssignmentStatement; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); $$.firstWidth = $1.firstWidth; } ;
variable_reference: qualified_name { $$ = $1; } ;
variable_reference: S_COLON qualified_name { $$ = $2; $$.kind = Kind::ObjectColon; $$.children = ctx.newList(); ctx.add($$.children, $2); $$.firstWidth = $2.firstWidth + 1; } ;
function_call: qualified_name S_LPAREN plsql_expression_list S_RPAREN { $$ = $4; $$.kind = Kind::FunctionCall; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
begin_block: begin statements opt_exception_section K_END { $$ = $4; $$.kind = Kind::BeginBlock; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); ctx.add($$.children, $3); } ;
ddl_statement: create_table { $$ = $1; } ;
ddl_statement: create_view { $$ = $1; } ;
ddl_statement: alter_table { $$ = $1; } ;
ddl_statement: comment_statement { $$ = $1; } ;
ddl_statement: create_trigger { $$ = $1; } ;
ddl_statement: create_index { $$ = $1; } ;
ddl_statement: create_sequence { $$ = $1; } ;
opt_index_kind: K_UNIQUE { $$ = $1; $$.kind = Kind::Unique; } ;
opt_index_kind: K_BITMAP { $$ = $1; $$.kind = Kind::Bitmap; } ;
opt_index_kind: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
opt_sort_direction: K_ASC { $$ = $1; $$.kind = Kind::Asc; } ;
opt_sort_direction: K_DESC { $$ = $1; $$.kind = Kind::Desc; } ;
opt_sort_direction: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
index_column: column_name opt_sort_direction { $$ = $2; $$.kind = Kind::Sequence; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); } ;
index_column_list: index_column S_COMMA index_column_list { $$ = $3; ctx.add($$.children, $1); } ;
index_column_list: index_column { $$ = $1; $$.kind = Kind::ListComma; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
index_target: aliased_table_spec S_LPAREN index_column_list S_RPAREN { $$ = $4; $$.kind = Kind::FunctionCall; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
create_index: create_prefix opt_index_kind K_INDEX qualified_name K_ON index_target { $$ = $6; $$.kind = Kind::CreateIndex; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $2); ctx.add($$.children, $4); ctx.add($$.children, $6); } ;
create_view: create_prefix K_VIEW qualified_name opt_column_list is_or_as select_statement { $$ = $6; $$.kind = Kind::CreateView; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $4); ctx.add($$.children, $5); ctx.add($$.children, $6); } ;
primary_key_constraint: K_CONSTRAINT qualified_name K_PRIMARY K_KEY opt_column_list { $$ = $5; $$.kind = Kind::ConstraintPk; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $5); } ;
foreign_key_constraint: K_CONSTRAINT qualified_name K_FOREIGN K_KEY opt_column_list K_REFERENCES qualified_name opt_column_list { $$ = $8; $$.kind = Kind::ConstraintFk; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $5); ctx.add($$.children, $7); ctx.add($$.children, $8); } ;
unique_constraint: K_CONSTRAINT qualified_name K_UNIQUE opt_column_list { $$ = $4; $$.kind = Kind::ConstraintUn; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $4); } ;
check_constraint: K_CONSTRAINT qualified_name K_CHECK logical_factor { $$ = $4; $$.kind = Kind::ConstraintCh; $$.children = ctx.newList(); ctx.add($$.children, $2); ctx.add($$.children, $4); } ;
table_constraint: primary_key_constraint { $$ = $1; } ;
table_constraint: foreign_key_constraint { $$ = $1; } ;
table_constraint: unique_constraint { $$ = $1; } ;
table_constraint: check_constraint { $$ = $1; } ;
table_element_list: variable_declaration S_COMMA table_element_list { $$ = $3; ctx.add($$.children, $1); $$.firstWidth = std::max($3.firstWidth, $1.firstWidth); } ;
table_element_list: table_constraint S_COMMA table_element_list { $$ = $3; ctx.add($$.children, $1); $$.firstWidth = std::max($3.firstWidth, $1.firstWidth); } ;
table_element_list: variable_declaration { $$ = $1; $$.kind = Kind::ListComma; $$.children = ctx.newList(); ctx.add($$.children, $1); $$.firstWidth = $1.firstWidth; $$.secondWidth = $1.secondWidth; } ;
table_element_list: table_constraint { $$ = $1; $$.kind = Kind::ListComma; $$.children = ctx.newList(); ctx.add($$.children, $1); $$.firstWidth = $1.firstWidth; $$.secondWidth = $1.secondWidth; } ;
create_table: create_prefix K_TABLE qualified_name S_LPAREN table_element_list S_RPAREN { $$ = $6; $$.kind = Kind::CreateTable; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $5); } ;
alter_target: K_ADD table_constraint { $$ = $2; $$.kind = Kind::AlterTargetAdd; $$.children = ctx.newList(); ctx.add($$.children, $2); } ;
alter_table: K_ALTER K_TABLE qualified_name alter_target { $$ = $4; $$.kind = Kind::AlterTable; $$.children = ctx.newList(); ctx.add($$.children, $3); ctx.add($$.children, $4); } ;
comment_statement: comment_on_table { $$ = $1; } ;
comment_statement: comment_on_column { $$ = $1; } ;
comment_on_table: K_COMMENT K_ON K_TABLE qualified_name is_or_as plsql_expression { $$ = $6; $$.kind = Kind::CommentOnTable; $$.children = ctx.newList(); ctx.add($$.children, $4); ctx.add($$.children, $5); ctx.add($$.children, $6); } ;
comment_on_column: K_COMMENT K_ON K_COLUMN qualified_name is_or_as plsql_expression { $$ = $6; $$.kind = Kind::CommentOnColumn; $$.children = ctx.newList(); ctx.add($$.children, $4); ctx.add($$.children, $5); ctx.add($$.children, $6); } ;
trigger_timing: K_BEFORE { $$ = $1; $$.kind = Kind::Before; } ;
trigger_timing: K_AFTER { $$ = $1; $$.kind = Kind::After; } ;
trigger_timing: K_INSTEAD K_OF { $$ = $2; $$.kind = Kind::Instead; } ;
database_event: K_ALTER { $$ = $1; $$.kind = Kind::Alter; } ;
database_event: K_ANALYZE { $$ = $1; $$.kind = Kind::Analyze; } ;
database_event: K_ASSOCIATE K_STATISTICS { $$ = $2; $$.kind = Kind::Associate; } ;
database_event: K_AUDIT { $$ = $1; $$.kind = Kind::Audit; } ;
database_event: K_COMMENT { $$ = $1; $$.kind = Kind::Comment; } ;
database_event: K_CREATE { $$ = $1; $$.kind = Kind::Create; } ;
database_event: K_DISASSOCIATE { $$ = $1; $$.kind = Kind::Disassociate; } ;
database_event: K_STATISTICS { $$ = $1; $$.kind = Kind::Statistics; } ;
database_event: K_DROP { $$ = $1; $$.kind = Kind::Drop; } ;
database_event: K_GRANT { $$ = $1; $$.kind = Kind::Grant; } ;
database_event: K_NOAUDIT { $$ = $1; $$.kind = Kind::Noaudit; } ;
database_event: K_RENAME { $$ = $1; $$.kind = Kind::Rename; } ;
database_event: K_REVOKE { $$ = $1; $$.kind = Kind::Revoke; } ;
database_event: K_TRUNCATE { $$ = $1; $$.kind = Kind::Truncate; } ;
database_event: K_DDL { $$ = $1; $$.kind = Kind::Ddl; } ;
database_event: K_SERVERERROR { $$ = $1; $$.kind = Kind::Servererror; } ;
database_event: K_LOGON { $$ = $1; $$.kind = Kind::Logon; } ;
database_event: K_LOGOFF { $$ = $1; $$.kind = Kind::Logoff; } ;
database_event: K_STARTUP { $$ = $1; $$.kind = Kind::Startup; } ;
database_event: K_SHUTDOWN { $$ = $1; $$.kind = Kind::Shutdown; } ;
dml_event: K_DELETE { $$ = $1; $$.kind = Kind::DmlDelete; } ;
dml_event: K_INSERT { $$ = $1; $$.kind = Kind::DmlInsert; } ;
dml_event: K_UPDATE K_OF column_name_list { $$ = $3; $$.kind = Kind::DmlUpdate; $$.children = ctx.newList(); ctx.add($$.children, $3); } ;
dml_event_list: dml_event K_OR dml_event_list { $$ = $3; ctx.add($$.children, $1); } ;
dml_event_list: dml_event { $$ = $1; $$.kind = Kind::ListOr; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
database_event_list: database_event K_OR database_event_list { $$ = $3; ctx.add($$.children, $1); } ;
database_event_list: database_event { $$ = $1; $$.kind = Kind::ListOr; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
trigger_condition: dml_event_list K_ON qualified_name { $$ = $3; $$.kind = Kind::TriggerConditionOnName; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
trigger_condition: database_event_list K_ON K_DATABASE { $$ = $3; $$.kind = Kind::TriggerConditionOnDb; $$.children = ctx.newList(); ctx.add($$.children, $1); } ;
trigger_condition: database_event_list K_ON qualified_name { $$ = $3; $$.kind = Kind::TriggerConditionOnName; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); } ;
opt_for_each_row: K_FOR K_EACH K_ROW { $$ = $3; $$.kind = Kind::ForEachRow; } ;
opt_for_each_row: %empty { $$ = $0; $$.kind = Kind::Empty; } ;
create_trigger: create_prefix K_TRIGGER qualified_name trigger_timing trigger_condition opt_for_each_row opt_declare_declarations begin_block opt_end_name { $$ = $9; $$.kind = Kind::CreateTrigger; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $4); ctx.add($$.children, $5); ctx.add($$.children, $6); ctx.add($$.children, $7); ctx.add($$.children, $8); ctx.add($$.children, $9); } ;
begin: K_BEGIN { $$ = $1; $$.kind = Kind::Begin; } ;
create_sequence: create_prefix K_SEQUENCE qualified_name K_START K_WITH T_NUMERAL K_MINVALUE T_NUMERAL K_MAXVALUE T_NUMERAL K_INCREMENT K_BY T_NUMERAL K_CACHE T_NUMERAL { $$ = $15; $$.kind = Kind::CreateSequence; $$.children = ctx.newList(); ctx.add($$.children, $1); ctx.add($$.children, $3); ctx.add($$.children, $6); ctx.add($$.children, $8); ctx.add($$.children, $10); ctx.add($$.children, $13); ctx.add($$.children, $15); } ;

%%
