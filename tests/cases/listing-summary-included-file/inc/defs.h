      INTEGER N
#bar
