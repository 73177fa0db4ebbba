C     Fixed-form block: comments, names, numbers, strings and C comments
      PROGRAM MAIN
      REAL*8 A(100), B(100), X, Y
      CHARACTER*20 NAME
      DATA NAME /'it''s a "name"'/
      X = 1.5D0 + 2.0E-3 * Y / 0x1F  ! a trailing comment
      DO 10 I = 1, 100
         A(I) = B(I) ** 2 + SQRT(X) - 3 /* a C comment */ + 4
   10 CONTINUE
     &   , Z = X .GT. Y .AND. X .LE. 7.5
C don't stop here: it's a comment line with apostrophes
*     $A = $B + @ ~ ` ^ | & % \ x
      CALL SUB(A, 'text with ??= and ??/ inside', "dq")
	TAB = 1
      END
