C     Options of the model, as its build selects them.
#define ALLOW_DIAGNOSTICS
#undef  ALLOW_TIDES   /* tides off in this set-up */
C     Real kind and exponent letter of the model's constants.
#define _RL Real*8
#define _d D
