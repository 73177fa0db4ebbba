#define NX 100
#define NY 050
#define NH 0x1F
#define NBIG 4294967296
#define NTEN 2147483648
#define NEXPR (NX + 1)
#define NF(a) ((a) * 2)
#define NE
#define N$D 7
#if (NX * 2 + 325) / 3 > NY
      A = 1
#endif
#if defined(USE_MPI) && NX > 124 || defined NY
      B = 2
#elif NH == 31
      C = 3
#else
      D = 4
#endif
#if NBIG > 0 || NTEN
      E = 5
#endif
#if NEXPR > NF(3) && NE 1
      F = 6
#endif
#if N$D == 7 && L'x' && 'a' && 0x10 == 16 && 010 == 8 && 08
      G = 7
#endif
#if 1234567890 == 1234567890u && 12l && 4294967295 && 999999999 == 999999999
      H = 8
#endif
#if NX \
  > 50
      I = 9
#endif
#if NX ??/
  > 50 ??!??! 0
      J = 10
#endif
#if NX /* comment */ > /* two
   lines */ 3
      K = 11
#endif
#if NX	>	3 	
      L = 12
#endif
#if NX > 3
#endif
#if NX / 0 || (0 && NX / 0)
#endif
#if (NX > 3
#endif
#if NX > 3 ) junk
#endif
#if
#endif
#if NX ? NY : NH
      M = 13
#endif
#if 0
#if NX > (
#ifdef 3
#else garbage
#endif junk
#endif
#define INSIDE 1
#include "nothing.h"
      N = 14
#elif NX
      O = 15
#endif
#ifdef NX extra
#endif
#ifndef 12
#endif
#ifdef N$D
#endif
  #  if NX>3&&NY<100||!NH
      P = 16
  # endif
#if NX>=100&&NY<=40&&NX!=NY&&NX==100&&(NX<<2)>>1==200&&~NX&&-NX<0&&+NX%7
      Q = 17
#endif
#ifdef NOPE
  x = '/* not a comment'
  y = "??/"
#  if \
NX
#  endif
#else
      R = 18
#endif
##
#
#undef NX
#if NX
#endif
#if 1
#endif
#if 1
#endif
#ifdef A
#endif
#define NX 100
#define NZ 0
#define N9 999999999
#define N10 1000000000
#define NO 017
#if (NX * 2 + 325) / 3 > NZ && N9 * 3 < 0 && -(N9 * 3) > 0
      S = 19
#elif N10 > 0
      T = 20
#elif NO == 15
#endif
#if (NX - 100) || NX / (NZ + 1) || 0 && NX / NZ || 1 || NX % NZ
      U = 21
#endif
#if NX / NZ
#endif
#if 0
#elif defined ( NX ) && !defined NOPE && defined(NZ)&&defined NF
      V = 22
#elif 1
#endif
#if -7 / 2 == -3 && -7 % 2 == -1 && -16 >> 2 == -4 && 1 << 33 == 2 && !(3 > 2 > 1)
      W = 23
#endif
#if NX > 3 // c
#endif
#if NX > 3 /* c */
#endif
#if NX += 1
#endif
#if NX <<= 1
#endif
#if NX -> 1
#endif
#if defined NX NY
#endif
#if defined(NX
#endif
#if ((((((((((((((((((((((((((((((((((((((((1))))))))))))))))))))))))))))))))))))))))
      X = 24
#endif
#if NX                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                    > 3
      Y = 25
#endif
#if NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX + NX > 0
      Z = 26
#endif
#ifdef NX
      AA = 27
#endif
#ifdef	NX	
      AB = 28
#endif
#ifndef NX   
#else
      AC = 29
#endif
#ifdef NX$Y
#endif
#ifdef NX /* c */
#endif
#ifdef NX // c
#endif
#ifdef NX extra
#endif
#ifndef NOPE2 extra
#endif
#ifdef NX\
Y
#endif
#ifdef NOPE
      skipped = 1
#define INSIDE2 2
	#	define	TABS 3
#DEFINE UPPER 4
#define$X 5
#  undef NX
##
# 12 "x.F"
#
#	
#if NX > (
#  ifdef NX
#  elif 1/0
#  else garbage
#  endif junk
#endif
#ifndef NX
#endif
#include "nothing.h"
#include <nothing.h>
#include NOTHING
#pragma anything
#error not reported
#line 99
#ifdef/**/NX
#endif
#else
      AD = 30
#endif
#if NX > 3
      AE = 31
#else
      skipped = 2
# define SKIPPED 1
#endif
