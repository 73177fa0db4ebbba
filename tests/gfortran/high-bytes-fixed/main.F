#define ABORT(MSG) CALL FAIL(MSG)
#define angle ANGLE
      PROGRAM MAIN
      LOGICAL X
      X = .TRUE.
      IF (X) ABORT("90° angle")
      PRINT '(A)', 'i–PI 😀 angle'
      END
      SUBROUTINE FAIL(MSG)
      CHARACTER*(*) MSG
      PRINT '(A)', MSG
      END
