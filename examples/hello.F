C     A small fixed-form program with a configuration switch.
#define GREETING 1
      PROGRAM HELLO
#if GREETING
      PRINT *, 'Hello from qrx'
#else
      PRINT *, 'Goodbye'
#endif
      END
