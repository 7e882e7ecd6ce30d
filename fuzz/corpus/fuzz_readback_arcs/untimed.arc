State nr.    1
=={t1}=> s2
=={t3}=> s3
State nr.    2
=={t2}=> s1
State nr.    3
dead state
