#ifdef __GFORTRAN__
gfortran __GNUC__.__GNUC_MINOR__.__GNUC_PATCHLEVEL__
#else
no gfortran
#endif
#if defined __linux__ || defined __APPLE__ || defined _WIN32
an operating system
#endif
#if defined __SIZEOF_POINTER__ && __SIZEOF_POINTER__ >= 4
pointer size known
#endif
#if defined __BYTE_ORDER__ && (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ || __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
byte order known
#endif
#ifdef _LANGUAGE_FORTRAN
Fortran
#endif
#ifdef __STDC__
stdc __STDC__
#endif
