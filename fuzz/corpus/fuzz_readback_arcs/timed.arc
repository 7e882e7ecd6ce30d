State nr.    1     Marking nr.    1     Clocks nr.    1
==0:{t1}=> s2
==0:{t3}=> not computed
State nr.    2     Marking nr.    2     Clocks nr.    1     Delay =    2
==2:{t2}=> s1
