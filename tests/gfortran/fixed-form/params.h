/*
 * Gives including units the integer constant N, equal to 10.
 */
#ifndef PARAMS_H
#define PARAMS_H
      /* The type must precede PARAMETER, which then uses that type. */
      INTEGER N
      PARAMETER (N = 10)
#endif
