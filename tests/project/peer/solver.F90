! Free-form solver module: one explicit step of du/dt = RATE(u), with the
! dimension, the precision and the parallel directives chosen at build time.
#include "config.h"
#include "config.h"
module solver
  implicit none
  integer, parameter :: wp = WP_KIND
#if NDIM == 3
  integer, parameter :: ndim = 3
#elif NDIM == 2
  integer, parameter :: ndim = 2
#else
  integer, parameter :: ndim = 1
#endif
contains
  subroutine step(u, dt)
    real(wp), intent(inout) :: u(:)
    real(wp), intent(in) :: dt
    ! don't let the step run away: it's clamped to [-1, 1]
#if defined(USE_OPENMP) && !defined(SERIAL)
    !$omp parallel workshare
#endif
    u = CLAMP(u + dt * RATE(u), -1.0_wp, 1.0_wp)
#if defined(USE_OPENMP) && !defined(SERIAL)
    !$omp end parallel workshare
#endif
#ifdef TRACE_ON
    print '(a, i0, a, es10.3)', 'ndim=', ndim, ' max=', maxval(abs(u))
#endif
  end subroutine step
end module solver
