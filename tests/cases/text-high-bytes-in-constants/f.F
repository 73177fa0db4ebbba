#define ABORT(MSG) CALL fail(MSG)
#define CH(C) C
#define angle ANGLE
#define DEG "°"
      IF (x) ABORT("90° angle")
      IF (y) ABORT('i–PI angle, smile 😀')
      print *, "90° angle", 'i–PI', "😀 angle", DEG
      c = CH('é') // CH("–") // CH('😀')
      z = x°angle
C     fixed-form comment: 90° angle
/* C comment: 90° angle – 😀 */
      ABORT(
     & "carried °") /* ° */
