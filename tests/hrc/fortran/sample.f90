! Sum of squares
program squares
  implicit none
  integer :: i, n
  real(kind=8) :: total = 0.0d0
  character(len=*), parameter :: title = 'Squares'
  n = 10
  do i = 1, n
    total = total + real(i, 8)**2
  end do
  if (total > 1.5e2 .and. .true.) then
    print *, title, total
  end if
end program squares
