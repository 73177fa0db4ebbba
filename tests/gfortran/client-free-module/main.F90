! A free-form library module and its test program: gfortran work-arounds
! under __GFORTRAN__, wrapper procedures named by comment pasting, a kind
! saved and restored with push_macro/pop_macro, a double-precision suffix
! D0 turned into a kind suffix, and a name continued across lines.
#include "macros.inc"
#define WP 8
#define D0 _qp
module lib
  implicit none
  private
  integer, parameter, public :: qp = selected_real_kind(30)
  interface describe
    module procedure PAIR(describe_int)
  end interface describe
  public :: describe, branch, kinds, check_order, continued
contains
  subroutine describe_int(i)
    integer, intent(in) :: i
    print '(a,i0)', 'integer ', i
  end subroutine describe_int
  subroutine wrap_describe_int(x)
    real, intent(in) :: x
    print '(a,f5.2)', 'wrapped real ', x
  end subroutine wrap_describe_int
  function branch() result(name)
    character(len=:), allocatable :: name
#if defined __GFORTRAN__ && __GNUC__ >= 5
    ! work-around: gfortran 5 and later take the allocatable-string path
    name = 'gfortran work-around'
#elif defined __GFORTRAN__
    name = 'old gfortran'
#else
    name = 'other compilers'
#endif /* __GFORTRAN__ */
  end function branch
  subroutine kinds()
#pragma push_macro("WP")
#undef WP
#define WP 4
    real(kind=WP) :: single
#pragma pop_macro("WP")
    real(kind=WP) :: double
    print '(a,i0,a,i0)', 'kinds ', kind(single), ' ', kind(double)
    print '(a,i0)', 'suffix kind ', kind(1.5D0)
  end subroutine kinds
  subroutine check_order(ips, smx)
    integer, intent(in) :: ips, smx
    CHECK(ips,<,smx)
  end subroutine check_order
  subroutine show_real_value()
    print '(a)', 'continued name'
  end subroutine show_real_value
  subroutine continued()
    call show_&
&MATH_DATATYPE&
&_value()
  end subroutine continued
end module lib

program main
  use lib
  implicit none
  call describe(3)
  call describe(2.5)
  print '(a)', branch()
  call kinds()
  call check_order(5, 3)
  call check_order(1, 3)
  call continued()
end program main
