      PROGRAM P
#  foo
      END
