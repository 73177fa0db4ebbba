! Free-form module: mean and spread of a table, with a switch for a wider spread.
module stats
  implicit none
contains
  pure function mean(x) result(m)
    double precision, intent(in) :: x(:)
    double precision :: m
    m = sum(x) / size(x)
  end function mean

  pure function spread_of(x) result(s)
    double precision, intent(in) :: x(:)
    double precision :: s
#if defined(WIDE_SPREAD)
    s = 2 * (maxval(x) - minval(x))
#else
    s = maxval(x) - minval(x)
#endif
  end function spread_of
end module stats
